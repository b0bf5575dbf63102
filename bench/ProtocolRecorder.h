/*
 * The probe's recording: it starts the measured programs and keeps, for
 * each, every request it sends and every reply and event it gets, as the
 * server handles them.
 *
 * The server's RECORD extension shows the traffic with no proxy in between;
 * each record is stamped with the probe's monotonic clock as it arrives.  A
 * second connection watches the windows (map, title) and injects input with
 * XTEST.  The measurements (probe.cpp) read what is recorded here.
 */
#ifndef TALLYROD_PROTOCOL_RECORDER_H
#define TALLYROD_PROTOCOL_RECORDER_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <sys/types.h>

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

namespace bench {

/* Milliseconds on the monotonic clock. */
double Now();

/*
 * The heuristics of the recording, each a time in ms.
 *
 * kAnsweredGapMs: the answer to an exposure is the run of requests that
 * follows it with no pause longer than this.  A repaint sends its requests
 * back to back (well under 1 ms apart at 12 rails); after it the program
 * waits for input, so the next request comes only with the probe's next
 * action.  Over a slow link a round trip inside the answer pauses it by the
 * link's delay, which is added to this gap (ProtocolRecorder::linkDelayMs).
 */
constexpr double kAnsweredGapMs = 20;
/*
 * kQuietMs: a program has finished answering an input when it has sent
 * nothing for this long.  Used where the probe must know that the highlight
 * of a pressed bead has gone out before it releases the button: the
 * highlight is a handful of requests sent in one burst.
 */
constexpr double kQuietMs = 2;
/*
 * kNoExposeMs: a program that has received no Expose this long after its
 * map asks for none (a bare Core widget); its map counts as its exposure.
 */
constexpr double kNoExposeMs = 300;
/*
 * kPokeMs: the server passes recorded data on only when it next flushes
 * output to some client; after this long with nothing read the probe makes
 * it flush with an event sent to itself.  The CPU measurement pokes far
 * more often (ProtocolRecorder::pokeMs), so that a program whose repaint sends the
 * probe nothing is seen as soon as one that sets its title.
 */
constexpr double kPokeMs = 2;

/* One request, reply or event of a measured program, as the server handled it. */
struct Record {
    double t;        /* arrival at the probe, ms */
    Time serverTime; /* when the server handled it, ms */
    bool fromClient; /* a request; otherwise a reply, event or error */
    bool reply;
    int code; /* request opcode, or event type */
    std::uint32_t bytes;
    std::uint32_t prims; /* rectangles or arcs in a drawing request */
    bool title;          /* a change of WM_NAME: the end of tallyrod's report */
    bool relabel;        /* a ClearArea asking for exposures: a Motif label shows a new value */
    std::uint32_t drawable; /* of a drawing request */
    bool pictured;          /* the last primitive of a whole picture of the target window */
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
    double tConnected = -1; /* when the server took the connection and answered its set-up */
    double tTitle = -1;     /* when the title first showed a value */
    int titles = 0;         /* title changes that carry a value, as the probe sees them */
    int titleRecords = 0;   /* changes of WM_NAME among the recorded requests */
    int relabels = 0;       /* relabelling requests among them */
    /* Whether the program reports in its title (tallyrod); otherwise each report relabels (tallyrodm). */
    bool titled = true;
    /* For a program that shows a value unchanged by changing nothing on the
     * server (tallyrodm's label at a repaint): its reports are counted by
     * the whole pictures of its target window, of pictureSize primitives. */
    bool byPictures = false;
    std::uint64_t pictureSize = 0, targetPrims = 0;
    int pictures = 0;
    std::vector<Record> recs;
};

/* The first exposure of a program; `index` is that of the first record from then on. */
struct Exposure {
    bool found = false;
    std::size_t index = 0;
    double t = 0;
};

/* Requests, bytes, drawing primitives and replies of a program. */
struct Traffic {
    double requests = 0, bytes = 0, prims = 0, replies = 0;
};

class ProtocolRecorder {
public:
    /* Opens the probe's connections to $DISPLAY and starts recording every client that connects later. */
    ProtocolRecorder();
    ~ProtocolRecorder();
    ProtocolRecorder(const ProtocolRecorder &) = delete;
    ProtocolRecorder &operator=(const ProtocolRecorder &) = delete;

    std::vector<Program> programs;
    /* The display the programs are given; empty: the probe's own. */
    std::string clientDisplay;
    /* The delay that a slow link in front of the programs adds to each round trip. */
    double linkDelayMs = 0;
    /* How long the probe waits for recorded data before it pokes the server (kPokeMs). */
    double pokeMs = kPokeMs;

    Display *Watch() const { return display; }

    /* Handles what arrives on both connections until done() holds or the time is up. */
    bool Pump(double limitMs, const std::function<bool()> &done);

    void Start(Program &p);
    void Stop(Program &p);
    /* Ends every program still running. */
    void StopAll();

    Exposure FirstExpose(const Program &p) const;
    /* Time of the last request since `from`, or -1. */
    double LastRequestSince(const Program &p, double from) const;
    /* The gap that ends the answer to an exposure, the link's delay included. */
    double AnsweredGap() const { return kAnsweredGapMs + linkDelayMs; }
    /* Waits for the first exposure and for the program's answer to it to end. */
    bool WaitAnswered(Program &p, double settleMs, double limitMs);
    /* The time of the last request of the answer to the first exposure. */
    double Answered(const Program &p) const;
    /* Waits until a program's title shows its value `count` times in all. */
    bool WaitTitles(Program &p, int count, double limitMs);
    /* The reports a program has made: titles seen, or relabellings recorded, or whole pictures. */
    int Reports(const Program &p) const { return p.byPictures ? p.pictures : p.titled ? p.titles : p.relabels; }
    bool WaitReports(Program &p, int count, double limitMs);
    /* The reports among the recorded requests (CountReports counts by these). */
    static int RecordedReports(const Program &p)
    {
        return p.byPictures ? p.pictures : p.titled ? p.titleRecords : p.relabels;
    }
    /* From now on, counts the reports of a program without a title by the
     * whole pictures of its target window: as many primitives as it draws
     * there in answer to an exposure of the window, which this asks for. */
    void CountByPictures(Program &p);
    bool TitleHasValue(Window w) const;
    /* Finds the drawn-in window of a mapped program: the largest window of its tree without children. */
    void FindTarget(Program &p);

    /*
     * What a program sent and received between the reports that end each
     * repaint or move: after report number `from`, up to and including
     * report number `to`.  Waits until report `to` has been recorded.
     */
    Traffic CountReports(Program &p, int from, int to);

private:
    static void OnRecordThunk(XPointer self, XRecordInterceptData *d);
    void OnRecord(XRecordInterceptData *d);
    void OnEvent(const XEvent &e);
    Program *ByIdBase(XID idBase);
    Program *ByWindow(Window w);
    Window LargestLeaf(Window w, long &area) const;

    Display *display = nullptr;    /* watching and input */
    Display *control = nullptr;    /* the RECORD context */
    Display *recordData = nullptr; /* the recorded data */
    XRecordContext context = 0;
    Window pokeWindow = 0; /* the probe's own, never mapped */
    Atom wmName = 0;
    long recordsSeen = 0;
};

/* Ends the programs of the probe and the probe, with a message. */
[[noreturn]] void Fail(const char *what);

/* Reads the peak and current resident size of a process, KiB. */
void ReadMemory(pid_t pid, long &hwm, long &rss);

/* CPU time a process has run, in ns, and the context switches it has made (voluntary and not). */
struct CpuUse {
    double ns = 0;
    double switches = 0;
    double minorFaults = 0; /* pages the process touched afresh, each a trap into the kernel */
    double userTicks = 0, systemTicks = 0; /* the kernel's coarser split of the time, in clock ticks */
};
CpuUse ReadCpu(pid_t pid);

} // namespace bench

#endif
