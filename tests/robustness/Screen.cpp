/*
 * Helps tests find the program's windows, read their pixels and send them input, for the plain and
 * the Motif program alike. A test usually gets the drawing window from FindAbacus, which first
 * waits for the shell and then looks inside it, and passes that window on to the input helpers.
 * Window searches give 0 when nothing is found. WaitUntil is the polling loop for conditions that
 * another process brings about.
 */
#include "Screen.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

std::vector<Binary> Binaries()
{
    // The last member tells the Motif program, whose window tree differs, from the plain one.
    std::vector<Binary> all = {{"tallyrod", TALLYROD_BINARY, false}};
#ifdef TALLYRODM_BINARY
    all.push_back({"tallyrodm", TALLYRODM_BINARY, true});
#endif
    return all;
}

std::string BinaryName(const testing::TestParamInfo<Binary> &info) { return info.param.name; }

namespace {

/* The viewable window of class "Abacus" in the tree under a window. */
Window ViewableAbacusShell(Display *display, Window window)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    // Depth first, stopping at the first match. The search has to descend because a window manager
    // may have put the shell inside a frame window of its own.
    for (unsigned i = 0; i < count && found == 0; i++) {
        XClassHint hint{};
        if (XGetClassHint(display, children[i], &hint)) {
            XWindowAttributes a;
            if (hint.res_class != nullptr && std::string(hint.res_class) == "Abacus" &&
                XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
                found = children[i];
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (found == 0)
            found = ViewableAbacusShell(display, children[i]);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

Window FindShell(Program &program, bool motif, double seconds)
{
    if (!motif)
        return program.FindWindow(seconds);
    Display *display = program.display();
    Window shell = 0;
    // The lambda stores each result in shell, which therefore stays 0 if the time runs out.
    WaitUntil([&] { return (shell = ViewableAbacusShell(display, DefaultRootWindow(display))) != 0; }, seconds);
    return shell;
}

Window AbacusWindow(Display *display, Window shell, bool motif)
{
    const Window top = FirstChild(display, shell);
    if (!motif || top == 0)
        return top;
    /* Under the outer paned window: the value panel above, the abacus below, and small sashes. */
    XWindowAttributes panel;
    XGetWindowAttributes(display, top, &panel);
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window abacus = 0;
    // A child must have y of at least 0 to be taken, and the one furthest down wins.
    int lowest = -1;
    if (XQueryTree(display, top, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; i++) {
            XWindowAttributes a;
            // The width test passes over the sashes: in a panel 400 wide, a child needs at least
            // 200.
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                2 * a.width >= panel.width && a.y > lowest) {
                lowest = a.y;
                abacus = children[i];
            }
        }
        XFree(children);
    }
    return abacus;
}

std::pair<int, int> DefaultBead(bool upper, int rail, int slot)
{
    // Origin, gap, pitch and half a bead of the default layout, with rails counted from the right
    // and slots from 1. Upper rail 0, slot 3 gives x = 4 + 8 + 352 + 12 = 376 and y = 3 + 2 + 34 +
    // 7 = 46.
    return {4 + 8 + (11 - rail) * 32 + 12, (upper ? 3 : 3 + 72) + 2 + (slot - 1) * 17 + 7};
}

Window FindAbacus(Program &program, bool motif, double seconds)
{
    const Window shell = FindShell(program, motif, seconds);
    return shell != 0 ? AbacusWindow(program.display(), shell, motif) : 0;
}

bool WaitUntil(const std::function<bool()> &done, double seconds)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    while (!done()) {
        // The condition is asked once more after the deadline, in case it came true during the
        // last sleep.
        if (std::chrono::steady_clock::now() > deadline)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

Snapshot::Snapshot(Display *display, Window window, int x, int y, int width, int height)
{
    // Makes the server finish this connection's earlier requests before the image is read.
    XSync(display, False);
    image_ = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                       AllPlanes, ZPixmap);
}

Snapshot::~Snapshot()
{
    // XGetImage gives null on failure, and XDestroyImage must not get that.
    if (image_ != nullptr)
        XDestroyImage(image_);
}

AsanOptions::AsanOptions(const std::string &added)
{
    const char *options = getenv("ASAN_OPTIONS");
    had_ = options != nullptr;
    // A copy is needed, because setenv may invalidate what getenv returned.
    saved_ = had_ ? options : "";
    // The addition goes last, so it wins over an earlier setting of the same option. Programs
    // started while this object lives inherit it.
    setenv("ASAN_OPTIONS", (saved_ + ":" + added).c_str(), 1);
}

AsanOptions::~AsanOptions()
{
    // A variable that was unset is removed again, not left empty.
    if (had_)
        setenv("ASAN_OPTIONS", saved_.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}

bool HasSanitizerReport(const std::string &err)
{
    /* (A sanitizer's warning that it refused an allocation is no report.) */
    for (const char *mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        if (err.find(mark) != std::string::npos)
            return true;
    return false;
}

void TypeQuit(Display *display, Window abacus)
{
    // The pointer goes into the window first, since keys may go to whatever window lies under it.
    user::MoveTo(display, abacus, 200, 100);
    user::Key(display, "q");
}

namespace {

XEvent ButtonEvent(Display *display, Window window, int type, int x, int y, unsigned button)
{
    XEvent event{};
    XButtonEvent &b = event.xbutton;
    b.type = type;
    b.display = display;
    b.window = window;
    b.root = DefaultRootWindow(display);
    b.time = CurrentTime;
    b.x = x;
    b.y = y;
    b.button = button;
    // The state describes the buttons held before the event: none for a press, the button itself
    // for a release. Button 3 gives Button1Mask << 2, which is Button3Mask.
    b.state = type == ButtonRelease ? Button1Mask << (button - 1) : 0;
    b.same_screen = True;
    return event;
}

} // namespace

void SendClick(Display *display, Window window, int x, int y, unsigned button)
{
    XEvent press = ButtonEvent(display, window, ButtonPress, x, y, button);
    XEvent release = ButtonEvent(display, window, ButtonRelease, x, y, button);
    XSendEvent(display, window, False, ButtonPressMask, &press);
    XSendEvent(display, window, False, ButtonReleaseMask, &release);
    // This sends the requests but doesn't wait for the program to handle them.
    XFlush(display);
}

void SendKey(Display *display, Window window, const char *keysym)
{
    XEvent event{};
    XKeyEvent &k = event.xkey;
    k.display = display;
    k.window = window;
    k.root = DefaultRootWindow(display);
    k.time = CurrentTime;
    // A keycode carries no modifiers and the state stays 0, so "Q" arrives as a plain q.
    k.keycode = XKeysymToKeycode(display, XStringToKeysym(keysym));
    k.same_screen = True;
    k.type = KeyPress;
    XSendEvent(display, window, False, KeyPressMask, &event);
    // XSendEvent has already copied the press into its request, so the same event can be reused
    // for the release.
    k.type = KeyRelease;
    XSendEvent(display, window, False, KeyReleaseMask, &event);
    XFlush(display);
}
