/*
 * Reads window trees, attributes and pixels back from the X server as values a test can compare.
 * Pixels come through Snapshot::Take, on which PixelOf and Ink build; PlaceOf and Children carry
 * the searches by name and by place. Nothing is cached, so each call shows the state of its moment
 * and can be polled with WaitUntil. The empty results for a window that has gone need an X error
 * handler that returns, because Xlib's default one ends the process.
 */
#include "Screen.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <X11/Xutil.h>

// Asks at least once, even with no time given, and once more after the deadline, so a condition
// that came true during the last sleep still counts. It can't interrupt a done that blocks.
bool WaitUntil(const std::function<bool()> &done, double seconds)
{
    // The steady clock keeps a change of the system time from stretching or cutting the wait. Half
    // a second becomes 500000 microseconds here.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Costs a round trip for each position; to compare many pixels of one moment, take a single
// Snapshot.
unsigned long PixelOf(Display *display, Window window, int x, int y)
{
    const Snapshot pixel(display, window, x, y, 1, 1);
    return pixel.ok() ? pixel.At(0, 0) : ~0UL;
}

unsigned long NamedPixel(Display *display, const char *name)
{
    XColor exact, screen;
    // The screen colour is the nearest one the display can show and carries the allocated pixel;
    // exact only receives the colour as the server's database defines it.
    if (!XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), name, &screen, &exact))
        throw std::runtime_error(std::string("the server has no colour ") + name);
    return screen.pixel;
}

// The size is asked for first, in a request of its own. If the window goes or shrinks before the
// image is taken, XGetImage fails and ok() stays false.
Snapshot::Snapshot(Display *display, Window window)
{
    const Placed place = PlaceOf(display, window);
    if (place.window != 0)
        Take(display, window, 0, 0, place.width, place.height);
}

Snapshot::Snapshot(Display *display, Window window, int x, int y, int width, int height)
{
    Take(display, window, x, y, width, height);
}

// The window must be viewable, or XGetImage fails. The members change only after it succeeds, so a
// failed snapshot has no pixels and At must not be called on it.
void Snapshot::Take(Display *display, Window window, int x, int y, int width, int height)
{
    /* (XGetImage goes to the server after every request this connection made before.) */
    XImage *image = XGetImage(display, window, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return;
    ok_ = true;
    width_ = width;
    height_ = height;
    // Filled row by row to match the index in At: in a snapshot 4 wide, position (1, 2) is element
    // 2 * 4 + 1 = 9.
    pixels_.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; row++)
        for (int column = 0; column < width; column++)
            pixels_.push_back(XGetPixel(image, column, row));
    XDestroyImage(image);
}

std::vector<std::string> Ink(Display *display, Window window)
{
    const Snapshot shown(display, window);
    if (!shown.ok())
        return {};
    // The bounds start inside out. Without ink, bottom stays -1 and the row loop below never runs,
    // which gives the empty result. Ink only at (1, 2) and (3, 2) gives the single row "#.#".
    int top = shown.height(), bottom = -1, left = shown.width(), right = -1;
    const auto inked = [&](int x, int y) { return shown.At(x, y) != shown.At(0, 0); };
    for (int y = 0; y < shown.height(); y++)
        for (int x = 0; x < shown.width(); x++)
            if (inked(x, y)) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    std::vector<std::string> rows;
    for (int y = top; y <= bottom; y++) {
        std::string row;
        for (int x = left; x <= right; x++)
            row += inked(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

// A result whose window is 0 means failure, and callers test for that. Width and height leave out
// the window's border.
Placed PlaceOf(Display *display, Window window)
{
    XWindowAttributes a;
    if (window == 0 || !XGetWindowAttributes(display, window, &a))
        return {};
    return {window, a.x, a.y, a.width, a.height};
}

void PrintTo(const Placed &p, std::ostream *out)
{
    *out << "0x" << std::hex << p.window << std::dec << " " << p.width << "x" << p.height << "+" << p.x << "+"
         << p.y;
}

std::vector<Window> Children(Display *display, Window window)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> all;
    // A window without children succeeds with a null list and a count of 0, which assigns nothing.
    if (window != 0 && XQueryTree(display, window, &root, &parent, &children, &count))
        all.assign(children, children + count);
    if (children != nullptr)
        XFree(children);
    return all;
}

Window FirstChild(Display *display, Window window)
{
    const std::vector<Window> children = Children(display, window);
    return children.empty() ? 0 : children.front();
}

namespace {

// IsViewable needs all ancestors mapped too; a mapped window in an unmapped parent doesn't count.
bool Viewable(Display *display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Searches depth first, siblings from the bottom of the stack up. A window with the right name
// that isn't viewable is passed over, but its children are still searched.
Window FindNamed(Display *display, Window window, const std::string &name)
{
    for (Window child : Children(display, window)) {
        XClassHint hint{};
        if (XGetClassHint(display, child, &hint)) {
            // Compared before the strings are freed, since res_name is gone afterwards.
            const bool named = hint.res_name != nullptr && name == hint.res_name;
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (named && Viewable(display, child))
                return child;
        }
        if (const Window found = FindNamed(display, child, name))
            return found;
    }
    return 0;
}

/* The viewable children of a window at least half as wide as it, top to
 * bottom: in the paned windows that leaves out the sashes. */
std::vector<Placed> WideChildren(Display *display, Window window)
{
    const Placed parent = PlaceOf(display, window);
    std::vector<Placed> placed;
    for (Window child : Children(display, window)) {
        const Placed p = PlaceOf(display, child);
        // In a parent 400 wide, a child of 200 is taken and one of 199 left out.
        if (p.window != 0 && Viewable(display, child) && 2 * p.width >= parent.width)
            placed.push_back(p);
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Placed &a, const Placed &b) { return a.y < b.y; });
    return placed;
}

} // namespace

Window ViewableWindowNamed(Display *display, const std::string &name)
{
    return FindNamed(display, DefaultRootWindow(display), name);
}

// Works from the outside in and returns early with what it has found, so a caller must check the
// field it needs for 0.
MotifPanes FindMotifPanes(Display *display, Window shell)
{
    /* In a window too small for the panes the sashes are as wide as the panes;
     * the panes are still the topmost and the lowest. */
    MotifPanes m;
    m.panel = FirstChild(display, shell);
    const std::vector<Placed> panes = WideChildren(display, m.panel);
    // With a single wide child, front and back would be the same window, passing for both panes.
    if (panes.size() < 2)
        return m;
    m.panel2Place = panes.front();
    m.abacusPlace = panes.back();
    m.panel2 = m.panel2Place.window;
    m.abacus = m.abacusPlace.window;
    // The sash's centre must lie below the middle of the upper pane and above the abacus. With the
    // upper pane at y 3 and 60 high, and the abacus at y 68, a sash at y 55 and 10 high has its
    // centre at 60, between 33 and 68. If several fit, the one highest in the stack wins.
    for (Window child : Children(display, m.panel)) {
        const Placed p = PlaceOf(display, child);
        if (p.window != 0 && Viewable(display, child) && p.width < 20 &&
            p.y + p.height / 2 > m.panel2Place.y + m.panel2Place.height / 2 &&
            p.y + p.height / 2 < m.abacusPlace.y)
            m.sash = p;
    }
    const std::vector<Placed> inner = WideChildren(display, m.panel2);
    if (inner.size() < 2)
        return m;
    m.rowcol = inner.front().window;
    m.valueLabel = inner.back().window;
    std::vector<Placed> legend;
    for (Window child : Children(display, m.rowcol))
        legend.push_back(PlaceOf(display, child));
    // Children come in stacking order, which says nothing about their position, so x decides.
    std::sort(legend.begin(), legend.end(), [](const Placed &a, const Placed &b) { return a.x < b.x; });
    for (const Placed &p : legend)
        m.legend.push_back(p.window);
    return m;
}

Window AbacusWindow(Display *display, Window shell, bool motif)
{
    return motif ? FindMotifPanes(display, shell).abacus : FirstChild(display, shell);
}

// Tests compare a program's whole standard error with this, so tabs and line breaks count as much
// as the words.
std::string UsageText(const std::string &program)
{
    return "usage: " + program +
           "\n"
           "\t[-geometry [{width}][x{height}][{+-}{xoff}[{+-}{yoff}]]]\n"
           "\t[-display [{host}]:[{vs}]][-fg {color}] [-bg {color}]\n"
           "\t[-bead {color}] [-{border|bd} {color}] [-bars {int}]\n"
           "\t[-spaces {int}] [-tnumber {int}] [-bnumber {int}] [-tfactor {int}]\n"
           "\t[-bfactor {int}] [-[no]torient] [-[no]borient] [-delay msecs]\n";
}
