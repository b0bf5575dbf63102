/*
 * The keys of both programs with the keyboard focus on their window, as a
 * window manager that gives the focus on a click leaves it: the focus set on
 * the top-level window, the pointer moved (to the root window, onto the
 * abacus, or in tallyrodm onto its panel), a key typed through XTest.  Over
 * a sash of tallyrodm's paned windows, which takes the focus with the
 * pointer, the arrow keys move the sash as in any Motif program.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Binaries.h"
#include "Program.h"
#include "ServerState.h"

namespace {

enum class Where { Root, Abacus, ValueLabel, Legend, Sash };
/* MovesSash: down by a pixel, with Ctrl by ten (Motif's sash increments). */
enum class Effect { Quits, Clears, MovesSash };

struct FocusCase {
    const char *name;
    bool motif;
    Where pointer;
    const char *key;
    bool control;
    Effect effect;
    const char *accelerators = nullptr; /* the abacus' accelerators, set by the user */
};

void PrintTo(const FocusCase &c, std::ostream *out) { *out << c.name; }

const FocusCase kCases[] = {
    {"tallyrod_q_pointer_on_root", false, Where::Root, "q", false, Effect::Quits},
    {"tallyrod_ctrl_c_pointer_on_root", false, Where::Root, "c", true, Effect::Quits},
    {"tallyrod_c_pointer_on_root", false, Where::Root, "c", false, Effect::Clears},
    {"tallyrod_c_pointer_on_abacus", false, Where::Abacus, "c", false, Effect::Clears},
    {"tallyrodm_q_pointer_on_root", true, Where::Root, "q", false, Effect::Quits},
    {"tallyrodm_q_pointer_on_value_label", true, Where::ValueLabel, "q", false, Effect::Quits},
    {"tallyrodm_ctrl_c_pointer_on_value_label", true, Where::ValueLabel, "c", true, Effect::Quits},
    {"tallyrodm_c_pointer_on_value_label", true, Where::ValueLabel, "c", false, Effect::Clears},
    {"tallyrodm_c_pointer_on_legend", true, Where::Legend, "c", false, Effect::Clears},
    {"tallyrodm_c_pointer_on_abacus", true, Where::Abacus, "c", false, Effect::Clears},
    {"tallyrodm_q_pointer_on_abacus", true, Where::Abacus, "q", false, Effect::Quits},
    {"tallyrodm_q_pointer_on_sash", true, Where::Sash, "q", false, Effect::Quits},
    {"tallyrodm_c_pointer_on_sash", true, Where::Sash, "c", false, Effect::Clears},
    {"tallyrodm_down_pointer_on_sash", true, Where::Sash, "Down", false, Effect::MovesSash},
    {"tallyrodm_ctrl_down_pointer_on_sash", true, Where::Sash, "Down", true, Effect::MovesSash},
    /* The user's own table takes the place of the abacus' keys on the panel. */
    {"tallyrodm_space_pointer_on_value_label_its_accelerators", true, Where::ValueLabel, "space", false,
     Effect::Clears, "#override <Key>space: clear()"},
    {"tallyrodm_q_pointer_on_value_label_its_accelerators", true, Where::ValueLabel, "q", false, Effect::Clears,
     "#override <Key>q: clear()"},
};

std::vector<FocusCase> CasesOfBuiltPrograms()
{
    std::vector<FocusCase> cases;
    for (const FocusCase &c : kCases)
        for (const Binary &binary : Binaries())
            if (binary.motif == c.motif)
                cases.push_back(c);
    return cases;
}

std::string Path(bool motif)
{
    for (const Binary &binary : Binaries())
        if (binary.motif == motif)
            return binary.path;
    return {};
}

class KeysWithTheFocus : public testing::TestWithParam<FocusCase> {};

TEST_P(KeysWithTheFocus, WorkWhereverThePointerIs)
{
    const FocusCase &c = GetParam();
    /* Motif's own key bindings, whatever a program or test before left on the root. */
    MotifBindingsKept bindings;
    bindings.DeleteAll();
    const std::string argv0 = c.motif ? "tallyrodm" : "tallyrod";
    std::vector<std::string> args = {"-delay", "0"};
    if (c.accelerators != nullptr)
        args.insert(args.end(), {"-xrm", std::string("*abacus.accelerators: ") + c.accelerators});
    Program program(Path(c.motif), argv0, args);
    Display *display = program.display();
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0U);
    ASSERT_TRUE(program.WaitForFirstReport(c.motif));
    const Window abacus = program.FindAbacus(c.motif);
    ASSERT_NE(abacus, 0U);
    const MotifPanes panes = c.motif ? FindMotifPanes(display, shell) : MotifPanes{};
    /* A window manager that gives the focus on a click gives it to a window that asks for it. */
    XWMHints *hints = XGetWMHints(display, shell);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE((hints->flags & InputHint) && hints->input);
    XFree(hints);

    /* What shows the value: the title, or the value label's pixels. */
    const std::vector<std::string> zeroInk = c.motif ? Ink(display, panes.valueLabel) : std::vector<std::string>{};
    auto showsZero = [&] {
        return c.motif ? Ink(display, panes.valueLabel) == zeroInk : program.Title() == argv0 + " =0";
    };
    if (c.effect == Effect::Clears) {
        /* A bead moved first, with the pointer over the abacus as a user moves it. */
        const Placed abacusPlace = PlaceOf(display, abacus);
        AbacusShape shape;
        shape.width = abacusPlace.width;
        shape.height = abacusPlace.height;
        const auto [x, y] = BeadCentre(shape, DECK_BOTTOM, 0, 3);
        user::Click(display, abacus, static_cast<int>(x), static_cast<int>(y));
        ASSERT_TRUE(WaitUntil([&] {
            if (c.motif) {
                const std::vector<std::string> ink = Ink(display, panes.valueLabel);
                return !ink.empty() && ink != zeroInk;
            }
            return program.Title() == argv0 + " =1";
        })) << "the move shows";
    }

    switch (c.pointer) {
    case Where::Root:
        XTestFakeMotionEvent(display, -1, DisplayWidth(display, DefaultScreen(display)) - 2,
                             DisplayHeight(display, DefaultScreen(display)) - 2, CurrentTime);
        break;
    case Where::Abacus:
        user::MoveTo(display, abacus, 2, 2);
        break;
    case Where::ValueLabel:
        user::MoveTo(display, panes.valueLabel, 2, 2);
        break;
    case Where::Legend:
        user::MoveTo(display, panes.legend.at(0), 2, 2);
        break;
    case Where::Sash:
        ASSERT_NE(panes.sash.window, 0U);
        user::MoveTo(display, panes.sash.window, panes.sash.width / 2, panes.sash.height / 2);
        break;
    }
    XSetInputFocus(display, shell, RevertToPointerRoot, CurrentTime);
    XSync(display, False);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    ASSERT_EQ(focus, shell);
    const Placed place = PlaceOf(display, abacus);
    const auto [px, py] = user::Pointer(display, abacus);
    EXPECT_EQ(px >= 0 && px < place.width && py >= 0 && py < place.height, c.pointer == Where::Abacus)
        << "the pointer is over the abacus only where the case puts it";

    user::Key(display, c.key, c.control);
    if (c.effect == Effect::Quits) {
        EXPECT_EQ(program.Wait(), 0) << program.Stderr();
    } else if (c.effect == Effect::MovesSash) {
        /* The sash moves down: the abacus below it loses the height. */
        const int expected = place.height - (c.control ? 10 : 1);
        EXPECT_TRUE(WaitUntil([&] { return PlaceOf(display, abacus).height == expected; }))
            << "the abacus is " << PlaceOf(display, abacus).height << " high, not " << expected;
        EXPECT_EQ(PlaceOf(display, panes.panel2).height, panes.panel2Place.height + (c.control ? 10 : 1))
            << "the panel above it gains it";
        EXPECT_FALSE(program.Wait(0).has_value()) << "still running";
    } else {
        EXPECT_TRUE(WaitUntil(showsZero)) << "the value shows 0 again";
        EXPECT_FALSE(program.Wait(0).has_value()) << "still running";
    }
    EXPECT_EQ(program.Stderr(), "");
}

/* A host that must not end on q or Ctrl+C takes them off with the line its
 * manual page gives; the other keys still work. */
TEST(OverriddenKeys, LeaveTheProgramRunningAndTheOtherKeysWorking)
{
    Program program(Path(false), "tallyrod",
                    {"-delay", "0", "-xrm", "*abacus.translations: #override \\n<KeyPress>q: \\nCtrl<KeyPress>C:"});
    Display *display = program.display();
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0U);
    ASSERT_TRUE(program.WaitForTitle("tallyrod =0"));
    const Window abacus = program.FindAbacus(false);
    const auto [x, y] = BeadCentre({}, DECK_BOTTOM, 0, 3);
    user::Click(display, abacus, static_cast<int>(x), static_cast<int>(y));
    ASSERT_TRUE(program.WaitForTitle("tallyrod =1"));
    XSetInputFocus(display, shell, RevertToPointerRoot, CurrentTime);
    user::Key(display, "q");
    user::Key(display, "c", true);
    user::Key(display, "c");
    EXPECT_TRUE(program.WaitForTitle("tallyrod =0")) << "c, typed after them, clears";
    EXPECT_FALSE(program.Wait(0).has_value()) << "still running";
    EXPECT_EQ(program.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Focus, KeysWithTheFocus, testing::ValuesIn(CasesOfBuiltPrograms()),
                         [](const testing::TestParamInfo<FocusCase> &info) { return info.param.name; });

} // namespace
