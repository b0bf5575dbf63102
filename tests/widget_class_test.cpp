/* The widget's resources, their repair, its state after creation, and set_values. */
#include <climits>

#include <gtest/gtest.h>

#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include "AbacusInt.h"
#include "Limits.h"
#include "RequestRecorder.h"
#include "XTestEnv.h"

using namespace tallyrod;

namespace {

struct Settings {
    int bars, base, spaces, topNumber, bottomNumber, topFactor, bottomFactor, delay;
};

// Asks through the toolkit's resource list, not the widget's record, so it sees what a program
// would get.
Settings ReadBack(Widget w)
{
    Settings s{};
    XtVaGetValues(w, XtNbars, &s.bars, XtNbase, &s.base, XtNspaces, &s.spaces, XtNtopNumber, &s.topNumber,
                  XtNbottomNumber, &s.bottomNumber, XtNtopFactor, &s.topFactor, XtNbottomFactor,
                  &s.bottomFactor, XtNdelay, &s.delay, nullptr);
    return s;
}

// One creation of the widget: the lines it is given, the exact warnings in the order they come,
// and all its integer settings afterwards. An empty warnings list means that none may come.
struct ValidationCase {
    const char *name;
    std::vector<std::string> resources;
    std::vector<std::string> warnings;
    Settings expected;
};

/* Test names show the case's name. */
void PrintTo(const ValidationCase &c, std::ostream *os) { *os << c.name; }

constexpr Settings kDefaults = {12, 10, 2, 2, 5, 5, 1, 100};

// Works on a copy, so kDefaults stays as it is and calls can be nested to change two fields, as
// the top10Factor10 case does.
Settings With(Settings s, int Settings::*field, int value)
{
    s.*field = value;
    return s;
}

// Each bad setting is repaired on its own: base 5 with topNumber 7 gives base 10 and keeps the 7.
// The repair is the default, except for a negative delay, which loses its sign: -250 becomes 250,
// and the most negative int, which has no positive counterpart, becomes INT_MAX. The last case
// gives its lines in the reverse of the order in which the warnings are expected, so that order is
// the widget's and not the lines'.
const std::vector<ValidationCase> &ValidationCases()
{
    static const std::vector<ValidationCase> cases = {
        {"defaults", {}, {}, kDefaults},
        {"base16", {"*abacus.base: 16"}, {"Base in this version must be 10"}, kDefaults},
        {"base5Top7",
         {"*abacus.base: 5", "*abacus.topNumber: 7"},
         {"Base in this version must be 10"},
         With(kDefaults, &Settings::topNumber, 7)},
        {"top0", {"*abacus.topNumber: 0"}, {"Number of Top Beads out of bounds, use 1..10"}, kDefaults},
        {"top10Factor10",
         {"*abacus.topNumber: 10", "*abacus.topFactor: 10"},
         {},
         With(With(kDefaults, &Settings::topNumber, 10), &Settings::topFactor, 10)},
        {"top11", {"*abacus.topNumber: 11"}, {"Number of Top Beads out of bounds, use 1..10"}, kDefaults},
        {"bottom11",
         {"*abacus.bottomNumber: 11"},
         {"Number of Bottom Beads out of bounds, use 1..10"},
         kDefaults},
        {"bars0", {"*abacus.bars: 0"}, {"Number of Bars out of bounds, use 1..MAXINT"}, kDefaults},
        {"barsNegative", {"*abacus.bars: -5"}, {"Number of Bars out of bounds, use 1..MAXINT"}, kDefaults},
        {"bars1", {"*abacus.bars: 1"}, {}, With(kDefaults, &Settings::bars, 1)},
        {"barsBeyondCounter", {"*abacus.bars: 2147483647"}, {limits::kHere.barsTooLarge}, kDefaults},
        {"barsJustBeyondCounter",
         {"*abacus.bars: " + std::to_string(limits::kHere.maxBars + 1)},
         {limits::kHere.barsTooLarge},
         kDefaults},
        {"spaces0", {"*abacus.spaces: 0"}, {"Number of Spaces out of bounds, use 1..MAXINT"}, kDefaults},
        {"spacesBeyondLayout", {"*abacus.spaces: 2000000000"}, {limits::kHere.spacesTooLarge}, kDefaults},
        {"topFactor11",
         {"*abacus.topFactor: 11"},
         {"Factor of Top Beads out of bounds, use 1..10"},
         kDefaults},
        {"bottomFactor0",
         {"*abacus.bottomFactor: 0"},
         {"Factor of Bottom Beads out of bounds, use 1..10"},
         kDefaults},
        {"delayNegative",
         {"*abacus.delay: -250"},
         {"Delay out of bounds, use 0..MAXINT"},
         With(kDefaults, &Settings::delay, 250)},
        {"delay0", {"*abacus.delay: 0"}, {}, With(kDefaults, &Settings::delay, 0)},
        {"delayMostNegative",
         {"*abacus.delay: -2147483648"},
         {"Delay out of bounds, use 0..MAXINT"},
         With(kDefaults, &Settings::delay, INT_MAX)},
        {"allBadInOrder",
         {"*abacus.delay: -1", "*abacus.bottomFactor: 11", "*abacus.topFactor: 0", "*abacus.spaces: 0",
          "*abacus.bottomNumber: 0", "*abacus.topNumber: 12", "*abacus.bars: 0", "*abacus.base: 2"},
         {"Base in this version must be 10", "Number of Bars out of bounds, use 1..MAXINT",
          "Number of Top Beads out of bounds, use 1..10", "Number of Bottom Beads out of bounds, use 1..10",
          "Number of Spaces out of bounds, use 1..MAXINT", "Factor of Top Beads out of bounds, use 1..10",
          "Factor of Bottom Beads out of bounds, use 1..10", "Delay out of bounds, use 0..MAXINT"},
         With(kDefaults, &Settings::delay, 1)},
    };
    return cases;
}

// With its prefix this suite is named Resources/Validation, so the plain Validation tests below
// form a suite of their own and do not use this fixture.
class Validation : public testing::TestWithParam<ValidationCase> {};

TEST_P(Validation, WarnsInOrderAndRepairs)
{
    const ValidationCase &c = GetParam();
    WarningLog::Clear();
    AbacusHost host(c.resources, 400, 200, false);
    EXPECT_EQ(WarningLog::Messages(), c.warnings);
    const Settings s = ReadBack(host.widget());
    EXPECT_EQ(s.bars, c.expected.bars);
    EXPECT_EQ(s.base, c.expected.base);
    EXPECT_EQ(s.spaces, c.expected.spaces);
    EXPECT_EQ(s.topNumber, c.expected.topNumber);
    EXPECT_EQ(s.bottomNumber, c.expected.bottomNumber);
    EXPECT_EQ(s.topFactor, c.expected.topFactor);
    EXPECT_EQ(s.bottomFactor, c.expected.bottomFactor);
    EXPECT_EQ(s.delay, c.expected.delay);
}

// The names become part of the test names, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Resources, Validation, testing::ValuesIn(ValidationCases()),
                         [](const auto &info) { return std::string(info.param.name); });

// The toolkit's string conversion fails before the widget sees a value, so the warning is in
// Named, the widget finds its default of 12 in range, and Messages stays empty.
TEST(Validation, NonNumericValueGetsTheToolkitWarningAndTheDefault)
{
    WarningLog::Clear();
    AbacusHost host({"*abacus.bars: abc"}, 400, 200, false);
    EXPECT_EQ(WarningLog::Named(), std::vector<std::string>{"conversionError abc Int"});
    EXPECT_TRUE(WarningLog::Messages().empty());
    EXPECT_EQ(host.part().bars, 12);
}

TEST(Validation, SetValuesRepairsWithTheSameWarnings)
{
    AbacusHost host({}, 400, 200, false);
    // Cleared after the host is made, so that only warnings from set_values count.
    WarningLog::Clear();
    XtVaSetValues(host.widget(), XtNtopFactor, 0, XtNdelay, -7, nullptr);
    EXPECT_EQ(WarningLog::Messages(),
              (std::vector<std::string>{"Factor of Top Beads out of bounds, use 1..10",
                                        "Delay out of bounds, use 0..MAXINT"}));
    EXPECT_EQ(ReadBack(host.widget()).topFactor, 5);
    EXPECT_EQ(ReadBack(host.widget()).delay, 7);
}

TEST(Creation, NewWidgetIsAtRestWithAZeroCounter)
{
    AbacusHost host({}, 400, 200, false);
    const AbacusPart &a = host.part();
    Dimension width, height;
    XtVaGetValues(host.widget(), XtNwidth, &width, XtNheight, &height, nullptr);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 200);
    // A deck has a slot for each bead and each space: 2 + 2 above, 5 + 2 below.
    EXPECT_EQ(a.decks[DECK_TOP].slots, 4);
    EXPECT_EQ(a.decks[DECK_BOTTOM].slots, 7);
    EXPECT_EQ(a.pressDeck, -1);
    // 12 rails give 15, and the text is one character shorter. Other tests here expect 4 for 1
    // rail and 6 for 3, which is bars + 3 each time.
    EXPECT_EQ(a.digitCount, 15);
    EXPECT_EQ(host.Digits(), std::string(14, '0'));
    for (int rail = 0; rail < a.bars; rail++) {
        EXPECT_EQ(a.decks[DECK_TOP].counted[rail], 0);
        EXPECT_EQ(a.decks[DECK_BOTTOM].counted[rail], 0);
    }
    EXPECT_TRUE(CounterIsZero(host.abacus()));
    EXPECT_TRUE(host.reports.empty()) << "nothing is reported before the first exposure";
}

TEST(Creation, OrientTrueRestsWithEveryBeadInTheUpperGroup)
{
    AbacusHost host({"*abacus.topOrient: True", "*abacus.topNumber: 3", "*abacus.bars: 1"}, 400, 200, false);
    // counted tells how many beads stand in the upper group, not what they are worth: with
    // topOrient all 3 top beads rest there, and the counter is still zero.
    EXPECT_EQ(host.part().decks[DECK_TOP].counted[0], 3);
    EXPECT_EQ(host.part().decks[DECK_BOTTOM].counted[0], 0);
    EXPECT_EQ(host.part().digitCount, 4);
    EXPECT_EQ(host.Digits(), "000");
}

/* A move on rail 0 that set_values must either keep or reset. */
void MoveOneBead(AbacusHost &host)
{
    // At rest the 5 beads fill slots 3 to 7 and the 2 spaces are slots 1 and 2, so the bead in
    // slot 3 can move alone, and it ends in slot 1.
    const auto [x, y] = CellCentre(host.part(), DECK_BOTTOM, 0, 3);
    host.Click(x, y);
    // A failure here returns from this helper only; the calling test goes on.
    ASSERT_EQ(host.part().decks[DECK_BOTTOM].counted[0], 1);
}

// Starts each test with the first exposure already painted and reported, so that what the test
// records or counts comes from its own steps.
class SetValues : public testing::Test {
protected:
    SetValues() : host({"*abacus.delay: 0"}) { host.WaitForFirstReport(); }
    AbacusHost host;
};

TEST_F(SetValues, DelayAloneChangesNothingElse)
{
    MoveOneBead(host);
    host.Flush();
    host.reports.clear();
    recorder::Start();
    XtVaSetValues(host.widget(), XtNdelay, 5, nullptr);
    host.Flush();
    EXPECT_TRUE(recorder::Stop(host.part()).empty());
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(host.part().decks[DECK_BOTTOM].counted[0], 1);
    EXPECT_EQ(host.part().delay, 5);
}

// A colour change repaints within XtVaSetValues itself, so the recording can stop before any event
// is handled. The repaint takes two passes, an erasing one and a drawing one, hence the report "1"
// twice.
TEST_F(SetValues, BeadColorRenewsThreeGCsAndRepaintsInPlace)
{
    MoveOneBead(host);
    host.Flush();
    host.reports.clear();
    const Pixel frame = host.Foreground(host.part().frameGC);
    recorder::Start();
    XtVaSetValues(host.widget(), XtNbeadColor, host.Color("magenta"), nullptr);
    const std::vector<std::string> requests = recorder::Stop(host.part());
    const AbacusPart &after = host.part();
    EXPECT_EQ(host.Foreground(after.beadGC), host.Color("magenta"));
    EXPECT_EQ(host.Foreground(after.borderGC), host.Color("blue"));
    EXPECT_EQ(host.Foreground(after.eraseGC), host.Color("white"));
    EXPECT_EQ(host.Foreground(after.frameGC), frame);
    EXPECT_EQ(host.reports, (std::vector<std::string>{"1", "1"})) << "each painting pass reports";
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front(), "XFillRectangle erase 4 3 391 1") << "the erasing pass comes first";
    EXPECT_EQ(requests.back().rfind("XFillRectangle bead", 0), 0u) << requests.back();
    host.Flush();
    EXPECT_EQ(host.reports.size(), 2u) << "no redisplay follows a repaint in place";
    EXPECT_EQ(after.decks[DECK_BOTTOM].counted[0], 1);
    /* The new colour is on the screen. */
    const auto [x, y] = CellCentre(after, DECK_BOTTOM, 0, 1);
    // With 12 rails a rail is (400 - 8) / 12 = 32 columns wide, so 4 columns left of the centre is
    // still inside the cell.
    EXPECT_EQ(host.PixelAt(x - 4, y), host.Color("magenta"));
}

TEST_F(SetValues, ForegroundRecoloursTheFrame)
{
    XtVaSetValues(host.widget(), XtNforeground, host.Color("blue"), nullptr);
    host.Flush();
    EXPECT_EQ(host.PixelAt(4, 3), host.Color("blue")) << "the frame's top-left pixel";
}

TEST_F(SetValues, BackgroundIsWhatAMoveLeavesBehind)
{
    XtVaSetValues(host.widget(), XtNbackground, host.Color("yellow"), nullptr);
    host.Flush();
    // Were the eraser still white, the moving bead would leave white cells on a yellow window.
    EXPECT_EQ(host.Foreground(host.part().eraseGC), host.Color("yellow"));
    MoveOneBead(host);
    host.Flush();
    /* The cell the bead left, and the gap it crossed, show the new background. */
    for (int slot : {2, 3}) {
        const auto [x, y] = CellCentre(host.part(), DECK_BOTTOM, 0, slot);
        EXPECT_EQ(host.PixelAt(x - 4, y), host.Color("yellow")) << "slot " << slot;
    }
    const auto [x, y] = CellCentre(host.part(), DECK_BOTTOM, 0, 1);
    EXPECT_NE(host.PixelAt(x - 4, y), host.Color("yellow")) << "the bead arrived";
}

TEST_F(SetValues, BeadGroupResetsBeadsAndLaysOutAnew)
{
    MoveOneBead(host);
    // A press without a release leaves a bead held on rail 1, so the test also covers set_values
    // dropping a press in progress.
    host.Action("select", CellCentre(host.part(), DECK_BOTTOM, 1, 3).first,
                CellCentre(host.part(), DECK_BOTTOM, 1, 3).second);
    ASSERT_EQ(host.part().pressDeck, DECK_BOTTOM);
    host.Flush();
    host.reports.clear();
    XtVaSetValues(host.widget(), XtNspaces, 4, nullptr);
    EXPECT_TRUE(host.reports.empty()) << "set_values itself reports nothing";
    const AbacusPart &a = host.part();
    EXPECT_EQ(a.pressDeck, -1);
    EXPECT_EQ(a.decks[DECK_BOTTOM].counted[0], 0);
    EXPECT_EQ(host.Digits(), std::string(14, '0'));
    EXPECT_EQ(a.decks[DECK_BOTTOM].slots, 9);
    /* 6 and 9 slots in 200 rows: (200 - 6) / 15 rows a slot */
    EXPECT_EQ(a.priv->layout.pitchY, 12) << "the layout follows the new slot counts at once";
    // The toolkit answers set_values' wish for a redisplay by clearing the window with exposures,
    // so the report comes only once events are handled.
    host.WaitForFirstReport();
    EXPECT_EQ(host.reports, std::vector<std::string>{"0"}) << "the redisplay reports the zero counter";
}

TEST_F(SetValues, BeadGroupWithARefusedSizeIsLaidOutForTheSizeKept)
{
    /* The shell does not let its child resize it, so the width asked for is
     * refused and the widget stays 400 wide: the new layout must be for 400. */
    XtVaSetValues(host.widget(), XtNwidth, 900, XtNbars, 5, nullptr);
    // Had the refused 900 been used, the pitch would be (900 - 8) / 5 = 178, as in the granted
    // case further down.
    ASSERT_EQ(host.abacus()->core.width, 400);
    const AbacusPart &a = host.part();
    /* 5 rails in 400 columns: (400 - 8) / 5 columns a rail */
    EXPECT_EQ(a.priv->layout.pitchX, 78);
    EXPECT_EQ(a.priv->layout.frameWidth, 400);
    EXPECT_EQ(a.priv->layout.originX, 1);
}

TEST_F(SetValues, ColourWithARefusedSizeRepaintsInPlace)
{
    /* The repaint in place is drawn with the layout on screen, not with the
     * one the refused width would give: it leaves the picture a fresh
     * exposure draws. */
    XtVaSetValues(host.widget(), XtNwidth, 200, XtNbeadColor, host.Color("magenta"), nullptr);
    ASSERT_EQ(host.abacus()->core.width, 400);
    host.Flush();
    const std::vector<unsigned long> inPlace = host.Pixels();
    // Emptied so that the wait below ends with the new exposure's report and not with one from the
    // repaint in place.
    host.reports.clear();
    // A width and height of 0 reach to the window's edges, and True asks for exposures, so the
    // widget paints the whole window afresh.
    XClearArea(host.display(), XtWindow(host.widget()), 0, 0, 0, 0, True);
    host.WaitForFirstReport();
    EXPECT_TRUE(inPlace == host.Pixels());
    EXPECT_EQ(host.PixelAt(CellCentre(host.part(), DECK_BOTTOM, 0, 3).first,
                           CellCentre(host.part(), DECK_BOTTOM, 0, 3).second),
              host.Color("magenta"));
}

TEST(SetValuesOversized, ForegroundWithARefusedSizeRepaintsTheWholeFrame)
{
    /* 9000 rails make a frame wider than the protocol carries, so its edges
     * go out cut to the window: to the window as it is, not as the refused
     * width would have made it. */
    AbacusHost host({"*abacus.bars: 9000", "*abacus.delay: 0"});
    host.WaitForFirstReport();
    XtVaSetValues(host.widget(), XtNwidth, 100, XtNforeground, host.Color("green"), nullptr);
    ASSERT_EQ(host.abacus()->core.width, 400);
    host.Flush();
    const std::vector<unsigned long> inPlace = host.Pixels();
    // Column 300 is inside the 400 kept but outside the 100 refused: an edge cut to the refused
    // width would not have reached it in green.
    EXPECT_EQ(host.PixelAt(300, host.part().priv->layout.originY), host.Color("green"));
    host.reports.clear();
    XClearArea(host.display(), XtWindow(host.widget()), 0, 0, 0, 0, True);
    host.WaitForFirstReport();
    EXPECT_TRUE(inPlace == host.Pixels());
}

TEST_F(SetValues, BeadGroupWithAGrantedSizeIsLaidOutForTheNewSize)
{
    // Lets the shell grow with its child's request, which it refuses otherwise.
    XtVaSetValues(host.shell(), XtNallowShellResize, True, nullptr);
    XtVaSetValues(host.widget(), XtNwidth, 900, XtNbars, 5, nullptr);
    ASSERT_EQ(host.abacus()->core.width, 900);
    EXPECT_EQ(host.part().priv->layout.pitchX, 178);
    EXPECT_EQ(host.part().priv->layout.frameWidth, 900);
}

// The repair comes before the comparison: 0 becomes 12, which is the value the widget already has,
// so the bead moved beforehand stays where it is.
TEST_F(SetValues, RepairedValueEqualToTheCurrentIsNoChange)
{
    MoveOneBead(host);
    WarningLog::Clear();
    XtVaSetValues(host.widget(), XtNbars, 0, nullptr);
    EXPECT_EQ(WarningLog::Messages(),
              std::vector<std::string>{"Number of Bars out of bounds, use 1..MAXINT"});
    EXPECT_EQ(host.part().bars, 12);
    EXPECT_EQ(host.part().decks[DECK_BOTTOM].counted[0], 1) << "nothing was rebuilt";
}

// The new rail count needs a new layout and a redisplay, which paints the new colour too. The
// recording stops before events are handled, so it would show only painting done inside
// set_values.
TEST_F(SetValues, ColourAndBarsTogetherRebuildWithoutRepaintInPlace)
{
    host.reports.clear();
    recorder::Start();
    XtVaSetValues(host.widget(), XtNbeadColor, host.Color("magenta"), XtNbars, 3, nullptr);
    EXPECT_TRUE(recorder::Stop(host.part()).empty());
    EXPECT_TRUE(host.reports.empty());
    EXPECT_EQ(host.Foreground(host.part().beadGC), host.Color("magenta"));
    // For 3 rails this is 3 + 3, and the pitch below is (400 - 8) / 3 = 130, rounded down.
    EXPECT_EQ(host.part().digitCount, 6);
    EXPECT_EQ(host.part().priv->layout.pitchX, 130);
}

// The GCs exist from creation, before there is a window, so a colour change must renew them then
// too; without a window there is nothing to repaint or report.
TEST(SetValuesUnrealized, ColourChangeRenewsGCsAndDrawsNothing)
{
    AbacusHost host({}, 400, 200, false);
    recorder::Start();
    XtVaSetValues(host.widget(), XtNbeadBorder, host.Color("green"), nullptr);
    EXPECT_TRUE(recorder::Stop(host.part()).empty());
    EXPECT_EQ(host.Foreground(host.part().borderGC), host.Color("green"));
    EXPECT_TRUE(host.reports.empty());
}

} // namespace
