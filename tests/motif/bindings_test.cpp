/*
 * Motif's virtual key bindings in the real tallyrodm, from every source a
 * Motif user sets them by: the sash between the panel and the abacus moved
 * with the keys bound to osfUp and osfDown while the pointer (and so the
 * keyboard focus) is on it.
 */
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include "Program.h"
#include "ServerState.h"
#include "TestNames.h"

namespace {

/* A key pressed and released through XTest with the modifiers' keys held. */
void PressKey(Display *display, const std::vector<KeySym> &held, KeySym key)
{
    for (KeySym modifier : held)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
    for (KeySym modifier : held)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, modifier), False, CurrentTime);
    XSync(display, False);
}

int HeightOf(Display *display, Window window) { return PlaceOf(display, window).height; }

/* A home directory of its own, with a .motifbind when given one; gone after the test. */
struct Home {
    std::filesystem::path path;
    explicit Home(const std::string &motifbind)
    {
        char pattern[] = "/tmp/tallyrod-bindings-XXXXXX";
        path = mkdtemp(pattern);
        if (!motifbind.empty()) {
            FILE *file = fopen((path / ".motifbind").c_str(), "w");
            fputs(motifbind.c_str(), file);
            fclose(file);
        }
    }
    ~Home() { std::filesystem::remove_all(path); }
};

struct Press {
    std::vector<KeySym> held;
    KeySym key;
    int moved; /* the sash's move down, in pixels: what the abacus' height loses */
};

struct Source {
    const char *what;
    std::vector<std::string> args;
    std::string rootBindings; /* _MOTIF_BINDINGS on the root, as xmbind sets it */
    std::string motifbind;    /* ~/.motifbind */
    std::vector<Press> presses;
};

void PrintTo(const Source &source, std::ostream *out) { *out << source.what; }

class TallyrodmBindings : public testing::TestWithParam<Source> {};

} // namespace

TEST_P(TallyrodmBindings, MoveTheSashWithTheBoundKeys)
{
    const Source &source = GetParam();
    /* A Motif program that finds no bindings on the root leaves those it
     * took there for the next: each case starts from its own, and leaves
     * the root as it found it. */
    MotifBindingsKept kept;
    kept.DeleteAll();
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window root = DefaultRootWindow(display);
    const Atom bindings = XInternAtom(display, "_MOTIF_BINDINGS", False);
    if (!source.rootBindings.empty())
        XChangeProperty(display, root, bindings, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(source.rootBindings.data()),
                        static_cast<int>(source.rootBindings.size()));
    XSync(display, False);

    Home home(source.motifbind);
    Program program(TALLYRODM_BINARY, "tallyrodm", source.args, {}, {"HOME=" + home.path.string()});
    ASSERT_NE(program.FindWindow(), 0U) << program.Stderr();
    ASSERT_TRUE(program.WaitForFirstReport(true));
    const MotifPanes panes = FindMotifPanes(program.display(), program.Shell());
    ASSERT_NE(panes.sash.window, 0U);
    ASSERT_NE(panes.abacus, 0U);

    /* The keyboard focus follows the pointer onto the sash. */
    user::MoveTo(display, panes.sash.window, panes.sash.width / 2, panes.sash.height / 2);
    int expected = HeightOf(display, panes.abacus);
    for (const Press &press : source.presses) {
        SCOPED_TRACE("key " + std::string(XKeysymToString(press.key)) +
                     (press.held.empty() ? "" : " with " + std::string(XKeysymToString(press.held[0]))));
        PressKey(display, press.held, press.key);
        expected -= press.moved;
        /* A key that moves nothing shows only with the next that does. */
        if (press.moved != 0) {
            EXPECT_TRUE(WaitUntil([&] { return HeightOf(display, panes.abacus) == expected; }))
                << "the abacus is " << HeightOf(display, panes.abacus) << " high, not " << expected;
        }
    }
    EXPECT_EQ(HeightOf(display, panes.abacus), expected);
    XCloseDisplay(display);
}

/* osfDown moves the sash a pixel down, with Ctrl ten. */
INSTANTIATE_TEST_SUITE_P(
    Sources, TallyrodmBindings,
    testing::Values(
        Source{"Motif's own", {}, "", "", {{{}, XK_Down, 1}, {{}, XK_Down, 1}, {{XK_Control_L}, XK_Down, 10}}},
        /* plus lies on the key of equal, with Shift: the binding is Shift and that key. */
        Source{"defaultVirtualBindings",
               {"-xrm", "*defaultVirtualBindings: osfDown: <Key>plus\\nosfUp: <Key>k"},
               "",
               "",
               {{{}, XK_equal, 0}, {{}, XK_Down, 0}, {{XK_Shift_L}, XK_equal, 1},
                {{XK_Control_L, XK_Shift_L}, XK_equal, 10}}},
        Source{"_MOTIF_BINDINGS, as xmbind sets it",
               {},
               "osfDown: <Key>j\nosfUp: <Key>k",
               "",
               {{{}, XK_Down, 0}, {{}, XK_j, 1}, {{XK_Control_L}, XK_j, 10}}},
        Source{"~/.motifbind", {}, "", "osfDown: <Key>J\nosfUp: <Key>K\n",
               {{{}, XK_j, 0}, {{}, XK_Down, 0}, {{XK_Shift_L}, XK_j, 1}}}),
    [](const testing::TestParamInfo<Source> &info) { return AlphanumericName(info.param.what); });
