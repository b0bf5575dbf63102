/*
 * Stands between the widget and the X and select calls it makes, noting each call before passing
 * it on. Start empties the shared list and turns recording on, the __wrap_ functions append to it
 * through Note, and Stop turns it into lines of text and empties it again. Outside a recording the
 * calls pass through unnoted, though skipped pauses stay skipped.
 */
#include "RequestRecorder.h"

#include <sys/select.h>

#include <X11/Xlib.h>

namespace {

struct Call {
    std::string name;
    // Null for a flush or a pause; Stop then leaves the GC's name out of the line.
    GC gc;
    std::vector<long long> args; /* a pause's microseconds pass 32 bits */
};

bool recording = false;
bool skipPauses = false;
std::vector<Call> calls;

void Note(const char *name, GC gc, std::vector<long long> args)
{
    if (recording)
        calls.push_back({name, gc, std::move(args)});
}

// Compares the handles in this order, so if two fields share one GC the first name is given.
std::string GCName(const AbacusPart &a, GC gc)
{
    if (gc == a.frameGC)
        return "frame";
    if (gc == a.beadGC)
        return "bead";
    if (gc == a.borderGC)
        return "border";
    if (gc == a.eraseGC)
        return "erase";
    return "other";
}

} // namespace

extern "C" {
// With --wrap the linker sends calls of XFillRectangle to __wrap_XFillRectangle and binds
// __real_XFillRectangle to the library's function. The names must match exactly, hence the C
// linkage.
int __real_XFillRectangle(Display *, Drawable, GC, int, int, unsigned, unsigned);
int __real_XDrawRectangle(Display *, Drawable, GC, int, int, unsigned, unsigned);
int __real_XFillArc(Display *, Drawable, GC, int, int, unsigned, unsigned, int, int);
int __real_XDrawArc(Display *, Drawable, GC, int, int, unsigned, unsigned, int, int);
int __real_XFlush(Display *);
int __real_select(int, fd_set *, fd_set *, fd_set *, struct timeval *);

int __wrap_XFillRectangle(Display *d, Drawable w, GC gc, int x, int y, unsigned width, unsigned height)
{
    Note("XFillRectangle", gc, {x, y, static_cast<long long>(width), static_cast<long long>(height)});
    return __real_XFillRectangle(d, w, gc, x, y, width, height);
}

int __wrap_XDrawRectangle(Display *d, Drawable w, GC gc, int x, int y, unsigned width, unsigned height)
{
    Note("XDrawRectangle", gc, {x, y, static_cast<long long>(width), static_cast<long long>(height)});
    return __real_XDrawRectangle(d, w, gc, x, y, width, height);
}

int __wrap_XFillArc(Display *d, Drawable w, GC gc, int x, int y, unsigned width, unsigned height, int a1,
                    int a2)
{
    Note("XFillArc", gc, {x, y, static_cast<long long>(width), static_cast<long long>(height), a1, a2});
    return __real_XFillArc(d, w, gc, x, y, width, height, a1, a2);
}

int __wrap_XDrawArc(Display *d, Drawable w, GC gc, int x, int y, unsigned width, unsigned height, int a1,
                    int a2)
{
    Note("XDrawArc", gc, {x, y, static_cast<long long>(width), static_cast<long long>(height), a1, a2});
    return __real_XDrawArc(d, w, gc, x, y, width, height, a1, a2);
}

int __wrap_XFlush(Display *d)
{
    Note("XFlush", nullptr, {});
    return __real_XFlush(d);
}

int __wrap_select(int n, fd_set *r, fd_set *w, fd_set *e, struct timeval *timeout)
{
    /* Only the widget's pauses come here: select with no descriptors. */
    if (n == 0 && timeout != nullptr) {
        // Seconds and microseconds become one number: 2 s and 500000 us are noted as 2500000.
        Note("pause", nullptr, {static_cast<long long>(timeout->tv_sec) * 1000000LL + timeout->tv_usec});
        // 0 is what select returns when its time has run out, so the caller goes on as after a
        // full pause.
        if (skipPauses)
            return 0;
    }
    return __real_select(n, r, w, e, timeout);
}
}

namespace recorder {

// Neither Start nor Stop resets this; it holds until the next call.
void SkipPauses(bool skip) { skipPauses = skip; }

std::size_t Recorded() { return calls.size(); }

void Start()
{
    calls.clear();
    recording = true;
}

// The names come from the GCs the widget holds now, not at the time of each call; one it has since
// replaced is listed as "other".
std::vector<std::string> Stop(const AbacusPart &a)
{
    recording = false;
    std::vector<std::string> lines;
    for (const Call &c : calls) {
        std::string line = c.name;
        if (c.gc != nullptr)
            line += " " + GCName(a, c.gc);
        for (long long v : c.args)
            line += " " + std::to_string(v);
        lines.push_back(line);
    }
    calls.clear();
    return lines;
}

} // namespace recorder
