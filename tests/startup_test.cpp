/*
 * The programs' shared start-up and main loop, run in this process on the
 * test server in the order tallyrod's main runs them.  The atoms the start-up
 * interns and the state of Xlib's atom cache when the toolkit realizes the
 * shell are caught on their way (the linker's --wrap).
 */
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <csignal>
#include <cstddef>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>

#include <tallyrod/Abacus.h>
#include "Startup.h"

/* ---- What the start-up asks of Xlib ---- */

namespace {

/* Each XInternAtoms call of the start-up, by its names. */
std::vector<std::vector<std::string>> atomBatches;

/* The atoms the toolkit's realize of the shell looks up, and whether Xlib's
 * cache held each one just before it. */
const char *const kRealizeAtoms[] = {"WM_LOCALE_NAME", "WM_CLIENT_LEADER", "WM_PROTOCOLS",
                                     "WM_DELETE_WINDOW"};
std::vector<bool> cachedAtRealize;

/* Whether Xlib's cache answers a lookup of each atom (one it answers sends no request). */
std::vector<bool> Cached(Display *display, const char *const *names, std::size_t count)
{
    std::vector<bool> cached;
    for (std::size_t i = 0; i < count; i++) {
        const unsigned long next = NextRequest(display);
        XInternAtom(display, names[i], True);
        cached.push_back(NextRequest(display) == next);
    }
    return cached;
}

} // namespace

extern "C" {
Status __real_XInternAtoms(Display *, char **, int, Bool, Atom *);
void __real_XtRealizeWidget(Widget);

Status __wrap_XInternAtoms(Display *display, char **names, int count, Bool onlyIfExists, Atom *atoms)
{
    atomBatches.emplace_back(names, names + count);
    return __real_XInternAtoms(display, names, count, onlyIfExists, atoms);
}

void __wrap_XtRealizeWidget(Widget w)
{
    /* The first realize is the program's shell's; tests make shells of their own. */
    if (cachedAtRealize.empty())
        cachedAtRealize = Cached(XtDisplay(w), kRealizeAtoms, std::size(kRealizeAtoms));
    __real_XtRealizeWidget(w);
}
}

/* ---- The start-up, run once ---- */

namespace {

struct Started {
    Widget toplevel, abacus;
    Display *display;
};

void Report(Widget, XtPointer, XtPointer) {}

Started &Start()
{
    static Started *started = [] {
        static char words[][16] = {"tallyrod", "-delay", "0"};
        static char *argv[] = {words[0], words[1], words[2], nullptr};
        int argc = 3;
        Arg shellArgs[1];
        XtSetArg(shellArgs[0], XtNinput, True);
        auto *s = new Started;
        s->toplevel = OpenShell(&argc, argv, "tallyrod", shellArgs, XtNumber(shellArgs));
        s->abacus = CreateAbacus(s->toplevel, Report);
        RealizeAndGrab(s->toplevel, s->abacus);
        s->display = XtDisplay(s->toplevel);
        return s;
    }();
    return *started;
}

} // namespace

TEST(Startup, InternsTheWindowManagersAtomsInOneCallBeforeTheRealizeAsks)
{
    Start();
    EXPECT_EQ(atomBatches, (std::vector<std::vector<std::string>>{
                               {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_LOCALE_NAME", "WM_CLIENT_LEADER"}}));
    EXPECT_EQ(cachedAtRealize, std::vector<bool>(std::size(kRealizeAtoms), true));
}

TEST(Startup, ShellTakesTheToolkitsEvents)
{
    Started &s = Start();
    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(s.display, XtWindow(s.toplevel), &attributes));
    /* Besides the structure events, the keys that the shell hands to the
     * abacus, the crossings and focus changes by which the toolkit follows
     * the focus, and the property changes of Resource Configuration
     * Management. */
    EXPECT_EQ(attributes.your_event_mask, StructureNotifyMask | KeyPressMask | EnterWindowMask | LeaveWindowMask |
                                              FocusChangeMask | PropertyChangeMask);
}

namespace {

/* Handles the program's events until done() holds; false after 10 s. */
bool HandleEventsUntil(const Started &s, const std::function<bool()> &done)
{
    XtAppContext app = XtWidgetToApplicationContext(s.toplevel);
    for (int waits = 0; waits < 200; waits++) {
        XSync(s.display, False);
        while (XtAppPending(app) != 0)
            XtAppProcessEvent(app, XtIMAll);
        if (done())
            return true;
        pollfd connection{ConnectionNumber(s.display), POLLIN, 0};
        poll(&connection, 1, 50);
    }
    return false;
}

int Bars(Widget abacus)
{
    int bars = 0;
    XtVaGetValues(abacus, XtNbars, &bars, nullptr);
    return bars;
}

} // namespace

/* A customizing tool's ping on "Custom Init" is answered (the property
 * deleted), and a resource line and value in "Custom Data" are set on the
 * widgets the line names, as the toolkit does for every program. */
TEST(Startup, AnswersResourceConfigurationManagement)
{
    Started &s = Start();
    const int bars = Bars(s.abacus);
    /* The shell's window is made on the server before another client names it. */
    XSync(s.display, False);
    Display *tool = XOpenDisplay(DisplayString(s.display));
    ASSERT_NE(tool, nullptr);
    const Window shell = XtWindow(s.toplevel);
    const Atom init = XInternAtom(tool, "Custom Init", False);
    const Atom data = XInternAtom(tool, "Custom Data", False);
    auto put = [&](Atom property, const std::string &text) {
        XChangeProperty(tool, shell, property, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(text.data()), static_cast<int>(text.size()));
        XSync(tool, False);
    };
    auto present = [&](Atom property) {
        int count = 0;
        Atom *properties = XListProperties(tool, shell, &count);
        const bool found = std::find(properties, properties + count, property) != properties + count;
        XFree(properties);
        return found;
    };

    put(init, "");
    EXPECT_TRUE(HandleEventsUntil(s, [&] { return !present(init); })) << "the ping stayed unanswered";
    /* The length of the resource line, a separator, the line, a separator, the value. */
    put(data, "12 *abacus.bars 5");
    EXPECT_TRUE(HandleEventsUntil(s, [&] { return Bars(s.abacus) == 5; })) << "bars stayed " << Bars(s.abacus);
    EXPECT_FALSE(present(data));

    XtVaSetValues(s.abacus, XtNbars, bars, nullptr);
    XCloseDisplay(tool);
}

TEST(Startup, ShellNamesTheWindowManagersClose)
{
    Started &s = Start();
    Atom *protocols = nullptr;
    int count = 0;
    ASSERT_TRUE(XGetWMProtocols(s.display, XtWindow(s.toplevel), &protocols, &count));
    std::vector<Atom> got(protocols, protocols + count);
    XFree(protocols);
    EXPECT_EQ(got, std::vector<Atom>{XInternAtom(s.display, "WM_DELETE_WINDOW", False)});
}

TEST(Startup, AFailedNewEndsWithTheToolkitsError)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's operator new reports a failure itself and never asks a new handler";
#else
    Start();
    /* More than any address space holds, 32-bit ones included (where half of
     * size_t's range is only 2 GiB): the allocation cannot succeed. */
    volatile std::size_t huge = std::numeric_limits<std::size_t>::max() - 4095;
    EXPECT_EXIT(::operator delete(::operator new(huge)), testing::ExitedWithCode(1),
                "Error: Not enough memory, exiting.");
#endif
}

/* ---- The main loop ---- */

namespace {

/* A timeout wakes an alternate input, which asks for a selection that a
 * shell on a second connection owns (as editres asks another client); the
 * value's arrival, an X event, ends the loop.  Each step needs the loop. */
struct Chain {
    int pipe[2];
    Atom selection;
    std::vector<std::string> steps;
};

Boolean Convert(Widget, Atom *, Atom *target, Atom *type, XtPointer *value, unsigned long *length,
                int *format)
{
    if (*target != XA_STRING)
        return False;
    static char text[] = "abacus";
    char *copy = XtNewString(text);
    *type = XA_STRING;
    *value = copy;
    *length = sizeof text - 1;
    *format = 8;
    return True;
}

void Received(Widget w, XtPointer client, Atom *, Atom *, XtPointer value, unsigned long *length, int *)
{
    auto *chain = static_cast<Chain *>(client);
    chain->steps.push_back("selection " + std::string(static_cast<char *>(value), *length));
    XtFree(static_cast<char *>(value));
    XtAppSetExitFlag(XtWidgetToApplicationContext(w));
}

void InputReady(XtPointer client, int *fd, XtInputId *id)
{
    auto *chain = static_cast<Chain *>(client);
    char byte = 0;
    if (read(*fd, &byte, 1) != 1)
        return;
    chain->steps.push_back(std::string("input ") + byte);
    XtRemoveInput(*id);
    Started &s = Start();
    XtGetSelectionValue(s.abacus, chain->selection, XA_STRING, Received, chain, CurrentTime);
}

void TimedOut(XtPointer client, XtIntervalId *)
{
    auto *chain = static_cast<Chain *>(client);
    chain->steps.push_back("timeout");
    const char byte = 'x';
    if (write(chain->pipe[1], &byte, 1) != 1)
        chain->steps.push_back("write failed");
}

} // namespace

TEST(MainLoop, RunsTimeoutsInputsAndSelectionsUntilTheExitFlag)
{
    Started &s = Start();
    XtAppContext app = XtWidgetToApplicationContext(s.toplevel);
    Chain chain{};
    ASSERT_EQ(pipe(chain.pipe), 0);
    chain.selection = XInternAtom(s.display, "TALLYROD_TEST_SELECTION", False);
    /* A loop that misses a step would wait for ever: the alarm ends the test instead. */
    alarm(30);

    int argc = 0;
    Display *other = XtOpenDisplay(app, nullptr, "owner", "Abacus", nullptr, 0, &argc, nullptr);
    ASSERT_NE(other, nullptr);
    Arg size[2];
    XtSetArg(size[0], XtNwidth, 1);
    XtSetArg(size[1], XtNheight, 1);
    Widget owner = XtAppCreateShell("owner", "Abacus", applicationShellWidgetClass, other, size, 2);
    XtSetMappedWhenManaged(owner, False);
    XtRealizeWidget(owner);
    ASSERT_TRUE(XtOwnSelection(owner, chain.selection, CurrentTime, Convert, nullptr, nullptr));
    XtAppAddTimeOut(app, 10, TimedOut, &chain);
    XtAppAddInput(app, chain.pipe[0], reinterpret_cast<XtPointer>(XtInputReadMask), InputReady, &chain);

    RunMainLoop(s.toplevel);
    alarm(0);
    EXPECT_EQ(chain.steps, (std::vector<std::string>{"timeout", "input x", "selection abacus"}));
    EXPECT_TRUE(XtAppGetExitFlag(app));

    /* With the flag set the loop comes back at once. */
    RunMainLoop(s.toplevel);
    close(chain.pipe[0]);
    close(chain.pipe[1]);
}
