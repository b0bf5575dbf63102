/* The real tallyrod, moved by a user's pointer and keys. */
#include <gtest/gtest.h>

#include "Program.h"

namespace {

const std::string kBinary = TALLYROD_BINARY;

class User : public testing::Test {
protected:
    void Start(std::vector<std::string> args = {})
    {
        args.insert(args.begin(), {"-delay", "0"});
        StartWith(args);
    }
    void StartWith(const std::vector<std::string> &args)
    {
        program = std::make_unique<Program>(kBinary, "tallyrod", args);
        ASSERT_NE(program->FindWindow(), 0u);
        /* On a server of its own with no window manager, the abacus is exposed
         * once as it is first shown: its report is the last title change before
         * the test's own. */
        ASSERT_TRUE(program->WaitForTitle("tallyrod =0"));
        program->ForgetTitles();
        display = program->display();
        abacus = FirstChild(display, program->Shell());
    }
    void ClickBead(int deck, int rail, int slot) { user::ClickBead(display, abacus, deck, rail, slot); }
    /* The titles shown until the title reads "tallyrod =value". */
    std::vector<std::string> Until(const std::string &value)
    {
        return program->TitlesUntil("tallyrod =" + value);
    }
    std::unique_ptr<Program> program;
    Display *display = nullptr;
    Window abacus = 0;
};

TEST_F(User, LowerDeckMovesOneBeadOrFive)
{
    Start();
    ClickBead(DECK_BOTTOM, 0, 3);
    EXPECT_EQ(Until("1"), std::vector<std::string>{"tallyrod =1"});
    ClickBead(DECK_BOTTOM, 1, 7);
    EXPECT_EQ(Until("51"), std::vector<std::string>{"tallyrod =51"});
}

TEST_F(User, UpperDeckMoveCarries)
{
    Start();
    ClickBead(DECK_TOP, 0, 4);
    EXPECT_EQ(Until("10"), std::vector<std::string>{"tallyrod =10"});
}

TEST_F(User, PressInAGapNeitherHighlightsNorMoves)
{
    Start({"-bg", "white"});
    ClickBead(DECK_BOTTOM, 3, 3);
    ASSERT_EQ(Until("1000"), std::vector<std::string>{"tallyrod =1000"});
    const auto [x, y] = BeadCentre({}, DECK_BOTTOM, 0, 1);
    user::MoveTo(display, abacus, x, y);
    user::Press(display, 1);
    /* A clear while the button is held moves rail 3 back: once that shows, the
     * program has handled the press. */
    user::Key(display, "c");
    ASSERT_EQ(Until("0"), std::vector<std::string>{"tallyrod =0"});
    EXPECT_EQ(PixelOf(display, abacus, x - 4, y), NamedPixel(display, "white")) << "no highlight in the gap";
    user::Release(display, 1);
    ClickBead(DECK_BOTTOM, 0, 3);
    EXPECT_EQ(Until("1"), std::vector<std::string>{"tallyrod =1"}) << "the gap press reported nothing";
}

TEST_F(User, PressedBeadShowsHighlightedUntilRelease)
{
    Start({"-bead", "blue", "-bd", "green"});
    const auto [x, y] = BeadCentre({}, DECK_BOTTOM, 0, 3);
    user::MoveTo(display, abacus, x, y);
    user::Press(display, 1);
    /* The highlight shows once the program has taken the press. */
    EXPECT_TRUE(WaitUntil([&] { return PixelOf(display, abacus, x, y) == NamedPixel(display, "green"); }));
    user::Release(display, 1);
    EXPECT_EQ(Until("1").back(), "tallyrod =1");
}

struct OutsideCase {
    const char *name;
    std::vector<std::string> args;
    int x, y;
    const char *value;
};

/* Test names show the case's name. */
void PrintTo(const OutsideCase &c, std::ostream *os) { *os << c.name; }

class Outside : public User, public testing::WithParamInterface<OutsideCase> {};

TEST_P(Outside, PressesBeyondTheFrameReachTheNearestSlot)
{
    const OutsideCase &c = GetParam();
    Start(c.args);
    user::Click(display, abacus, c.x, c.y);
    EXPECT_EQ(Until(c.value), std::vector<std::string>{std::string("tallyrod =") + c.value});
}

INSTANTIATE_TEST_SUITE_P(Positions, Outside,
                         testing::Values(OutsideCase{"left", {}, 1, 186, "500000000000"},
                                         OutsideCase{"right", {}, 398, 186, "5"},
                                         OutsideCase{"below", {}, 376, 199, "5"},
                                         OutsideCase{"aboveWithBeadsOnTop", {"-torient"}, 376, 0, "10"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(User, AboveTheFrameAtRestIsTheGap)
{
    Start();
    user::Click(display, abacus, 376, 0);
    /* No time to wait for nothing: the program handles its input in order, so
     * the next move's title comes after whatever the click above did. */
    ClickBead(DECK_BOTTOM, 0, 3);
    EXPECT_EQ(Until("1"), std::vector<std::string>{"tallyrod =1"});
}

TEST_F(User, ReleaseFarAwayMovesThePressedBeadAndTheGrabHoldsThePointer)
{
    Start();
    const auto [x, y] = BeadCentre({}, DECK_BOTTOM, 2, 4);
    user::MoveTo(display, abacus, x, y);
    user::Press(display, 1);
    XTestFakeMotionEvent(display, -1, 1200, 1000, CurrentTime);
    XSync(display, False);
    const auto [px, py] = user::Pointer(display, abacus);
    EXPECT_TRUE(px >= 0 && px < 400 && py >= 0 && py < 200) << px << "," << py;
    user::Release(display, 1);
    EXPECT_EQ(Until("200"), std::vector<std::string>{"tallyrod =200"});
}

TEST_F(User, ClearGoesRailByRailThroughTheIntermediateValues)
{
    StartWith({"-delay", "300"});
    ClickBead(DECK_BOTTOM, 0, 3);
    ClickBead(DECK_TOP, 0, 4);
    ClickBead(DECK_BOTTOM, 2, 4);
    ClickBead(DECK_TOP, 2, 3);
    ASSERT_EQ(Until("711").back(), "tallyrod =711");
    user::Key(display, "c");
    EXPECT_EQ(Until("0"),
              (std::vector<std::string>{"tallyrod =710", "tallyrod =700", "tallyrod =500", "tallyrod =0"}));
}

TEST_F(User, Button3Clears)
{
    Start();
    ClickBead(DECK_BOTTOM, 3, 7);
    ASSERT_EQ(Until("5000").back(), "tallyrod =5000");
    user::Click(display, abacus, 200, 100, 3);
    EXPECT_EQ(Until("0"), std::vector<std::string>{"tallyrod =0"});
}

TEST_F(User, ClearAtRestReportsNothing)
{
    Start();
    user::Key(display, "c");
    /* The next move's title comes after whatever the clear did. */
    ClickBead(DECK_BOTTOM, 0, 3);
    EXPECT_EQ(Until("1"), std::vector<std::string>{"tallyrod =1"});
}

TEST_F(User, ClearWhileTheButtonIsHeldLeavesNoBeadInTheGap)
{
    Start({"-bg", "white"});
    ClickBead(DECK_BOTTOM, 0, 3); /* a bead in slot 1 */
    ASSERT_EQ(Until("1").back(), "tallyrod =1");
    const auto [x, y] = BeadCentre({}, DECK_BOTTOM, 0, 1);
    user::MoveTo(display, abacus, x, y);
    user::Press(display, 1);
    user::Key(display, "c");
    ASSERT_EQ(Until("0").back(), "tallyrod =0");
    user::Release(display, 1);
    /* A move after the release shows that the program has handled it. */
    ClickBead(DECK_BOTTOM, 3, 3);
    ASSERT_EQ(Until("1000"), std::vector<std::string>{"tallyrod =1000"})
        << "the release itself moved nothing";
    EXPECT_EQ(PixelOf(display, abacus, x - 4, y), NamedPixel(display, "white")) << "slot 1 is the gap again";
}

TEST_F(User, InputDuringAMoveWaitsItsTurn)
{
    StartWith({"-delay", "300"});
    ClickBead(DECK_BOTTOM, 0, 3);
    ClickBead(DECK_BOTTOM, 1, 3);
    ClickBead(DECK_BOTTOM, 2, 3);
    EXPECT_EQ(Until("111"), (std::vector<std::string>{"tallyrod =1", "tallyrod =11", "tallyrod =111"}));
}

struct QuitCase {
    const char *name;
    const char *key;
    bool control;
};

/* Test names show the case's name. */
void PrintTo(const QuitCase &c, std::ostream *os) { *os << c.name; }

class Quit : public User, public testing::WithParamInterface<QuitCase> {};

TEST_P(Quit, EndsWithStatus0)
{
    Start();
    user::MoveTo(display, abacus, 200, 100);
    user::Key(display, GetParam().key, GetParam().control);
    EXPECT_EQ(program->Wait(), 0) << program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Keys, Quit, testing::Values(QuitCase{"q", "q", false}, QuitCase{"ctrlC", "C", true}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
