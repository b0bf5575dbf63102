/*
 * probe: starts programs on an X display, drives them as a user or a second
 * client would, and measures them from the protocol.
 *
 * The server's RECORD extension shows every request that a measured program
 * sends and every reply and event that it gets, as the server handles them,
 * with no proxy in between; the probe stamps each with its own monotonic
 * clock as it arrives.  A second connection watches the windows (map, title)
 * and injects input with XTEST.
 *
 *   probe startup [-settle MS] -- PROGRAM ARGS...
 *   probe repaint [-n N] [-rounds R] -- PROGRAM ARGS... [--- PROGRAM ARGS...]
 *   probe move    [-n N] [-delay MS] [shape options] -- PROGRAM ARGS...
 *   probe memory  [-moves N,N...] [shape options] -- PROGRAM ARGS...
 *
 * Shape options (what the abacus looks like, to aim the clicks):
 *   -bars N -spaces N -tbeads N -bbeads N
 *
 * Every result goes to standard output as lines "metric value", one sample
 * each, prefixed by the program's label (its argv[0] without directory, or
 * the -label given before PROGRAM as "-label NAME").
 */
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/record.h>

#include "BenchLayout.h"

namespace {

double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6; /* milliseconds */
}

/* One request, reply or event of a measured program, as the server handled it. */
struct Record {
    double t;         /* arrival at the probe, ms */
    Time serverTime;  /* when the server handled it, ms */
    bool fromClient;  /* a request; otherwise a reply, event or error */
    bool reply;
    int code;         /* request opcode, or event type */
    std::uint32_t bytes;
    std::uint32_t prims; /* rectangles or arcs in a drawing request */
    bool title;          /* a change of WM_NAME: the end of a report */
};

struct Program {
    std::string label;
    std::vector<std::string> argv;
    pid_t pid = 0;
    XID idBase = 0;
    bool started = false;
    Window top = 0;
    Window target = 0;
    double t0 = 0, tMap = -1;
    double tTitle = -1; /* when the title first showed a value */
    int titles = 0; /* title changes that carry a value, as the probe sees them */
    int titleRecords = 0; /* changes of WM_NAME among the recorded requests */
    std::vector<Record> recs;
};

std::vector<Program> programs;
Display *display;   /* watching and input */
Display *recordData;
Window pokeWindow;  /* the probe's own, never mapped */
Atom wmName;

[[noreturn]] void Fail(const char *what)
{
    fprintf(stderr, "probe: %s\n", what);
    for (Program &p : programs)
        if (p.pid > 0) {
            kill(p.pid, SIGTERM);
            waitpid(p.pid, nullptr, 0);
        }
    exit(2);
}

/* Rectangles or arcs carried by a drawing request of this many bytes. */
std::uint32_t Primitives(const unsigned char *data, std::uint32_t bytes)
{
    const bool big = data[2] == 0 && data[3] == 0;
    const std::uint32_t header = big ? 16 : 12;
    if (bytes < header)
        return 0;
    switch (data[0]) {
    case X_PolyRectangle:
    case X_PolyFillRectangle:
        return (bytes - header) / 8;
    case X_PolyArc:
    case X_PolyFillArc:
        return (bytes - header) / 12;
    default:
        return 0;
    }
}

Program *ByIdBase(XID idBase)
{
    for (Program &p : programs)
        if (p.started && p.idBase == idBase)
            return &p;
    return nullptr;
}

long recordsSeen = 0;

void OnRecord(XPointer, XRecordInterceptData *d)
{
    const double t = Now();
    recordsSeen++;
    if (d->category == XRecordClientStarted) {
        /* Programs are started one at a time, so a new client is the newest program. */
        for (Program &p : programs)
            if (p.pid != 0 && !p.started) {
                p.idBase = d->id_base;
                p.started = true;
                break;
            }
    } else if (d->category == XRecordFromClient || d->category == XRecordFromServer) {
        Program *p = ByIdBase(d->id_base);
        if (p != nullptr && d->data_len > 0) {
            Record r{};
            r.t = t;
            r.serverTime = d->server_time;
            r.bytes = d->data_len * 4;
            r.fromClient = d->category == XRecordFromClient;
            if (r.fromClient) {
                r.code = d->data[0];
                r.prims = Primitives(d->data, r.bytes);
                /* ChangeProperty: window in bytes 4-7, property in 8-11. */
                std::uint32_t property = 0;
                if (r.code == X_ChangeProperty && r.bytes >= 12)
                    memcpy(&property, d->data + 8, sizeof property);
                r.title = property == XA_WM_NAME;
                if (r.title)
                    p->titleRecords++;
            } else {
                r.reply = d->data[0] == 1;
                r.code = d->data[0] & 0x7f;
            }
            p->recs.push_back(r);
        }
    }
    XRecordFreeData(d);
}

/* The program whose client made a window: X.Org gives each client ids under the mask 0x1fffff. */
Program *ByWindow(Window w)
{
    for (Program &p : programs)
        if (p.started && (w & ~static_cast<Window>(0x1fffff)) == p.idBase)
            return &p;
    return nullptr;
}

bool TitleHasValue(Window w)
{
    XTextProperty property;
    if (XGetWMName(display, w, &property) == 0)
        return false;
    const bool has = property.value != nullptr &&
                     strstr(reinterpret_cast<const char *>(property.value), " =") != nullptr;
    XFree(property.value);
    return has;
}

void OnEvent(const XEvent &e)
{
    const Window root = DefaultRootWindow(display);
    if (e.type == CreateNotify && e.xcreatewindow.parent == root && !e.xcreatewindow.override_redirect) {
        XSelectInput(display, e.xcreatewindow.window, PropertyChangeMask);
    } else if (e.type == MapNotify && e.xmap.event == root && !e.xmap.override_redirect) {
        Program *p = ByWindow(e.xmap.window);
        if (p != nullptr && p->tMap < 0) {
            p->tMap = Now();
            p->top = e.xmap.window;
        }
    } else if (e.type == PropertyNotify && e.xproperty.atom == wmName && e.xproperty.state == PropertyNewValue) {
        /* The toolkit names the window before it maps it; every title after the map is a report. */
        Program *p = ByWindow(e.xproperty.window);
        if (p != nullptr && p->tMap >= 0) {
            p->titles++;
            if (p->tTitle < 0)
                p->tTitle = Now();
        }
    }
}

/* Handles what arrives on both connections until done() holds or the time is up. */
bool Pump(double limitMs, const std::function<bool()> &done)
{
    const double end = Now() + limitMs;
    for (;;) {
        /* Each call hands on one batch of what Xlib has read: call until none is left. */
        for (long before = -1; before != recordsSeen;) {
            before = recordsSeen;
            XRecordProcessReplies(recordData);
        }
        while (XPending(display) > 0) {
            XEvent e;
            XNextEvent(display, &e);
            OnEvent(e);
        }
        if (done())
            return true;
        const double left = end - Now();
        if (left <= 0)
            return false;
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {ConnectionNumber(recordData), POLLIN, 0}};
        if (poll(fds, 2, static_cast<int>(std::min(left, 1.0)) + 1) == 0) {
            /*
             * The server hands recorded data on only when it next flushes
             * output to some client.  An event that the probe sends itself
             * makes it do so, without the probe waiting for an answer: a
             * probe blocked in a round trip while the server has much
             * recorded data to write can stall some servers for good.
             */
            XEvent poke{};
            poke.xclient.type = ClientMessage;
            poke.xclient.window = pokeWindow;
            poke.xclient.format = 32;
            XSendEvent(display, pokeWindow, False, NoEventMask, &poke);
            XFlush(display);
        }
    }
}

void Start(Program &p)
{
    p.t0 = Now();
    p.pid = fork();
    if (p.pid < 0)
        Fail("cannot fork");
    if (p.pid == 0) {
        std::vector<char *> args;
        for (std::string &a : p.argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
}

void Stop(Program &p)
{
    if (p.pid > 0) {
        kill(p.pid, SIGTERM);
        waitpid(p.pid, nullptr, 0);
        p.pid = -1;
    }
}

constexpr double kNoExposeMs = 300;

/*
 * The first exposure of a program: the first Expose it receives.  A program
 * that asks for none (a bare Core widget) counts as exposed when it is mapped.
 * `index` is that of the first record from then on.
 */
struct Exposure {
    bool found = false;
    std::size_t index = 0;
    double t = 0;
};

Exposure FirstExpose(const Program &p)
{
    Exposure e;
    for (std::size_t i = 0; i < p.recs.size(); i++)
        if (!p.recs[i].fromClient && !p.recs[i].reply && p.recs[i].code == Expose) {
            e.found = true;
            e.index = i;
            e.t = p.recs[i].t;
            return e;
        }
    if (p.tMap >= 0 && Now() - p.tMap > kNoExposeMs) {
        e.found = true;
        e.t = p.tMap;
        e.index = p.recs.size();
        for (std::size_t i = 0; i < p.recs.size(); i++)
            if (p.recs[i].t >= p.tMap) {
                e.index = i;
                break;
            }
    }
    return e;
}

/* Time of the last request since `from`, or -1. */
double LastRequestSince(const Program &p, double from)
{
    double last = -1;
    for (const Record &r : p.recs)
        if (r.fromClient && r.t >= from)
            last = r.t;
    return last;
}

/* Waits for the first exposure and for the program's answer to it to end. */
bool WaitAnswered(Program &p, double settleMs, double limitMs)
{
    return Pump(limitMs, [&] {
        const Exposure e = FirstExpose(p);
        if (!e.found)
            return false;
        const double exposed = e.t;
        const double last = std::max(LastRequestSince(p, exposed), exposed);
        return Now() - last >= settleMs || Now() - exposed >= 1000;
    });
}

/* The drawn-in window: the largest window of the tree without children. */
Window LargestLeaf(Window w, long &area)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, w, &root, &parent, &children, &count) == 0 || count == 0) {
        if (children != nullptr)
            XFree(children);
        XWindowAttributes a;
        area = XGetWindowAttributes(display, w, &a) != 0 && a.map_state == IsViewable
                   ? static_cast<long>(a.width) * a.height
                   : 0;
        return w;
    }
    Window best = 0;
    area = -1;
    for (unsigned i = 0; i < count; i++) {
        long childArea;
        Window leaf = LargestLeaf(children[i], childArea);
        if (childArea > area) {
            area = childArea;
            best = leaf;
        }
    }
    XFree(children);
    return best;
}

void FindTarget(Program &p)
{
    long area;
    p.target = LargestLeaf(p.top, area);
}

void ReadMemory(pid_t pid, long &hwm, long &rss)
{
    hwm = rss = -1;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    long value;
    while (status >> key) {
        if (key == "VmHWM:" && status >> value)
            hwm = value;
        else if (key == "VmRSS:" && status >> value)
            rss = value;
    }
}

void Out(const Program &p, const char *metric, double value)
{
    printf("%s %s %.4f\n", p.label.c_str(), metric, value);
}

/* Requests, bytes, drawing primitives and replies of a program. */
struct Traffic {
    double requests = 0, bytes = 0, prims = 0, replies = 0;
};

/*
 * What a program sent and received, counted by the reports that end each
 * repaint or move: what follows report number `from` up to and including
 * report number `to`.
 * Waits until report `to` has been recorded.
 */
Traffic CountReports(const Program &p, int from, int to)
{
    Pump(2000, [&] { return p.titleRecords >= to; });
    Traffic t;
    int seen = 0;
    for (const Record &r : p.recs) {
        if (seen >= to)
            break;
        if (r.fromClient && r.title)
            seen++;
        if (seen < from || (seen == from && r.title))
            continue;
        if (r.fromClient) {
            t.requests++;
            t.bytes += r.bytes;
            t.prims += r.prims;
        } else if (r.reply) {
            t.replies++;
        }
    }
    return t;
}

/* ---- input ---- */

struct Aim {
    bench::AbacusShape shape;
    int rootX = 0, rootY = 0; /* the target window's origin on the screen */
    int width = 0, height = 0;
};

Aim AimAt(const Program &p, const bench::AbacusShape &shape)
{
    Aim aim;
    aim.shape = shape;
    Window child;
    XTranslateCoordinates(display, p.target, DefaultRootWindow(display), 0, 0, &aim.rootX, &aim.rootY, &child);
    XWindowAttributes a;
    XGetWindowAttributes(display, p.target, &a);
    aim.width = a.width;
    aim.height = a.height;
    return aim;
}

/* Move k of a series: even moves push the top bead of rail 0's lower deck up, odd ones bring it back. */
void Click(const Aim &aim, int k, bool press)
{
    const bench::Layout l(aim.shape, aim.width, aim.height);
    const int slot = k % 2 == 0 ? aim.shape.spaces + 1 : 1;
    const int x = aim.rootX + l.CellCentreX(aim.shape, 0), y = aim.rootY + l.CellCentreY(0, slot);
    if (press) {
        XTestFakeMotionEvent(display, -1, x, y, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
    } else {
        XTestFakeButtonEvent(display, 1, False, 0);
    }
}

/* ---- command line ---- */

struct Options {
    std::string mode;
    int n = 20;
    int rounds = 10;
    std::vector<int> moves = {1000, 10000}; /* where the memory is read */
    double settle = 100;
    double delay = 100;
    bench::AbacusShape shape;
};

[[noreturn]] void Usage()
{
    fprintf(stderr, "usage: probe startup|repaint|move|memory [options] -- PROGRAM ARGS... [--- PROGRAM ARGS...]\n");
    exit(1);
}

Options Parse(int argc, char **argv)
{
    if (argc < 2)
        Usage();
    Options o;
    o.mode = argv[1];
    int i = 2;
    for (; i < argc && strcmp(argv[i], "--") != 0; i++) {
        const std::string a = argv[i];
        if (i + 1 >= argc)
            Usage();
        const char *v = argv[++i];
        if (a == "-n")
            o.n = atoi(v);
        else if (a == "-rounds")
            o.rounds = atoi(v);
        else if (a == "-moves") {
            o.moves.clear();
            for (const char *c = v; *c != '\0'; c = strchr(c, ',') != nullptr ? strchr(c, ',') + 1 : "")
                o.moves.push_back(atoi(c));
        }
        else if (a == "-settle")
            o.settle = atof(v);
        else if (a == "-delay")
            o.delay = atof(v);
        else if (a == "-bars")
            o.shape.bars = atoi(v);
        else if (a == "-spaces")
            o.shape.spaces = atoi(v);
        else if (a == "-tbeads")
            o.shape.topBeads = atoi(v);
        else if (a == "-bbeads")
            o.shape.bottomBeads = atoi(v);
        else
            Usage();
    }
    for (i++; i < argc;) {
        Program p;
        if (strcmp(argv[i], "-label") == 0 && i + 1 < argc) {
            p.label = argv[i + 1];
            i += 2;
        }
        for (; i < argc && strcmp(argv[i], "---") != 0; i++)
            p.argv.push_back(argv[i]);
        i++;
        if (p.argv.empty())
            Usage();
        if (p.label.empty()) {
            const std::string &a = p.argv[0];
            p.label = a.substr(a.rfind('/') + 1);
        }
        programs.push_back(p);
    }
    if (programs.empty())
        Usage();
    return o;
}

/* ---- the measurements ---- */

void Startup(const Options &o)
{
    Program &p = programs[0];
    Start(p);
    if (!WaitAnswered(p, o.settle, 20000))
        Fail("no exposure within 20 s");
    long hwm, rss;
    ReadMemory(p.pid, hwm, rss);

    const Exposure e = FirstExpose(p);
    const std::size_t ie = e.index;
    const double exposed = e.t;
    /* The answer to the first exposure: requests that follow it with no pause of 20 ms. */
    double answered = exposed;
    for (std::size_t i = ie; i < p.recs.size(); i++) {
        if (!p.recs[i].fromClient)
            continue;
        if (p.recs[i].t - answered > 20)
            break;
        answered = p.recs[i].t;
    }
    int rtExpose = 0, rtShown = 0, requests = 0;
    for (std::size_t i = 0; i < p.recs.size() && p.recs[i].t <= answered; i++) {
        if (p.recs[i].reply) {
            rtShown++;
            if (i < ie)
                rtExpose++;
        }
        if (p.recs[i].fromClient && i < ie)
            requests++;
    }
    Out(p, "map_ms", p.tMap - p.t0);
    Out(p, "expose_ms", exposed - p.t0);
    Out(p, "shown_ms", answered - p.t0);
    if (p.tTitle >= 0)
        Out(p, "title_ms", p.tTitle - p.t0);
    Out(p, "roundtrips_expose", rtExpose);
    Out(p, "roundtrips_shown", rtShown);
    Out(p, "requests_expose", requests);
    Out(p, "hwm_kb", static_cast<double>(hwm));
    Out(p, "rss_kb", static_cast<double>(rss));
    Stop(p);
}

/* Waits until a program's title shows its value `count` times in all. */
bool WaitTitles(Program &p, int count, double limitMs)
{
    return Pump(limitMs, [&] { return p.titles >= count; });
}

void StartShown(Program &p, const Options &o)
{
    Start(p);
    if (!WaitAnswered(p, o.settle, 20000))
        Fail("no exposure within 20 s");
    /* A program that is quick to show its value may do so before its window is watched. */
    if (p.titles == 0 && p.top != 0 && TitleHasValue(p.top))
        p.titles = 1;
    if (!WaitTitles(p, 1, 5000))
        Fail("the program did not show its value in its title");
    FindTarget(p);
}

void Repaint(const Options &o)
{
    for (Program &p : programs)
        StartShown(p, o);
    /* Round 0 warms up caches on both sides and is not reported. */
    for (int round = 0; round <= o.rounds; round++) {
        std::vector<double> rates(programs.size());
        for (std::size_t k = 0; k < programs.size(); k++) {
            /* Alternate the order from round to round. */
            Program &p = programs[round % 2 == 0 ? k : programs.size() - 1 - k];
            const double begin = Now();
            const int firstReport = p.titleRecords;
            for (int i = 0; i < o.n; i++) {
                const int want = p.titles + 1;
                XClearArea(display, p.target, 0, 0, 0, 0, True);
                XFlush(display);
                if (!WaitTitles(p, want, 10000))
                    Fail("no title after an exposure");
            }
            const double end = Now();
            const Traffic t = CountReports(p, firstReport, firstReport + o.n);
            if (round == 0)
                continue;
            rates[&p - programs.data()] = o.n / ((end - begin) / 1000);
            Out(p, "repaints_per_s", o.n / ((end - begin) / 1000));
            Out(p, "requests_per_repaint", t.requests / o.n);
            Out(p, "bytes_per_repaint", t.bytes / o.n);
            Out(p, "prims_per_repaint", t.prims / o.n);
            Out(p, "replies_per_repaint", t.replies / o.n);
        }
        /* The first program against the second, in the same round: the noise of the machine cancels. */
        if (round > 0 && programs.size() >= 2)
            Out(programs[0], "paired_ratio", rates[0] / rates[1]);
    }
    for (Program &p : programs)
        Stop(p);
}

/*
 * Pauses between the bursts of requests that a move sends, in ms, by the
 * server's clock: exact to its step of 1 ms, whatever the probe's own delays.
 */
std::vector<double> Pauses(const Program &p, double from, double to, double gapMs)
{
    std::vector<double> pauses;
    bool first = true;
    Time last = 0;
    for (const Record &r : p.recs) {
        if (!r.fromClient || r.t < from || r.t > to)
            continue;
        if (!first && static_cast<double>(r.serverTime - last) >= gapMs)
            pauses.push_back(static_cast<double>(r.serverTime - last));
        last = r.serverTime;
        first = false;
    }
    return pauses;
}

void Move(const Options &o)
{
    Program &p = programs[0];
    StartShown(p, o);
    const Aim aim = AimAt(p, o.shape);
    const double prescribed = (o.shape.spaces - 1) * o.delay;
    for (int k = 0; k < o.n; k++) {
        const int firstReport = p.titleRecords;
        const double pressed = Now();
        Click(aim, k, true);
        XFlush(display);
        /* Let the highlight of the pressed bead go out first. */
        Pump(50, [&] { return LastRequestSince(p, pressed) >= 0 && Now() - LastRequestSince(p, pressed) > 2; });
        const int want = p.titles + 1;
        const double released = Now();
        Click(aim, k, false);
        XFlush(display);
        if (!WaitTitles(p, want, 10000 + 2 * prescribed))
            Fail("no report after a move");
        const double reported = Now();
        const Traffic t = CountReports(p, firstReport, firstReport + 1);
        Out(p, "move_ms", reported - released);
        Out(p, "beyond_pauses_ms", reported - released - prescribed);
        Out(p, "beyond_per_step_ms", (reported - released - prescribed) / o.shape.spaces);
        Out(p, "requests_per_move", t.requests);
        Out(p, "bytes_per_move", t.bytes);
        Out(p, "prims_per_move", t.prims);
        Out(p, "replies_per_move", t.replies);
        if (o.delay >= 10)
            for (double pause : Pauses(p, released, Now(), o.delay / 2))
                Out(p, "pause_error_ms", pause - o.delay);
    }
    Stop(p);
}

void Memory(const Options &o)
{
    Program &p = programs[0];
    Start(p);
    if (!WaitAnswered(p, o.settle, 20000))
        Fail("no exposure within 20 s");
    /* Peers that show no value in their title are driven blind; tallyrod is kept in step by its title. */
    if (p.titles == 0 && p.top != 0 && TitleHasValue(p.top))
        p.titles = 1;
    const bool titled = WaitTitles(p, 1, 300);
    FindTarget(p);
    const Aim aim = AimAt(p, o.shape);
    long hwm, rss;
    ReadMemory(p.pid, hwm, rss);
    Out(p, "hwm_start_kb", static_cast<double>(hwm));
    Out(p, "rss_start_kb", static_cast<double>(rss));

    /* Programs kept in step by their title take moves 50 at a time, the others 200. */
    const int kBatch = titled ? 50 : 200;
    int done = 0;
    double requests = 0;
    for (int checkpoint : o.moves) {
        while (done < checkpoint) {
            const int batch = std::min(kBatch, checkpoint - done);
            const int want = p.titles + batch;
            for (int k = 0; k < batch; k++) {
                Click(aim, done + k, true);
                Click(aim, done + k, false);
            }
            XFlush(display);
            done += batch;
            if (titled) {
                if (!WaitTitles(p, want, 20000))
                    Fail("the program stopped answering moves");
            } else {
                const double sent = Now();
                Pump(20000, [&] { return Now() - std::max(LastRequestSince(p, sent), sent) >= 30; });
            }
            for (const Record &r : p.recs)
                requests += r.fromClient ? 1 : 0;
            p.recs.clear();
        }
        ReadMemory(p.pid, hwm, rss);
        char metric[64];
        snprintf(metric, sizeof metric, "hwm_%d_kb", checkpoint);
        Out(p, metric, static_cast<double>(hwm));
        snprintf(metric, sizeof metric, "rss_%d_kb", checkpoint);
        Out(p, metric, static_cast<double>(rss));
    }
    /* Shows that the clicks reached the program: a move of tallyrod sends 27 requests. */
    Out(p, "requests_per_move", requests / std::max(done, 1));
    Stop(p);
}

/* A probe that is stopped takes its programs with it. */
void OnStop(int)
{
    for (const Program &p : programs)
        if (p.pid > 0)
            kill(p.pid, SIGTERM);
    _exit(3);
}

} // namespace

int main(int argc, char **argv)
{
    const Options o = Parse(argc, argv);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTERM, OnStop);
    signal(SIGINT, OnStop);
    /* Whatever happens, a probe ends: no measurement here takes minutes. */
    signal(SIGALRM, OnStop);
    alarm(240);

    /* Every connection of the probe is opened before recording starts, so that it records only the programs. */
    display = XOpenDisplay(nullptr);
    Display *control = XOpenDisplay(nullptr);
    recordData = XOpenDisplay(nullptr);
    if (display == nullptr || control == nullptr || recordData == nullptr)
        Fail("cannot open the display");
    int major, minor;
    if (!XRecordQueryVersion(control, &major, &minor))
        Fail("the server has no RECORD extension");
    int eventBase, errorBase;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
        Fail("the server has no XTEST extension");
    wmName = XInternAtom(display, "WM_NAME", False);
    pokeWindow = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);

    XRecordRange *range = XRecordAllocRange();
    range->core_requests.first = 1;
    range->core_requests.last = 127;
    range->core_replies.first = 1;
    range->core_replies.last = 127;
    for (XRecordExtRange *ext : {&range->ext_requests, &range->ext_replies}) {
        ext->ext_major.first = 128;
        ext->ext_major.last = 255;
        ext->ext_minor.first = 0;
        ext->ext_minor.last = 65535;
    }
    range->delivered_events.first = 2;
    range->delivered_events.last = 127;
    range->errors.first = 0;
    range->errors.last = 255;
    range->client_started = True;
    XRecordClientSpec clients = XRecordFutureClients;
    XRecordContext context = XRecordCreateContext(control, XRecordFromServerTime, &clients, 1, &range, 1);
    if (context == 0)
        Fail("cannot create a RECORD context");
    XSync(control, False);
    if (!XRecordEnableContextAsync(recordData, context, OnRecord, nullptr))
        Fail("cannot enable the RECORD context");

    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    if (o.mode == "startup")
        Startup(o);
    else if (o.mode == "repaint")
        Repaint(o);
    else if (o.mode == "move")
        Move(o);
    else if (o.mode == "memory")
        Memory(o);
    else
        Usage();
    fflush(stdout);
    XRecordDisableContext(control, context);
    XRecordFreeContext(control, context);
    XSync(control, False);
    return 0;
}
