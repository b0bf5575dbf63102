/* The probe's recording: programs started, their traffic kept, their windows watched. */
#include "ProtocolRecorder.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "Process.h"
#include "Screen.h"

namespace bench {

namespace {

/* The recorder whose programs a failure or a signal ends. */
ProtocolRecorder *active = nullptr;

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

/*
 * A Motif label given a new string clears itself with exposures and redraws
 * on the Expose; the label's redraws may be merged, its ClearArea is not.
 */
bool IsRelabel(const unsigned char *data, std::uint32_t bytes)
{
    return bytes >= 4 && data[0] == X_ClearArea && data[1] != 0;
}

/* A probe that is stopped takes its programs with it. */
void OnStop(int)
{
    if (active != nullptr)
        for (const Program &p : active->programs)
            if (p.pid > 0)
                kill(p.pid, SIGTERM);
    _exit(3);
}

} // namespace

double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void Fail(const char *what)
{
    fprintf(stderr, "probe: %s\n", what);
    if (active != nullptr)
        active->StopAll();
    exit(2);
}

ProtocolRecorder::ProtocolRecorder()
{
    active = this;
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTERM, OnStop);
    signal(SIGINT, OnStop);
    /* Whatever happens, a probe ends: no measurement here takes minutes. */
    signal(SIGALRM, OnStop);
    alarm(240);

    /* Every connection of the probe is opened before recording starts, so that it records only the programs. */
    display = XOpenDisplay(nullptr);
    control = XOpenDisplay(nullptr);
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
    context = XRecordCreateContext(control, XRecordFromServerTime, &clients, 1, &range, 1);
    XFree(range);
    if (context == 0)
        Fail("cannot create a RECORD context");
    XSync(control, False);
    if (!XRecordEnableContextAsync(recordData, context, OnRecordThunk, reinterpret_cast<XPointer>(this)))
        Fail("cannot enable the RECORD context");

    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
}

ProtocolRecorder::~ProtocolRecorder()
{
    StopAll();
    XRecordDisableContext(control, context);
    XRecordFreeContext(control, context);
    XSync(control, False);
    active = nullptr;
}

void ProtocolRecorder::OnRecordThunk(XPointer self, XRecordInterceptData *d)
{
    reinterpret_cast<ProtocolRecorder *>(self)->OnRecord(d);
}

Program *ProtocolRecorder::ByIdBase(XID idBase)
{
    for (Program &p : programs)
        if (p.started && p.idBase == idBase)
            return &p;
    return nullptr;
}

void ProtocolRecorder::OnRecord(XRecordInterceptData *d)
{
    const double t = Now();
    recordsSeen++;
    if (d->category == XRecordClientStarted) {
        /* Programs are started one at a time, so a new client is the newest program. */
        for (Program &p : programs)
            if (p.pid != 0 && !p.started) {
                p.idBase = d->id_base;
                p.started = true;
                p.tConnected = t;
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
                r.relabel = IsRelabel(d->data, r.bytes);
                /* A drawing request's drawable follows its header. */
                const std::uint32_t header = d->data[2] == 0 && d->data[3] == 0 ? 8 : 4;
                if (r.prims > 0 && r.bytes >= header + 4)
                    memcpy(&r.drawable, d->data + header, sizeof r.drawable);
                if (p->byPictures && r.prims > 0 && r.drawable == p->target) {
                    /* Xlib may send the end of one picture and the start of the next in one request. */
                    p->targetPrims += r.prims;
                    while (p->targetPrims >= p->pictureSize * static_cast<std::uint64_t>(p->pictures + 1)) {
                        p->pictures++;
                        r.pictured = true;
                    }
                }
                p->titleRecords += r.title ? 1 : 0;
                p->relabels += r.relabel ? 1 : 0;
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
Program *ProtocolRecorder::ByWindow(Window w)
{
    for (Program &p : programs)
        if (p.started && (w & ~static_cast<Window>(0x1fffff)) == p.idBase)
            return &p;
    return nullptr;
}

bool ProtocolRecorder::TitleHasValue(Window w) const
{
    XTextProperty property;
    if (XGetWMName(display, w, &property) == 0)
        return false;
    const bool has =
        property.value != nullptr && strstr(reinterpret_cast<const char *>(property.value), " =") != nullptr;
    XFree(property.value);
    return has;
}

void ProtocolRecorder::OnEvent(const XEvent &e)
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
    } else if (e.type == PropertyNotify && e.xproperty.atom == wmName &&
               e.xproperty.state == PropertyNewValue) {
        /* The toolkit names the window before it maps it; every title after the map is a report. */
        Program *p = ByWindow(e.xproperty.window);
        if (p != nullptr && p->tMap >= 0) {
            p->titles++;
            if (p->tTitle < 0)
                p->tTitle = Now();
        }
    }
}

bool ProtocolRecorder::Pump(double limitMs, const std::function<bool()> &done)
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
        const double wait = std::min(left, pokeMs);
        const timespec timeout{static_cast<time_t>(wait / 1000), static_cast<long>(std::fmod(wait, 1000) * 1e6)};
        if (ppoll(fds, 2, &timeout, nullptr) == 0) {
            /*
             * An event that the probe sends itself makes the server flush,
             * without the probe waiting for an answer: a probe blocked in a
             * round trip while the server has much recorded data to write
             * can stall some servers for good.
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

void ProtocolRecorder::Start(Program &p)
{
    p.t0 = Now();
    p.pid = fork();
    if (p.pid < 0)
        Fail("cannot fork");
    if (p.pid == 0) {
        if (!clientDisplay.empty())
            setenv("DISPLAY", clientDisplay.c_str(), 1);
        std::vector<char *> args;
        for (std::string &a : p.argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
}

void ProtocolRecorder::Stop(Program &p)
{
    if (p.pid > 0) {
        kill(p.pid, SIGTERM);
        waitpid(p.pid, nullptr, 0);
        p.pid = -1;
    }
}

void ProtocolRecorder::StopAll()
{
    for (Program &p : programs)
        Stop(p);
}

/* A program that asks for no exposure (a bare Core widget) counts as exposed when it is mapped. */
Exposure ProtocolRecorder::FirstExpose(const Program &p) const
{
    Exposure e;
    for (std::size_t i = 0; i < p.recs.size(); i++)
        if (!p.recs[i].fromClient && !p.recs[i].reply && p.recs[i].code == Expose) {
            e.found = true;
            e.index = i;
            e.t = p.recs[i].t;
            return e;
        }
    if (p.tMap >= 0 && Now() - p.tMap > kNoExposeMs + linkDelayMs) {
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

double ProtocolRecorder::LastRequestSince(const Program &p, double from) const
{
    double last = -1;
    for (const Record &r : p.recs)
        if (r.fromClient && r.t >= from)
            last = r.t;
    return last;
}

bool ProtocolRecorder::WaitAnswered(Program &p, double settleMs, double limitMs)
{
    const double settle = std::max(settleMs, AnsweredGap() + kAnsweredGapMs);
    /* An answer that never pauses is taken as ended after this long. */
    const double longest = 1000 + 20 * linkDelayMs;
    return Pump(limitMs, [&] {
        const Exposure e = FirstExpose(p);
        if (!e.found)
            return false;
        const double last = std::max(LastRequestSince(p, e.t), e.t);
        return Now() - last >= settle || Now() - e.t >= longest;
    });
}

double ProtocolRecorder::Answered(const Program &p) const
{
    const Exposure e = FirstExpose(p);
    double answered = e.t;
    for (std::size_t i = e.index; i < p.recs.size(); i++) {
        if (!p.recs[i].fromClient)
            continue;
        if (p.recs[i].t - answered > AnsweredGap())
            break;
        answered = p.recs[i].t;
    }
    return answered;
}

bool ProtocolRecorder::WaitTitles(Program &p, int count, double limitMs)
{
    return Pump(limitMs, [&] { return p.titles >= count; });
}

bool ProtocolRecorder::WaitReports(Program &p, int count, double limitMs)
{
    if (!p.byPictures)
        return Pump(limitMs, [&] { return Reports(p) >= count; });
    /* Once under load the recording came a few primitives short of a
     * picture: a last picture more than half drawn when the program has
     * gone quiet is taken as whole, and the count goes on from there. */
    const double from = Now();
    const auto done = [&] {
        if (Reports(p) >= count)
            return true;
        const std::uint64_t whole = p.pictureSize * static_cast<std::uint64_t>(count);
        const double last = LastRequestSince(p, from);
        if (Reports(p) + 1 == count && p.targetPrims + p.pictureSize / 2 >= whole && last >= 0 &&
            Now() - last > AnsweredGap()) {
            p.targetPrims = whole;
            p.pictures = count;
        }
        return Reports(p) >= count;
    };
    return Pump(limitMs, done);
}

Window ProtocolRecorder::LargestLeaf(Window w, long &area) const
{
    const std::vector<Window> children = Children(display, w);
    if (children.empty()) {
        XWindowAttributes a;
        area = XGetWindowAttributes(display, w, &a) != 0 && a.map_state == IsViewable
                   ? static_cast<long>(a.width) * a.height
                   : 0;
        return w;
    }
    Window best = 0;
    area = -1;
    for (Window child : children) {
        long childArea;
        Window leaf = LargestLeaf(child, childArea);
        if (childArea > area) {
            area = childArea;
            best = leaf;
        }
    }
    return best;
}

void ProtocolRecorder::FindTarget(Program &p)
{
    long area;
    p.target = LargestLeaf(p.top, area);
}

void ProtocolRecorder::CountByPictures(Program &p)
{
    /* One whole picture: what the program draws there in answer to an exposure. */
    p.recs.clear();
    const double asked = Now();
    XClearArea(display, p.target, 0, 0, 0, 0, True);
    XFlush(display);
    const auto drawn = [&p] {
        std::uint64_t size = 0;
        for (const Record &r : p.recs)
            if (r.fromClient && r.drawable == p.target)
                size += r.prims;
        return size;
    };
    Pump(10000, [&] {
        const double last = LastRequestSince(p, asked);
        return drawn() > 0 && Now() - last > AnsweredGap();
    });
    p.pictureSize = drawn();
    if (p.pictureSize == 0)
        Fail("no picture in answer to an exposure");
    p.targetPrims = 0;
    p.pictures = 0;
    p.byPictures = true;
    p.recs.clear();
}

Traffic ProtocolRecorder::CountReports(Program &p, int from, int to)
{
    const auto ends = [&p](const Record &r) {
        return r.fromClient && (p.byPictures ? r.pictured : p.titled ? r.title : r.relabel);
    };
    Pump(2000, [&] { return RecordedReports(p) >= to; });
    Traffic t;
    int seen = 0;
    for (const Record &r : p.recs) {
        if (seen >= to)
            break;
        if (ends(r))
            seen++;
        if (seen < from || (seen == from && ends(r)))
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

void ReadMemory(pid_t pid, long &hwm, long &rss)
{
    hwm = static_cast<long>(StatusField(pid, "VmHWM"));
    rss = static_cast<long>(StatusField(pid, "VmRSS"));
}

CpuUse ReadCpu(pid_t pid)
{
    CpuUse use;
    /* The first field of schedstat is the time on a CPU in ns, user and system alike. */
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    schedstat >> use.ns;
    use.switches = StatusField(pid, "voluntary_ctxt_switches") + StatusField(pid, "nonvoluntary_ctxt_switches");
    /* stat: after the command's closing parenthesis, minflt is the 8th field, utime and stime the 12th and 13th. */
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    std::istringstream fields(line.substr(std::min(line.size(), line.rfind(')') + 1)));
    std::string field;
    for (int i = 1; fields >> field && i <= 13; i++) {
        if (i == 8)
            use.minorFaults = atof(field.c_str());
        else if (i == 12)
            use.userTicks = atof(field.c_str());
        else if (i == 13)
            use.systemTicks = atof(field.c_str());
    }
    return use;
}

} // namespace bench
