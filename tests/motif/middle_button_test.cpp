/*
 * Button 2 on tallyrodm's panel, held and moved as a user (or a remote
 * desktop, through XTest) drags with it: nothing on the panel is there to be
 * dragged, so the program must neither take the server for itself nor spin.
 * While the button is down another client's round trip comes back, and the
 * program sleeps; once the button is up the abacus still takes a click.
 */
#include <poll.h>
#include <signal.h>
#include <sys/types.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include "Program.h"
#include "TestNames.h"

namespace {

/*
 * Whether a connection of its own gets the answer to a request within the
 * time given.  The wait is on the connection's socket, so that a server
 * that serves one client alone (a grab) shows as a time-out rather than a
 * test that hangs.
 */
bool RoundTripWithin(xcb_connection_t *connection, double seconds)
{
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
    xcb_flush(connection);
    /* The connection asks for no events: what comes is the answer. */
    pollfd socket = {xcb_get_file_descriptor(connection), POLLIN, 0};
    if (poll(&socket, 1, static_cast<int>(seconds * 1000)) != 1)
        return false;
    free(xcb_get_input_focus_reply(connection, cookie, nullptr));
    return xcb_connection_has_error(connection) == 0;
}

/* The state letter of a process in /proc/PID/stat: 'S' while it waits, 'R' while it runs. */
char ProcessState(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t close = line.rfind(')'); /* the command name may hold blanks */
    return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

/* Waits until a process has been seen waiting on `runs` looks in a row: one
 * that spins is seen running nearly every time it is looked at. */
bool Sleeps(pid_t pid, int runs = 20)
{
    int asleep = 0;
    return WaitUntil([&] {
        asleep = ProcessState(pid) == 'S' ? asleep + 1 : 0;
        return asleep >= runs;
    });
}

/* Button 2 held through XTest until this goes.  Neither the press nor the
 * release waits for the server, which another client's grab may keep from
 * answering. */
class MiddleButtonHeld {
public:
    explicit MiddleButtonHeld(Display *display) : display_(display)
    {
        XTestFakeButtonEvent(display_, 2, True, CurrentTime);
        XFlush(display_);
    }
    ~MiddleButtonHeld()
    {
        XTestFakeButtonEvent(display_, 2, False, CurrentTime);
        XFlush(display_);
    }
    MiddleButtonHeld(const MiddleButtonHeld &) = delete;
    MiddleButtonHeld &operator=(const MiddleButtonHeld &) = delete;

private:
    Display *display_;
};

/* A part of the panel, where the pointer goes on it. */
enum class Part { legend, valueLabel, rowcol, panel2, panel, sash };
struct Target {
    const char *name;
    Part part;
    int legend = 0; /* the legend's window, counted from the left */
};
void PrintTo(const Target &t, std::ostream *os) { *os << t.name; }

/* The window, and the part of it the pointer goes to the middle of. */
Placed Find(Display *display, const MotifPanes &w, const Target &t)
{
    /* The managers are aimed at their top-left corner, where none of their children lies. */
    const auto corner = [](Window window) { return Placed{window, 0, 0, 2, 2}; };
    switch (t.part) {
    case Part::legend:
        return PlaceOf(display, w.legend.at(static_cast<std::size_t>(t.legend)));
    case Part::valueLabel:
        return PlaceOf(display, w.valueLabel);
    case Part::rowcol:
        return corner(w.rowcol);
    case Part::panel2:
        return corner(w.panel2);
    case Part::panel:
        return corner(w.panel);
    case Part::sash: /* it moves with button 2 as with button 1: no drag either */
        return w.sash;
    }
    return {};
}

const Target kTargets[] = {
    {"legend move text", Part::legend, 0},
    {"legend left mouse", Part::legend, 1},
    {"legend clear text", Part::legend, 2},
    {"legend right mouse", Part::legend, 3},
    {"value label", Part::valueLabel},
    {"legend row", Part::rowcol},
    {"inner paned window", Part::panel2},
    {"outer paned window", Part::panel},
    {"sash", Part::sash},
};

class MiddleButtonOnThePanel : public testing::TestWithParam<Target> {};

TEST_P(MiddleButtonOnThePanel, DragsNothingAndLeavesTheServerToEveryone)
{
    Program program(TALLYRODM_BINARY, "tallyrodm", {"-delay", "0"});
    Display *display = program.display();
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0U);
    ASSERT_TRUE(program.WaitForFirstReport(true));
    const MotifPanes w = FindMotifPanes(display, shell);
    ASSERT_EQ(w.legend.size(), 4U);
    const Placed target = Find(display, w, GetParam());
    ASSERT_NE(target.window, 0U);

    /* Another client, connected before the press: a grab would leave it unanswered. */
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t *)> connection(
        xcb_connect(nullptr, nullptr), xcb_disconnect);
    xcb_connection_t *other = connection.get();
    ASSERT_EQ(xcb_connection_has_error(other), 0);

    bool served = false;
    {
        user::MoveTo(display, target.window, target.width / 2, target.height / 2);
        int rx = 0, ry = 0;
        Window child;
        XTranslateCoordinates(display, target.window, DefaultRootWindow(display), target.width / 2,
                              target.height / 2, &rx, &ry, &child);
        const MiddleButtonHeld held(display);
        /* Well past Motif's drag threshold. */
        for (int step = 1; step <= 8; step++)
            XTestFakeMotionEvent(display, -1, rx + 4 * step, ry + 3 * step, CurrentTime);
        /* Once the server has taken the input, the program has its events;
         * once it sleeps again it has handled them; and then another client
         * must still be answered. */
        const bool taken = RoundTripWithin(XGetXCBConnection(display), 10);
        EXPECT_TRUE(taken) << "the server did not take the input";
        const bool asleep = taken && Sleeps(program.pid());
        EXPECT_TRUE(asleep) << "the program did not go to sleep with button 2 held";
        const bool answered = taken && RoundTripWithin(other, 5);
        EXPECT_TRUE(answered) << "another client was not answered with button 2 held";
        served = taken && asleep && answered;
        if (!served) /* a grab ends only with its client, and the button's release waits behind it */
            kill(program.pid(), SIGKILL);
    }
    if (!served)
        return;

    /* The button is up: the abacus takes a click again, and the label follows.
     * The release ends a move of the sash, after which the panes are laid out
     * again: the abacus is aimed at where it lies once the program has handled
     * the release and sleeps again. */
    XSync(display, False);
    ASSERT_TRUE(Sleeps(program.pid())) << "the program did not go to sleep after the release";
    const std::vector<std::string> before = Ink(display, w.valueLabel);
    const Placed abacus = PlaceOf(display, w.abacus);
    AbacusShape shape;
    shape.width = abacus.width;
    shape.height = abacus.height;
    const auto [x, y] = BeadCentre(shape, DECK_BOTTOM, 0, 3);
    user::Click(display, w.abacus, static_cast<int>(x), static_cast<int>(y));
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<std::string> shown = Ink(display, w.valueLabel);
        return !shown.empty() && shown != before;
    })) << "the value label did not follow a click after the button came up";
    EXPECT_TRUE(Sleeps(program.pid())) << "the program did not go back to sleep";
}

INSTANTIATE_TEST_SUITE_P(Tallyrodm, MiddleButtonOnThePanel, testing::ValuesIn(kTargets),
                         [](const testing::TestParamInfo<Target> &info) {
                             return AlphanumericName(info.param.name);
                         });

} // namespace
