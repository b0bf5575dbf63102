/*
 * probe: starts programs on an X display, drives them as a user or a second
 * client would, and measures them from the protocol (ProtocolRecorder.h records it).
 *
 *   probe startup [-settle MS] [-link D -client-display DPY [-list-waits 1]] -- PROGRAM ARGS...
 *   probe repaint [-n N] [-rounds R] -- PROGRAM ARGS... [--- PROGRAM ARGS...]
 *   probe cpu     [-n N] [-rounds R] [-burst B] [-pause MS] [-syscalls 1] -- PROGRAM ARGS... --- ...
 *   probe move    [-n N] [-delay MS] [-syscalls 1] [shape options] -- PROGRAM ARGS...
 *   probe memory  [-moves N,N...] [shape options] -- PROGRAM ARGS...
 *
 * Shape options (what the abacus looks like, to aim the clicks):
 *   -bars N -spaces N -tbeads N -bbeads N
 * -client-display gives the programs another display than the probe's own
 * (a slow link in front of the same server), -link its delay per round trip;
 * -list-waits writes to standard error, for each wait, the opcode of the
 * last request the program sent before it (a core request, or an
 * extension's major opcode) and how many requests came since the last wait.
 *
 * Every result goes to standard output as lines "metric value", one sample
 * each, prefixed by the program's label (its argv[0] without directory, or
 * the -label given before PROGRAM as "-label NAME").
 */
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cerrno>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "BenchLayout.h"
#include "ProtocolRecorder.h"

namespace {

using bench::Now;
using bench::Program;
using bench::ProtocolRecorder;

/* ---- command line ---- */

struct Options {
    std::string mode;
    int n = 20;
    int rounds = 10;
    int burst = 1;
    double pause = 0;
    bool syscalls = false;
    std::vector<int> moves = {1000, 10000}; /* where the memory is read */
    double settle = 100;
    double delay = 100;
    double link = 0;
    std::string clientDisplay;
    bool listWaits = false;
    AbacusShape shape;
};

[[noreturn]] void Usage()
{
    fprintf(
        stderr,
        "usage: probe startup|repaint|cpu|move|memory [options] -- PROGRAM ARGS... [--- PROGRAM ARGS...]\n");
    exit(1);
}

Options Parse(int argc, char **argv, std::vector<Program> &programs)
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
        else if (a == "-burst")
            o.burst = std::max(1, atoi(v));
        else if (a == "-pause")
            o.pause = std::max(0.0, atof(v));
        else if (a == "-syscalls")
            o.syscalls = atoi(v) != 0;
        else if (a == "-moves") {
            o.moves.clear();
            for (const char *c = v; *c != '\0'; c = strchr(c, ',') != nullptr ? strchr(c, ',') + 1 : "")
                o.moves.push_back(atoi(c));
        } else if (a == "-settle")
            o.settle = atof(v);
        else if (a == "-delay")
            o.delay = atof(v);
        else if (a == "-link")
            o.link = atof(v);
        else if (a == "-client-display")
            o.clientDisplay = v;
        else if (a == "-list-waits")
            o.listWaits = atoi(v) != 0;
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

void Out(const Program &p, const char *metric, double value)
{
    printf("%s %s %.4f\n", p.label.c_str(), metric, value);
}

/* A sample of one round of several in a run: the round follows it, so that figures can be paired by round. */
void Out(const Program &p, const char *metric, double value, int round)
{
    printf("%s %s %.4f %d\n", p.label.c_str(), metric, value, round);
}

/* ---- system calls, counted by perf attached to a program ---- */

/*
 * perf stat attached to one process, counting its system calls only while
 * enabled (perf's control pipe), so that start-up and the probe's own
 * pauses are left out.
 */
class SyscallCount {
public:
    explicit SyscallCount(pid_t pid)
    {
        int ctl[2], ack[2];
        if (pipe(ctl) != 0 || pipe(ack) != 0)
            bench::Fail("cannot make perf's pipes");
        snprintf(file, sizeof file, "/tmp/probe-perf-%d.txt", static_cast<int>(getpid()));
        perf = fork();
        if (perf == 0) {
            close(ctl[1]);
            close(ack[0]);
            const std::string control = "fd:" + std::to_string(ctl[0]) + "," + std::to_string(ack[1]);
            const std::string target = std::to_string(pid);
            /* perf tells of each enable and disable on its standard error. */
            freopen("/dev/null", "w", stderr);
            execlp("perf", "perf", "stat", "-x,", "-D", "-1", "--control", control.c_str(), "-e",
                   "raw_syscalls:sys_enter", "-p", target.c_str(), "-o", file, static_cast<char *>(nullptr));
            _exit(127);
        }
        close(ctl[0]);
        close(ack[1]);
        toPerf = ctl[1];
        fromPerf = ack[0];
    }
    ~SyscallCount()
    {
        close(toPerf);
        close(fromPerf);
        if (perf > 0) {
            kill(perf, SIGKILL);
            waitpid(perf, nullptr, 0);
        }
        unlink(file);
    }
    SyscallCount(const SyscallCount &) = delete;
    SyscallCount &operator=(const SyscallCount &) = delete;

    bool Enable() { return Say("enable\n"); }
    bool Disable() { return Say("disable\n"); }

    /* Ends perf and reads the count; -1 when perf could not count. */
    double Finish()
    {
        kill(perf, SIGINT);
        waitpid(perf, nullptr, 0);
        perf = -1;
        std::ifstream in(file);
        std::string line;
        while (std::getline(in, line))
            if (line.find("raw_syscalls:sys_enter") != std::string::npos)
                return line.rfind("<not counted>", 0) == 0 ? 0 : atof(line.c_str());
        return -1;
    }

private:
    /* Sends a command and waits for perf's "ack". */
    bool Say(const char *command)
    {
        if (write(toPerf, command, strlen(command)) < 0)
            return false;
        char answer[16] = {};
        return read(fromPerf, answer, sizeof answer - 1) > 0 && strncmp(answer, "ack", 3) == 0;
    }

    pid_t perf = -1;
    int toPerf = -1, fromPerf = -1;
    char file[64] = {};
};

/* ---- the measurements ---- */

/*
 * Over a slow link a program that waits for a reply stops for the link's
 * whole delay, D; a pause of more than half of it between two of its
 * requests, with a reply sent in the pause, is one wait.  A batch of
 * requests whose replies are read together is one wait, however many
 * replies it has; the connection's set-up is the first.  A pause without a
 * reply (waiting for an Expose, or the program's own work) is none.
 */
constexpr double kWaitShareOfDelay = 0.5;

int Waits(const Program &p, double until, double linkMs, bool list)
{
    int waits = 0, requests = 0, lastCode = -1;
    double last = p.tConnected;
    bool replied = true; /* the connection's set-up */
    for (const bench::Record &r : p.recs) {
        if (r.t > until)
            break;
        if (r.reply)
            replied = true;
        if (!r.fromClient)
            continue;
        if (replied && r.t - last > kWaitShareOfDelay * linkMs) {
            waits++;
            if (list)
                fprintf(stderr, "%s wait %d: after request %d, %d requests since the last wait\n",
                        p.label.c_str(), waits, lastCode, requests);
            requests = 0;
        }
        requests++;
        lastCode = r.code;
        last = r.t;
        replied = false;
    }
    return waits;
}

void Startup(ProtocolRecorder &rec, const Options &o)
{
    Program &p = rec.programs[0];
    rec.Start(p);
    if (!rec.WaitAnswered(p, o.settle, 20000 + 200 * o.link))
        bench::Fail("no exposure within the time");
    long hwm, rss;
    bench::ReadMemory(p.pid, hwm, rss);

    const bench::Exposure e = rec.FirstExpose(p);
    const double answered = rec.Answered(p);
    int rtExpose = 0, rtShown = 0, requests = 0;
    for (std::size_t i = 0; i < p.recs.size() && p.recs[i].t <= answered; i++) {
        if (p.recs[i].reply) {
            rtShown++;
            if (i < e.index)
                rtExpose++;
        }
        if (p.recs[i].fromClient && i < e.index)
            requests++;
    }
    Out(p, "map_ms", p.tMap - p.t0);
    Out(p, "expose_ms", e.t - p.t0);
    Out(p, "shown_ms", answered - p.t0);
    if (p.tTitle >= 0)
        Out(p, "title_ms", p.tTitle - p.t0);
    Out(p, "roundtrips_expose", rtExpose);
    Out(p, "roundtrips_shown", rtShown);
    Out(p, "requests_expose", requests);
    /* Waits can be told from the program's own pauses only where the link makes them long. */
    if (o.link >= 10)
        Out(p, "waits_shown", Waits(p, answered, o.link, o.listWaits));
    Out(p, "hwm_kb", static_cast<double>(hwm));
    Out(p, "rss_kb", static_cast<double>(rss));
    rec.Stop(p);
}

/*
 * Starts a program and waits for its first report: a title with a value, or
 * (a program whose title shows none) the first request of a label's update.
 */
void StartShown(ProtocolRecorder &rec, Program &p, const Options &o)
{
    rec.Start(p);
    if (!rec.WaitAnswered(p, o.settle, 20000))
        bench::Fail("no exposure within 20 s");
    /* A program that is quick to show its value may do so before its window is watched. */
    if (p.titles == 0 && p.top != 0 && rec.TitleHasValue(p.top))
        p.titles = 1;
    if (!rec.WaitTitles(p, 1, 300)) {
        p.titled = false;
        if (p.relabels == 0)
            bench::Fail("the program showed its value neither in its title nor in a label");
    }
    rec.FindTarget(p);
}

/* Exposes the whole drawn-in window of a program `count` times at once and waits for as many reports. */
void ExposeWindow(ProtocolRecorder &rec, Program &p, int count)
{
    const int want = rec.Reports(p) + count;
    for (int i = 0; i < count; i++)
        XClearArea(rec.Watch(), p.target, 0, 0, 0, 0, True);
    XFlush(rec.Watch());
    if (!rec.WaitReports(p, want, 10000))
        bench::Fail("no report after an exposure");
}

/* Sleeps ms milliseconds (none for 0), whatever signals arrive. */
void Pause(double ms)
{
    if (ms <= 0)
        return;
    timespec until{};
    clock_gettime(CLOCK_MONOTONIC, &until);
    const auto ns = static_cast<long long>(ms * 1e6) + until.tv_nsec;
    until.tv_sec += static_cast<time_t>(ns / 1000000000);
    until.tv_nsec = static_cast<long>(ns % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void Repaint(ProtocolRecorder &rec, const Options &o)
{
    for (Program &p : rec.programs)
        StartShown(rec, p, o);
    /* Round 0 warms up caches on both sides and is not reported. */
    for (int round = 0; round <= o.rounds; round++) {
        std::vector<double> rates(rec.programs.size());
        for (std::size_t k = 0; k < rec.programs.size(); k++) {
            /* Alternate the order from round to round. */
            Program &p = rec.programs[round % 2 == 0 ? k : rec.programs.size() - 1 - k];
            const double begin = Now();
            const int firstReport = ProtocolRecorder::RecordedReports(p);
            for (int i = 0; i < o.n; i++)
                ExposeWindow(rec, p, 1);
            const double end = Now();
            const bench::Traffic t = rec.CountReports(p, firstReport, firstReport + o.n);
            if (round == 0)
                continue;
            rates[&p - rec.programs.data()] = o.n / ((end - begin) / 1000);
            Out(p, "repaints_per_s", o.n / ((end - begin) / 1000));
            Out(p, "requests_per_repaint", t.requests / o.n);
            Out(p, "bytes_per_repaint", t.bytes / o.n);
            Out(p, "prims_per_repaint", t.prims / o.n);
            Out(p, "replies_per_repaint", t.replies / o.n);
        }
        /* The first program against the second, in the same round: the noise of the machine cancels. */
        if (round > 0 && rec.programs.size() >= 2)
            Out(rec.programs[0], "paired_ratio", rates[0] / rates[1]);
    }
}

/*
 * Client CPU per repaint, from the kernel's account of each program's time
 * on a CPU (user and system), and its context switches.  Exposures come one
 * at a time (-burst 1) or B at once, each batch as soon as the last is
 * seen answered or, with -pause, MS ms after that.  Programs take turns within a round, in
 * alternating order; each reports its CPU against the last program's in the
 * same round (the reference goes last).  With -syscalls, a last pass counts
 * each program's system calls per repaint with perf.
 */
void Cpu(ProtocolRecorder &rec, const Options &o)
{
    /*
     * Every program's repaint is counted by its whole pictures, those that
     * report in their titles too.  tallyrodm's label, set only when the value
     * changes, says nothing at a repaint; and a title reaches the probe at
     * once (the server flushes the PropertyNotify with the recording) while
     * drawing alone reaches it only at the probe's next poke, a millisecond
     * or two later.  Counted each its own way, the titled programs were
     * exposed again while still warm from their last repaint and tallyrodm
     * after a pause, which doubled its CPU a repaint against the others'.
     * Poked every 50 us, the server hands on each program's last primitive
     * about as soon as a title would have come.
     */
    rec.pokeMs = 0.05;
    for (Program &p : rec.programs) {
        StartShown(rec, p, o);
        rec.CountByPictures(p);
    }
    const std::size_t count = rec.programs.size();
    const int batches = std::max(1, o.n / o.burst);
    const double repaints = batches * o.burst;
    for (int round = 0; round <= o.rounds; round++) {
        std::vector<double> cpu(count);
        for (std::size_t k = 0; k < count; k++) {
            Program &p = rec.programs[round % 2 == 0 ? k : count - 1 - k];
            const bench::CpuUse before = bench::ReadCpu(p.pid);
            for (int b = 0; b < batches; b++) {
                ExposeWindow(rec, p, o.burst);
                Pause(o.pause);
            }
            const bench::CpuUse after = bench::ReadCpu(p.pid);
            /* The kernel's account of the last repaint may lag a moment: it is read after the report. */
            p.recs.clear();
            if (round == 0)
                continue;
            cpu[&p - rec.programs.data()] = (after.ns - before.ns) / repaints;
            Out(p, "cpu_us_per_repaint", (after.ns - before.ns) / repaints / 1000, round);
            Out(p, "switches_per_repaint", (after.switches - before.switches) / repaints, round);
            Out(p, "faults_per_repaint", (after.minorFaults - before.minorFaults) / repaints, round);
            /* Clock ticks are few in a round: the share is for summing over the rounds (raw.txt), not a median. */
            const double ticks = after.userTicks + after.systemTicks - before.userTicks - before.systemTicks;
            if (ticks > 0)
                Out(p, "system_share", (after.systemTicks - before.systemTicks) / ticks, round);
        }
        if (round > 0 && count >= 2)
            for (std::size_t k = 0; k + 1 < count; k++)
                Out(rec.programs[k], "cpu_ratio", cpu[k] / cpu[count - 1], round);
    }
    if (!o.syscalls)
        return;
    for (Program &p : rec.programs) {
        SyscallCount perf(p.pid);
        if (!perf.Enable())
            bench::Fail("perf did not start counting");
        for (int b = 0; b < batches; b++)
            ExposeWindow(rec, p, o.burst);
        perf.Disable();
        const double calls = perf.Finish();
        if (calls >= 0)
            Out(p, "syscalls_per_repaint", calls / repaints);
        p.recs.clear();
    }
}

/* ---- input ---- */

struct Aim {
    AbacusShape shape;        /* with the target window's size */
    int rootX = 0, rootY = 0; /* the target window's origin on the screen */
};

Aim AimAt(const ProtocolRecorder &rec, const Program &p, const AbacusShape &shape)
{
    Aim aim;
    aim.shape = shape;
    Window child;
    Display *display = rec.Watch();
    XTranslateCoordinates(display, p.target, DefaultRootWindow(display), 0, 0, &aim.rootX, &aim.rootY,
                          &child);
    XWindowAttributes a;
    XGetWindowAttributes(display, p.target, &a);
    aim.shape.width = a.width;
    aim.shape.height = a.height;
    return aim;
}

/* Move k of a series: even moves push the top bead of rail 0's lower deck up, odd ones bring it back. */
void Click(Display *display, const Aim &aim, int k, bool press)
{
    const bench::Layout l(aim.shape);
    const int slot = k % 2 == 0 ? aim.shape.spaces + 1 : 1;
    const int x = aim.rootX + l.CellCentreX(aim.shape, 0), y = aim.rootY + l.CellCentreY(0, slot);
    if (press) {
        XTestFakeMotionEvent(display, -1, x, y, 0);
        XTestFakeButtonEvent(display, 1, True, 0);
    } else {
        XTestFakeButtonEvent(display, 1, False, 0);
    }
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
    for (const bench::Record &r : p.recs) {
        if (!r.fromClient || r.t < from || r.t > to)
            continue;
        if (!first && static_cast<double>(r.serverTime - last) >= gapMs)
            pauses.push_back(static_cast<double>(r.serverTime - last));
        last = r.serverTime;
        first = false;
    }
    return pauses;
}

/*
 * Moves, each a press answered by the highlight and a release answered by
 * the animation and the report: its time, its requests, and the client CPU,
 * context switches and (with -syscalls) system calls from the press to the
 * report, all per move.
 */
void Move(ProtocolRecorder &rec, const Options &o)
{
    Program &p = rec.programs[0];
    StartShown(rec, p, o);
    Display *display = rec.Watch();
    const Aim aim = AimAt(rec, p, o.shape);
    const double prescribed = (o.shape.spaces - 1) * o.delay;
    bench::CpuUse used;
    std::unique_ptr<SyscallCount> perf;
    if (o.syscalls)
        perf = std::make_unique<SyscallCount>(p.pid);
    for (int k = 0; k < o.n; k++) {
        const int firstReport = ProtocolRecorder::RecordedReports(p);
        if (perf && !perf->Enable())
            bench::Fail("perf did not start counting");
        const bench::CpuUse before = bench::ReadCpu(p.pid);
        const double pressed = Now();
        Click(display, aim, k, true);
        XFlush(display);
        /* Let the highlight of the pressed bead go out first. */
        rec.Pump(50, [&] {
            const double last = rec.LastRequestSince(p, pressed);
            return last >= 0 && Now() - last > bench::kQuietMs;
        });
        const int want = rec.Reports(p) + 1;
        const double released = Now();
        Click(display, aim, k, false);
        XFlush(display);
        if (!rec.WaitReports(p, want, 10000 + 2 * prescribed))
            bench::Fail("no report after a move");
        const double reported = Now();
        const bench::CpuUse after = bench::ReadCpu(p.pid);
        if (perf)
            perf->Disable();
        used.ns += after.ns - before.ns;
        used.switches += after.switches - before.switches;
        const bench::Traffic t = rec.CountReports(p, firstReport, firstReport + 1);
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
    Out(p, "cpu_us_per_move", used.ns / o.n / 1000);
    Out(p, "switches_per_move", used.switches / o.n);
    if (perf) {
        const double calls = perf->Finish();
        if (calls >= 0)
            Out(p, "syscalls_per_move", calls / o.n);
    }
}

/* How long a program that shows no value in its title must be quiet before its clicks count as answered. */
constexpr double kPeerQuietMs = 30;

void Memory(ProtocolRecorder &rec, const Options &o)
{
    Program &p = rec.programs[0];
    rec.Start(p);
    if (!rec.WaitAnswered(p, o.settle, 20000))
        bench::Fail("no exposure within 20 s");
    /* Peers that show no value in their title are driven blind; tallyrod is kept in step by its title. */
    if (p.titles == 0 && p.top != 0 && rec.TitleHasValue(p.top))
        p.titles = 1;
    const bool titled = rec.WaitTitles(p, 1, 300);
    rec.FindTarget(p);
    Display *display = rec.Watch();
    const Aim aim = AimAt(rec, p, o.shape);
    long hwm, rss;
    bench::ReadMemory(p.pid, hwm, rss);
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
                Click(display, aim, done + k, true);
                Click(display, aim, done + k, false);
            }
            XFlush(display);
            done += batch;
            if (titled) {
                if (!rec.WaitTitles(p, want, 20000))
                    bench::Fail("the program stopped answering moves");
            } else {
                const double sent = Now();
                rec.Pump(20000, [&] {
                    return Now() - std::max(rec.LastRequestSince(p, sent), sent) >= kPeerQuietMs;
                });
            }
            for (const bench::Record &r : p.recs)
                requests += r.fromClient ? 1 : 0;
            p.recs.clear();
        }
        bench::ReadMemory(p.pid, hwm, rss);
        char metric[64];
        snprintf(metric, sizeof metric, "hwm_%d_kb", checkpoint);
        Out(p, metric, static_cast<double>(hwm));
        snprintf(metric, sizeof metric, "rss_%d_kb", checkpoint);
        Out(p, metric, static_cast<double>(rss));
    }
    /* Shows that the clicks reached the program: a move of tallyrod sends 27 requests. */
    Out(p, "requests_per_move", requests / std::max(done, 1));
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<Program> programs;
    const Options o = Parse(argc, argv, programs);
    ProtocolRecorder rec;
    rec.programs = std::move(programs);
    rec.clientDisplay = o.clientDisplay;
    rec.linkDelayMs = o.link;

    if (o.mode == "startup")
        Startup(rec, o);
    else if (o.mode == "repaint")
        Repaint(rec, o);
    else if (o.mode == "cpu")
        Cpu(rec, o);
    else if (o.mode == "move")
        Move(rec, o);
    else if (o.mode == "memory")
        Memory(rec, o);
    else
        Usage();
    fflush(stdout);
    return 0;
}
