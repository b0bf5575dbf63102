/* The hit test, the animated moves, clear, and the pauses. */
#include <climits>
#include <random>

#include <gtest/gtest.h>

#include "AbacusInt.h"
#include "RequestRecorder.h"
#include "XTestEnv.h"

using namespace tallyrod;

namespace {

// Fixture for a running abacus. Tests drive it either through the host's clicks, presses and
// actions or by calling the move routine directly, then compare three things: the recorded
// requests, the reports, and the bead state read through a().
class Moves : public testing::Test {
protected:
    // A list passed by a test replaces the default one, so a test that sets other resources must
    // give its own delay too. The report from start-up is waited for and dropped, so reports holds
    // just what the test causes.
    void Make(const std::vector<std::string> &resources = {"*abacus.delay: 0"})
    {
        host = std::make_unique<AbacusHost>(resources);
        host->WaitForFirstReport();
        host->reports.clear();
    }
    AbacusPart &a() { return host->part(); }
    // Press and release at the same cell centre. Any report the move makes stays in host->reports
    // until the test clears it.
    void ClickBead(int deck, int rail, int slot)
    {
        const auto [x, y] = CellCentre(a(), deck, rail, slot);
        host->Click(x, y);
    }
    std::unique_ptr<AbacusHost> host;
};

/* The requests for one cell of rail 0 in the lower deck of the default layout,
 * whose top row is 77 + 17 (slot - 1): a bead drawn in it, or the cell erased
 * and its piece of the rail put back. */
std::vector<std::string> Draw(int slot)
{
    // Slot 1 gives 77, which is origin 3 + upper deck 72 + gap 2; slot 3 gives 111. The numbers
    // hold for the default layout alone, so a test that changes the spaces cannot compare against
    // them.
    const std::string y = std::to_string(77 + 17 * (slot - 1));
    return {"XDrawArc border 365 " + y + " 14 14 0 23040", "XDrawArc border 373 " + y + " 14 14 0 23040",
            "XDrawRectangle border 372 " + y + " 9 15",    "XFillArc bead 365 " + y + " 14 14 0 23040",
            "XFillArc bead 373 " + y + " 14 14 0 23040",   "XFillRectangle bead 372 " + y + " 9 15"};
}
// The cleared area is 25 by 16, one pixel more each way than the 24 by 15 bead. The rail piece is
// 17 tall, a whole pitch, so it joins the pieces above and below.
std::vector<std::string> Erase(int slot)
{
    const std::string y = std::to_string(77 + 17 * (slot - 1));
    return {"XFillRectangle erase 364 " + y + " 25 16", "XFillRectangle frame 376 " + y + " 1 17"};
}
const std::vector<std::string> kFlush = {"XFlush"};
// The recorder notes pauses in microseconds: a delay of 100 becomes "pause 100000".
std::vector<std::string> Pause(int milliseconds) { return {"pause " + std::to_string(milliseconds * 1000)}; }

/* The requests of the parts one after the other. */
std::vector<std::string> Stream(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const std::vector<std::string> &part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct HitCase {
    const char *name;
    int x, y; /* window position in the default 400 x 200 layout */
    // False for a gap, yet deck, rail and slot are still expected to be filled in.
    bool hit;
    int deck, rail, slot;
};

/* Test names show the case's name. */
void PrintTo(const HitCase &c, std::ostream *os) { *os << c.name; }

/* Layout: origin (4, 3), pitch (32, 17), upper deck 72 rows; at rest slots 1-2 of
 * the upper deck and 1-2 of the lower deck are the gaps. */
const HitCase kHitCases[] = {
    {"lowerBead", 376, 118, true, DECK_BOTTOM, 0, 3},
    {"lowerGap", 376, 84, false, DECK_BOTTOM, 0, 1},
    {"upperBead", 376, 46, true, DECK_TOP, 0, 3},
    {"upperGap", 376, 10, false, DECK_TOP, 0, 1},
    {"boundaryRowIsUpperDeck", 376, 3 + 72, true, DECK_TOP, 0, 4},
    {"rowBelowBoundaryIsLowerDeck", 376, 3 + 73, false, DECK_BOTTOM, 0, 1},
    {"leftOfFrame", 0, 190, true, DECK_BOTTOM, 11, 7},
    {"rightOfFrame", 399, 190, true, DECK_BOTTOM, 0, 7},
    {"aboveFrameIsUpperSlot1", 376, 0, false, DECK_TOP, 0, 1},
    {"belowFrameIsLastSlot", 200, 199, true, DECK_BOTTOM, 5, 7},
    {"farOutside", -30000, 30000, true, DECK_BOTTOM, 11, 7},
    {"railBandStartsHalfAGapLeft", 4 + 4, 118, true, DECK_BOTTOM, 11, 3},
    {"railBandEndsBeforeNext", 4 + 4 + 31, 118, true, DECK_BOTTOM, 11, 3},
    {"nextRailBand", 4 + 4 + 32, 118, true, DECK_BOTTOM, 10, 3},
};

// Takes Make and the host from Moves and the case from the parameter interface, so each position
// runs against a fresh abacus.
class HitTest : public Moves, public testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, MapsEveryPositionToASlot)
{
    Make();
    const HitCase &c = GetParam();
    // No case expects -9, so an output that PointToBead left unset would fail the checks below,
    // also when it returns false.
    int deck = -9, rail = -9, slot = -9;
    EXPECT_EQ(PointToBead(host->abacus(), c.x, c.y, &deck, &rail, &slot), c.hit);
    EXPECT_EQ(deck, c.deck);
    EXPECT_EQ(rail, c.rail);
    EXPECT_EQ(slot, c.slot);
}

INSTANTIATE_TEST_SUITE_P(Positions, HitTest, testing::ValuesIn(kHitCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The order matters on screen: bead 3 must leave its cell before bead 4 is drawn there, or erasing
// bead 3 would wipe out the new bead 4. The flush and pause stand between the two steps, with none
// after the last.
TEST_F(Moves, UpMoveDrawsLeadingBeadFirstWithAPauseBetweenSteps)
{
    Make({"*abacus.delay: 100"});
    /* Beads at rest in slots 3-7; a press on slot 5 moves 3, 4 and 5 up by two,
     * one slot a step, the leading bead first. */
    const std::vector<std::string> expected =
        Stream({Erase(3), Draw(2), Erase(4), Draw(3), Erase(5), Draw(4), kFlush, Pause(100), Erase(2),
                Draw(1), Erase(3), Draw(2), Erase(4), Draw(3)});
    // Filled in by the callback, so that the state at the moment of the report can be told from
    // the state after the move has returned.
    struct Seen {
        int counted = -1;
        std::string digits;
        std::size_t drawn = 0;
    } seen;
    // Xt takes a plain function pointer, so the lambda captures nothing and gets at seen through
    // the client data.
    XtAddCallback(
        host->widget(), XtNselectCallback,
        [](Widget w, XtPointer client, XtPointer) {
            auto *aw = reinterpret_cast<AbacusWidget>(w);
            static_cast<Seen *>(client)->counted = aw->abacus.decks[DECK_BOTTOM].counted[0];
            static_cast<Seen *>(client)->digits = aw->abacus.digits;
            static_cast<Seen *>(client)->drawn = recorder::Recorded();
        },
        &seen);

    recorder::Start();
    MoveBeadsToSlot(host->abacus(), DECK_BOTTOM, 0, 5);
    EXPECT_EQ(recorder::Stop(a()), expected);
    EXPECT_EQ(host->reports, std::vector<std::string>{"3"});
    // Two steps of three beads at 8 requests each, plus the flush and the pause, make 50. A report
    // sent between the steps would see fewer.
    EXPECT_EQ(seen.drawn, expected.size()) << "the report follows the last step";
    EXPECT_EQ(seen.digits, "00000000000003") << "the counter changes before the report";
    EXPECT_EQ(seen.counted, 3) << "the bead state changes before the report, with the counter";
    EXPECT_EQ(a().decks[DECK_BOTTOM].counted[0], 3);
}

// The mirror of the upward move: going down, the lowest bead leads, so slot 3 empties before bead
// 2 needs it. With a delay of 0 the flush and the pause call are still expected.
TEST_F(Moves, DownMoveDrawsLeadingBeadFirst)
{
    Make({"*abacus.delay: 0"});
    ClickBead(DECK_BOTTOM, 0, 5); /* counted 3: beads in slots 1-3 */
    /* A press on slot 2 moves beads 2 and 3 down by two, the leading bead first. */
    const std::vector<std::string> expected = Stream(
        {Erase(3), Draw(4), Erase(2), Draw(3), kFlush, Pause(0), Erase(4), Draw(5), Erase(3), Draw(4)});
    // Drops the "3" reported by the click that set up the beads.
    host->reports.clear();
    recorder::Start();
    MoveBeadsToSlot(host->abacus(), DECK_BOTTOM, 0, 2);
    EXPECT_EQ(recorder::Stop(a()), expected);
    EXPECT_EQ(host->reports, std::vector<std::string>{"1"});
    EXPECT_EQ(a().decks[DECK_BOTTOM].counted[0], 1);
}

// With one space the beads rest from slot 2 on, and a press there moves one bead one slot: 2
// requests to erase and 6 to draw. The delay of 100 is set so that a needless pause would show in
// the record.
TEST_F(Moves, OneSpaceMovesInOneStepWithoutFlushOrPause)
{
    Make({"*abacus.spaces: 1", "*abacus.delay: 100"});
    recorder::Start();
    MoveBeadsToSlot(host->abacus(), DECK_BOTTOM, 0, 2);
    const auto lines = recorder::Stop(a());
    EXPECT_EQ(lines.size(), 2u + 6u);
    for (const std::string &line : lines)
        EXPECT_TRUE(line != "XFlush" && line.rfind("pause", 0) != 0) << line;
    EXPECT_EQ(host->reports, std::vector<std::string>{"1"});
}

// A press stores the bead and draws it highlighted; the release then moves the stored bead. Slot 7
// is the last of the five lower beads, so all of them move and the report is 5.
TEST_F(Moves, SelectHighlightsAndReleaseMoves)
{
    Make();
    const auto [x, y] = CellCentre(a(), DECK_BOTTOM, 0, 7);
    recorder::Start();
    host->Press(x, y);
    const auto pressed = recorder::Stop(a());
    ASSERT_EQ(pressed.size(), 6u);
    EXPECT_EQ(pressed[0].rfind("XDrawArc bead", 0), 0u) << "the pressed bead's colours are swapped";
    EXPECT_EQ(a().pressDeck, DECK_BOTTOM);
    EXPECT_EQ(a().pressRail, 0);
    EXPECT_EQ(a().pressSlot, 7);
    /* The release position plays no part. */
    host->Release(-500, 900);
    EXPECT_EQ(host->reports, std::vector<std::string>{"5"});
    // A pressDeck of -1 means that no press is held.
    EXPECT_EQ(a().pressDeck, -1);
}

TEST_F(Moves, PressInTheGapDoesNothing)
{
    Make();
    const auto [x, y] = CellCentre(a(), DECK_BOTTOM, 0, 1);
    recorder::Start();
    host->Click(x, y);
    EXPECT_TRUE(recorder::Stop(a()).empty());
    EXPECT_TRUE(host->reports.empty());
    EXPECT_EQ(a().pressDeck, -1);
}

// Slots 3 and 4 hold the upper beads, so a press on slot 4 moves both. Each is worth 5 on rail 0,
// and the sum of 10 needs a digit on the next rail.
TEST_F(Moves, UpperDeckMoveCarriesIntoTheNextRail)
{
    Make();
    ClickBead(DECK_TOP, 0, 4);
    EXPECT_EQ(host->reports, std::vector<std::string>{"10"});
    EXPECT_EQ(a().decks[DECK_TOP].counted[0], 2);
}

// The clicks add 1, 10, 200 and 500. Clearing starts at rail 0 and takes the lower deck before the
// upper, giving 710, 700, 500 and 0. Rail 1 has nothing to move and makes no report.
TEST_F(Moves, ClearMovesDecksRailByRailAndReportsEach)
{
    Make();
    ClickBead(DECK_BOTTOM, 0, 3);
    ClickBead(DECK_TOP, 0, 4);
    ClickBead(DECK_BOTTOM, 2, 4);
    ClickBead(DECK_TOP, 2, 3);
    ASSERT_EQ(host->reports.back(), "711");
    host->reports.clear();
    host->Action("clear");
    EXPECT_EQ(host->reports, (std::vector<std::string>{"710", "700", "500", "0"}));
    for (int rail = 0; rail < 12; rail++) {
        EXPECT_EQ(a().decks[DECK_TOP].counted[rail], 0);
        EXPECT_EQ(a().decks[DECK_BOTTOM].counted[rail], 0);
    }
}

TEST_F(Moves, ClearAtRestDrawsAndReportsNothing)
{
    Make();
    recorder::Start();
    host->Action("clear");
    EXPECT_TRUE(recorder::Stop(a()).empty());
    EXPECT_TRUE(host->reports.empty());
}

// With this orientation the upper beads rest at the top and count when down. At rest counted is
// therefore 2, not 0: it gives the beads above the gap, whatever they are worth.
TEST_F(Moves, ClearWithOrientTrueMovesBeadsBackUp)
{
    Make({"*abacus.delay: 0", "*abacus.topOrient: True"});
    ClickBead(DECK_TOP, 0, 1); /* both upper beads down: they now count */
    EXPECT_EQ(host->reports, std::vector<std::string>{"10"});
    host->Action("clear");
    EXPECT_EQ(host->reports.back(), "0");
    EXPECT_EQ(a().decks[DECK_TOP].counted[0], 2);
}

// The clear comes between press and release, so the stored press names a slot that no longer holds
// a bead. The release must look at the present beads before it redraws or moves anything.
TEST_F(Moves, ReleaseAfterAClearDrawsNoBeadInTheGap)
{
    Make();
    ClickBead(DECK_BOTTOM, 0, 3); /* a bead now in slot 1 */
    const auto [x, y] = CellCentre(a(), DECK_BOTTOM, 0, 1);
    host->Press(x, y);
    host->Action("clear"); /* slot 1 is the gap again */
    ASSERT_EQ(a().pressDeck, DECK_BOTTOM) << "a clear leaves the press in place";
    host->reports.clear();
    recorder::Start();
    host->Release(x, y);
    EXPECT_EQ(recorder::Stop(a()), Erase(1)) << "the highlight is erased, nothing drawn";
    EXPECT_TRUE(host->reports.empty());
    host->Flush();
    // Sampled 4 pixels left of the centre, because the restored rail runs down the middle of the
    // cell.
    EXPECT_EQ(host->PixelAt(x - 4, y), host->Color("white"));
}

TEST_F(Moves, RandomUseKeepsCounterAndBeadsInAgreement)
{
    // The decks are given opposite orientations and enough beads for carries: 10 upper beads worth
    // 10 each and 9 lower ones on each of 4 rails.
    Make({"*abacus.delay: 0", "*abacus.bars: 4", "*abacus.spaces: 1", "*abacus.topNumber: 10",
          "*abacus.topFactor: 10", "*abacus.bottomNumber: 9", "*abacus.bottomOrient: True"});
    // The fixed seed repeats the same sequence on each run with the same standard library, so a
    // failing step number can be reached again.
    std::mt19937 random(20261222);
    // Positions run 20 pixels past each edge of the window. Kinds 3 to 9 fall to the default
    // branch, so about seven steps in ten are whole clicks; the rest leave presses unreleased or
    // release without a press.
    std::uniform_int_distribution<int> x(-20, 420), y(-20, 220), kind(0, 9);
    for (int step = 0; step < 400; step++) {
        switch (kind(random)) {
        case 0:
            host->Action("clear");
            break;
        case 1:
            host->Press(x(random), y(random));
            break;
        case 2:
            host->Release(x(random), y(random));
            break;
        default:
            host->Click(x(random), y(random));
            break;
        }
        // Worked out afresh from the bead positions, independently of the counter it is compared
        // with.
        const std::string expected = BeadsValue(a());
        ASSERT_FALSE(expected.empty()) << "after step " << step;
        ASSERT_EQ(host->Digits(), expected) << "after step " << step;
    }
}

/* A select callback that changes the bead group at the first report it gets. */
struct Regroup {
    const char *name;
    String resource;
    int value;
    int rail; /* the rail of the bead moved */
};
void PrintTo(const Regroup &c, std::ostream *os) { *os << c.name; }

class RegroupInReport : public Moves, public testing::WithParamInterface<Regroup> {
protected:
    // Static, to fit Xt's callback type; the fixture arrives as the closure.
    static void Change(Widget w, XtPointer closure, XtPointer)
    {
        auto self = static_cast<RegroupInReport *>(closure);
        if (self->changed)
            return;
        // Set before the resource changes, so a report raised by the change itself returns at once
        // instead of changing it again.
        self->changed = true;
        XtVaSetValues(w, self->GetParam().resource, self->GetParam().value, nullptr);
    }
    bool changed = false;
};

TEST_P(RegroupInReport, LeavesTheRebuiltBeadsAtRest)
{
    Make();
    // Added after Make, so the first report it gets is that of the click, while the move is still
    // under way.
    XtAddCallback(host->widget(), XtNselectCallback, Change, this);
    ClickBead(DECK_BOTTOM, GetParam().rail, 3);
    ASSERT_TRUE(changed);
    /* The move's own bookkeeping must not land in the rebuilt beads (with
     * fewer rails, past their end). */
    for (int rail = 0; rail < a().bars; rail++) {
        EXPECT_EQ(a().decks[DECK_BOTTOM].counted[rail], 0) << "rail " << rail;
        EXPECT_EQ(a().decks[DECK_TOP].counted[rail], 0) << "rail " << rail;
    }
    EXPECT_TRUE(CounterIsZero(host->abacus()));
}

// Rail 5 is the last one left when the bars drop to 6, and is gone when they drop to 1. The casts
// are there because Regroup holds the name as Xt's String, a pointer to non-const characters.
INSTANTIATE_TEST_SUITE_P(Callbacks, RegroupInReport,
                         testing::Values(Regroup{"fewerRails", const_cast<String>(XtNbars), 6, 5},
                                         Regroup{"railGone", const_cast<String>(XtNbars), 1, 5},
                                         Regroup{"fewerSpaces", const_cast<String>(XtNspaces), 1, 0}),
                         [](const testing::TestParamInfo<Regroup> &info) { return info.param.name; });

TEST(Pauses, SleepsTheWholeDelayInPieces)
{
    struct Case {
        int milliseconds;
        long long microseconds;
    };
    // The limit is 4294967295 microseconds, the largest 32-bit unsigned value. 4294967 ms still
    // fits as 4294967000, one millisecond more does not, and INT_MAX needs at least 500 pieces.
    for (const Case c : {Case{0, 0}, Case{100, 100000}, Case{4294967, 4294967000LL},
                         Case{4294968, 4294968000LL}, Case{INT_MAX, 2147483647000LL}}) {
        AbacusPart none{};
        // The longest case would sleep for almost 25 days, so the pauses are recorded and not
        // slept.
        recorder::SkipPauses(true);
        recorder::Start();
        SleepMilliseconds(c.milliseconds);
        const auto lines = recorder::Stop(none);
        // Put back before the checks, since a failing ASSERT leaves the test at once and would
        // carry the setting into later tests.
        recorder::SkipPauses(false);
        long long total = 0;
        for (const std::string &line : lines) {
            ASSERT_EQ(line.rfind("pause ", 0), 0u);
            const long long piece = std::stoll(line.substr(6));
            EXPECT_LE(piece, 4294967295LL);
            total += piece;
        }
        EXPECT_EQ(total, c.microseconds) << c.milliseconds << " ms";
        // This takes in 0 ms, which also makes exactly one call.
        if (c.milliseconds <= 4294967) {
            EXPECT_EQ(lines.size(), 1u) << "one system call when the count fits";
        }
    }
}

} // namespace
