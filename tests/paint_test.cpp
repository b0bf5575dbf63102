/* Layout, and the exact requests of the painting routines. */
#include <array>

#include <gtest/gtest.h>

#include "AbacusInt.h"
#include "Beads.h"
#include "LayoutFields.h"
#include "RequestRecorder.h"
#include "XTestEnv.h"

using namespace tallyrod;

namespace {

// A window size with its resources, and the layout expected from them. Sizes are in pixels, and an
// origin may be negative when the frame is larger than the window.
struct LayoutCase {
    const char *name;
    int width, height;
    std::vector<std::string> resources;
    int pitchX, pitchY, beadX, beadY, frameWidth, topHeight, bottomHeight, originX, originY;
};

/* Test names show the case's name. */
void PrintTo(const LayoutCase &c, std::ostream *os) { *os << c.name; }

// In the default case the pitch is (400 - 8) / 12 = 32, the bead 32 - 8 = 24 wide and the frame 12
// x 32 + 10 = 394. At 99 wide the division would give 7, but the pitch stays at the gap of 8, so
// beads are 0 wide and the frame of 106 overhangs the window.
const LayoutCase kLayoutCases[] = {
    {"defaults", 400, 200, {}, 32, 17, 24, 15, 394, 72, 123, 4, 3},
    {"narrow", 99, 200, {}, 8, 17, 0, 15, 106, 72, 123, -2, 3},
    {"tiny", 100, 20, {}, 8, 2, 0, 0, 106, 12, 18, -2, -4},
    {"oneRail", 400, 200, {"*abacus.bars: 1"}, 392, 17, 384, 15, 402, 72, 123, 0, 3},
    {"oddSpace", 401, 201, {}, 32, 17, 24, 15, 394, 72, 123, 4, 4},
};

class Layout : public testing::TestWithParam<LayoutCase> {};

/* The layout the widget draws and hit-tests by. */
TEST_P(Layout, FollowsTheWindowSize)
{
    const LayoutCase &c = GetParam();
    AbacusHost host(c.resources, c.width, c.height, false);
    // Read from the private wide layout; the 16-bit copies in the record have their own test
    // below.
    const WideLayout &l = host.part().priv->layout;
    // The gaps are the same in each case: they do not scale with the window.
    EXPECT_EQ(l.gapX, 8);
    EXPECT_EQ(l.gapY, 2);
    EXPECT_EQ(l.pitchX, c.pitchX);
    EXPECT_EQ(l.pitchY, c.pitchY);
    EXPECT_EQ(l.beadX, c.beadX);
    EXPECT_EQ(l.beadY, c.beadY);
    EXPECT_EQ(l.frameWidth, c.frameWidth);
    EXPECT_EQ(l.topHeight, c.topHeight);
    EXPECT_EQ(l.bottomHeight, c.bottomHeight);
    EXPECT_EQ(l.originX, c.originX);
    EXPECT_EQ(l.originY, c.originY);
    EXPECT_EQ(l.width, c.width);
    EXPECT_EQ(l.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Layout, testing::ValuesIn(kLayoutCases),
                         [](const auto &info) { return std::string(info.param.name); });

/* The record's 16-bit fields, which a subclass reads: the layout drawn by,
 * each value narrowed to 16 bits; exact where it fits, and where it does not
 * (20000 rails and 20000 spaces in 400 x 200) its value modulo 65536. */
TEST(Layout, RecordHoldsTheLayoutNarrowedToSixteenBits)
{
    /* In the order of LayoutFields.h: gap x y, pitch x y, beadSize x y,
     * frameWidth, the decks' heights (top, bottom), origin x y. */
    using Copy = std::array<short, kLayoutFields>;
    // The second case overflows 16 bits on purpose: 160010 - 2 x 65536 = 28938, 40008 - 65536 =
    // -25528 and -79804 + 65536 = -14268.
    const struct {
        std::vector<std::string> resources;
        Copy copy;
    } cases[] = {
        {{}, {8, 2, 32, 17, 24, 15, 394, 72, 123, 4, 3}},
        /* frameWidth 160010, heights 40008 and 40014, origin (-79804, -39910) */
        {{"*abacus.bars: 20000", "*abacus.spaces: 20000"},
         {8, 2, 8, 2, 0, 0, 28938, -25528, -25522, -14268, 25626}},
    };
    for (const auto &c : cases) {
        AbacusHost host(c.resources, 400, 200, false);
        EXPECT_EQ(RecordLayout(host.part()), c.copy) << testing::PrintToString(c.resources);
    }
}

// Resizing the shell must reach the abacus inside it and give the values of the "narrow" case
// above, starting from a layout already in use.
TEST(Layout, ResizeLaysOutAnew)
{
    AbacusHost host;
    host.WaitForFirstReport();
    XtResizeWidget(host.shell(), 99, 200, 0);
    host.Flush();
    EXPECT_EQ(host.part().priv->layout.pitchX, 8);
    EXPECT_EQ(host.part().priv->layout.originX, -2);
    EXPECT_EQ(host.part().priv->layout.width, 99);
}

/* A realized abacus at rest whose requests a test records. */
class Painting : public testing::Test {
protected:
    // A test may call this again: the new host replaces the old one, so a reference to the old
    // host's part must not be kept across the call.
    void Make(int width, int height, const std::vector<std::string> &resources = {})
    {
        host = std::make_unique<AbacusHost>(resources, width, height);
        host->WaitForFirstReport();
        host->reports.clear();
    }
    // Records the requests of one PaintBead call alone. The fill comes before the outline in the
    // arguments, and the GCs appear by name in the lines, which is how swapped colours can be told
    // apart.
    std::vector<std::string> Record(GC fill, GC outline, int deck, int rail, int slot)
    {
        recorder::Start();
        PaintBead(host->abacus(), fill, outline, deck, rail, slot);
        return recorder::Stop(host->part());
    }
    std::unique_ptr<AbacusHost> host;
};

// A bead wider than tall is two circles, 14 across, joined by a rectangle. The rectangle runs from
// the centre of the left circle, 365 + 7 = 372, to that of the right, 373 + 7 = 380. Outlines come
// first, so the fills cover the parts of them inside the bead.
TEST_F(Painting, HorizontalBead)
{
    Make(400, 200);
    const AbacusPart &a = host->part();
    EXPECT_EQ(Record(a.beadGC, a.borderGC, DECK_TOP, 0, 1), (std::vector<std::string>{
                                                                "XDrawArc border 365 5 14 14 0 23040",
                                                                "XDrawArc border 373 5 14 14 0 23040",
                                                                "XDrawRectangle border 372 5 9 15",
                                                                "XFillArc bead 365 5 14 14 0 23040",
                                                                "XFillArc bead 373 5 14 14 0 23040",
                                                                "XFillRectangle bead 372 5 9 15",
                                                            }));
}

// Highlighting has no drawing path of its own: the same six requests go out with the two GCs
// exchanged.
TEST_F(Painting, HighlightSwapsTheColours)
{
    Make(400, 200);
    const AbacusPart &a = host->part();
    const auto lines = Record(a.borderGC, a.beadGC, DECK_TOP, 0, 1);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "XDrawArc bead 365 5 14 14 0 23040");
    EXPECT_EQ(lines[5], "XFillRectangle border 372 5 9 15");
}

// Passing eraseGC as both fill and outline is the signal to erase. The cell is cleared first and
// the rail drawn over it; the other order would leave a hole in the rail.
TEST_F(Painting, EraseRestoresTheRail)
{
    Make(400, 200);
    const AbacusPart &a = host->part();
    EXPECT_EQ(Record(a.eraseGC, a.eraseGC, DECK_BOTTOM, 0, 7),
              (std::vector<std::string>{"XFillRectangle erase 364 179 25 16",
                                        "XFillRectangle frame 376 179 1 17"}));
    /* Only the pair of erase GCs erases: a fill in the background colour still draws a bead. */
    EXPECT_EQ(Record(a.eraseGC, a.borderGC, DECK_BOTTOM, 0, 7).size(), 6u);
}

/* Every bead's cell lies where the manual's layout rules put it (the tests
 * aim their clicks by the same rules), in windows of many shapes: the cell
 * an erasure clears is the bead's cell, one pixel wider and taller. */
TEST_F(Painting, CellsLieWhereTheManualPutsThem)
{
    /* The manual's rules give the cells of its own example, as literal pixels. */
    const ManualCell example = CellByTheManual({}, DECK_BOTTOM, 0, 7);
    // Rail 0 is the rightmost: x is 4 + 8 + 11 x 32 = 364. Slot 7 of the lower deck starts at 77 +
    // 6 x 17 = 179.
    EXPECT_EQ(std::vector<long long>({example.x, example.y, example.width, example.height}),
              std::vector<long long>({364, 179, 24, 15}));
    // Rail 11 is the leftmost, with its cell at (12, 5). Half of 24 by 15, rounded down, gives the
    // centre (24, 12).
    EXPECT_EQ(BeadCentre({}, DECK_TOP, 11, 1), std::make_pair(24LL, 12LL));

    const struct {
        int width, height;
        std::vector<std::string> resources;
        AbacusShape shape;
    } cases[] = {
        {400, 200, {}, {}},
        {401, 201, {}, {}},
        {99, 200, {}, {}},
        {100, 20, {}, {}},
        {248, 200, {}, {}},
        {1000, 700, {"*abacus.bars: 5", "*abacus.spaces: 3", "*abacus.topNumber: 1"}, {5, 3, 1, 5}},
    };
    for (const auto &c : cases) {
        Make(c.width, c.height, c.resources);
        // A copy, because the table is const and states the window size once, outside the shape.
        AbacusShape shape = c.shape;
        shape.width = c.width;
        shape.height = c.height;
        // Taken anew for each case, after Make has replaced the host.
        const AbacusPart &a = host->part();
        for (int deck : {DECK_BOTTOM, DECK_TOP})
            for (int rail = 0; rail < a.bars; rail++)
                for (int slot = 1; slot <= a.decks[deck].slots; slot++) {
                    const ManualCell b = CellByTheManual(shape, deck, rail, slot);
                    // The first line of an erasure is a single rectangle over the whole cell, so
                    // it shows the cell's place whatever shape the bead has. It works even for
                    // beads of no width, where a circle would be skipped.
                    const auto lines = Record(a.eraseGC, a.eraseGC, deck, rail, slot);
                    ASSERT_FALSE(lines.empty());
                    EXPECT_EQ(lines[0], "XFillRectangle erase " + std::to_string(b.x) + " " +
                                            std::to_string(b.y) + " " + std::to_string(b.width + 1) + " " +
                                            std::to_string(b.height + 1))
                        << c.width << "x" << c.height << " deck " << deck << " rail " << rail << " slot "
                        << slot;
                }
    }
}

// A bead taller than wide has its circles one above the other, 11 across, with the rectangle
// between their centres. The outlines again come before the fills.
TEST_F(Painting, VerticalBead)
{
    Make(248, 200); /* pitch (20, 17): a bead 12 wide and 15 tall */
    const AbacusPart &a = host->part();
    EXPECT_EQ(Record(a.beadGC, a.borderGC, DECK_TOP, 11, 3), (std::vector<std::string>{
                                                                 "XDrawArc border 8 40 11 11 0 23040",
                                                                 "XDrawArc border 8 42 11 11 0 23040",
                                                                 "XDrawRectangle border 8 45 12 3",
                                                                 "XFillArc bead 8 40 11 11 0 23040",
                                                                 "XFillArc bead 8 42 11 11 0 23040",
                                                                 "XFillRectangle bead 8 45 12 3",
                                                             }));
}

// A square bead is a single circle, (284 - 8) / 12 - 8 = 15 wide. No inner lines need covering
// here, so the fill goes first and the outline stays whole on top of it.
TEST_F(Painting, CircularBeadFillsFirst)
{
    Make(284, 200); /* pitch (23, 17): a bead 15 by 15 */
    const AbacusPart &a = host->part();
    EXPECT_EQ(
        Record(a.beadGC, a.borderGC, DECK_TOP, 11, 3),
        (std::vector<std::string>{"XFillArc bead 8 39 14 14 0 23040", "XDrawArc border 8 39 14 14 0 23040"}));
}

// The diameter is the bead's width less one, here 0 - 1. The circles are left out, while the
// rectangle requests still go out with a width of 0.
TEST_F(Painting, BeadsTooSmallForCirclesKeepTheirRectangles)
{
    Make(99, 200); /* beads 0 wide: vertical, circles of diameter -1 skipped */
    const AbacusPart &a = host->part();
    const auto lines = Record(a.beadGC, a.borderGC, DECK_TOP, 11, 3);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"XDrawRectangle border 6 39 0 15", "XFillRectangle bead 6 39 0 15"}));
}

// The lists are compared in order, so a change in drawing order fails as well as a wrong pixel.
// The top and bottom edges stop at x = 394, and the right edge at 395 supplies both corners: it
// covers rows 3 to 72, one row more than the left edge.
TEST_F(Painting, FrameOfTheDefaultLayout)
{
    Make(400, 200);
    recorder::Start();
    PaintFrame(host->abacus(), host->part().frameGC);
    const auto lines = recorder::Stop(host->part());
    /* Each deck: top, bottom, left and right edges, then the twelve rails from the left. */
    // clang-format off: one request a line, as the server receives them
    const std::vector<std::string> expected = {
        "XFillRectangle frame 4 3 391 1",    "XFillRectangle frame 4 72 391 1",
        "XFillRectangle frame 4 3 1 69",     "XFillRectangle frame 395 3 1 70",
        "XFillRectangle frame 24 4 1 68",    "XFillRectangle frame 56 4 1 68",
        "XFillRectangle frame 88 4 1 68",    "XFillRectangle frame 120 4 1 68",
        "XFillRectangle frame 152 4 1 68",   "XFillRectangle frame 184 4 1 68",
        "XFillRectangle frame 216 4 1 68",   "XFillRectangle frame 248 4 1 68",
        "XFillRectangle frame 280 4 1 68",   "XFillRectangle frame 312 4 1 68",
        "XFillRectangle frame 344 4 1 68",   "XFillRectangle frame 376 4 1 68",
        "XFillRectangle frame 4 75 391 1",   "XFillRectangle frame 4 195 391 1",
        "XFillRectangle frame 4 75 1 120",   "XFillRectangle frame 395 75 1 121",
        "XFillRectangle frame 24 76 1 119",  "XFillRectangle frame 56 76 1 119",
        "XFillRectangle frame 88 76 1 119",  "XFillRectangle frame 120 76 1 119",
        "XFillRectangle frame 152 76 1 119", "XFillRectangle frame 184 76 1 119",
        "XFillRectangle frame 216 76 1 119", "XFillRectangle frame 248 76 1 119",
        "XFillRectangle frame 280 76 1 119", "XFillRectangle frame 312 76 1 119",
        "XFillRectangle frame 344 76 1 119", "XFillRectangle frame 376 76 1 119",
    };
    // clang-format on
    EXPECT_EQ(lines, expected);
}

// The report must come last, which the callback checks by noting how many requests were recorded
// when it ran.
TEST_F(Painting, ExposeDrawsFrameThenEveryBeadThenReports)
{
    Make(400, 200);
    std::size_t drawnAtReport = 0;
    XtAddCallback(
        host->widget(), XtNselectCallback,
        [](Widget, XtPointer client, XtPointer) {
            *static_cast<std::size_t *>(client) = recorder::Recorded();
        },
        &drawnAtReport);
    recorder::Start();
    // Called directly instead of through an Expose event, so the record holds exactly one redraw.
    Redisplay(host->widget(), nullptr, nullptr);
    const auto lines = recorder::Stop(host->part());
    /* 2 x (4 edges + 12 rails), then 12 rails x 7 beads x 6 requests. */
    ASSERT_EQ(lines.size(), 2u * 16 + 12 * 7 * 6);
    // The 32 frame and rail requests fill places 0 to 31. Slot 3, at row 77 + 2 x 17 = 111, is the
    // first bead below the gap.
    EXPECT_EQ(lines[32], "XDrawArc border 365 111 14 14 0 23040") << "rail 0, lower deck, slot 3 comes first";
    EXPECT_EQ(host->reports, std::vector<std::string>{"0"});
    EXPECT_EQ(drawnAtReport, lines.size()) << "the report comes after the drawing";
}

// The frame and rails take 2 x 16 requests at any window size, so a count of 32 leaves no room for
// a bead.
TEST_F(Painting, TinyWindowDrawsFrameAndRailsOnly)
{
    Make(100, 20);
    recorder::Start();
    Redisplay(host->widget(), nullptr, nullptr);
    const auto lines = recorder::Stop(host->part());
    /* Beads 0 by 0 are circles too small to draw. */
    ASSERT_EQ(lines.size(), 2u * 16);
    for (const std::string &line : lines)
        EXPECT_EQ(line.rfind("XFillRectangle frame", 0), 0u) << line;
}

TEST_F(Painting, InvisibleWidgetDrawsAndReportsNothing)
{
    Make(400, 200);
    // Xt keeps this field from the server's visibility events; setting it by hand gives the hidden
    // state without another window on top.
    host->abacus()->core.visible = False;
    recorder::Start();
    Redisplay(host->widget(), nullptr, nullptr);
    EXPECT_TRUE(recorder::Stop(host->part()).empty());
    EXPECT_TRUE(host->reports.empty());
}

TEST_F(Painting, EveryExposureReportsOnce)
{
    Make(400, 200);
    for (int i = 0; i < 3; i++) {
        // The last argument asks the server for an Expose event on the cleared area.
        XClearArea(host->display(), XtWindow(host->widget()), 0, 0, 10, 10, True);
        // Handled inside the loop, so that each exposure is dealt with before the next is asked
        // for and they cannot be merged into one.
        host->Flush();
    }
    EXPECT_EQ(host->reports, (std::vector<std::string>{"0", "0", "0"}));
}

} // namespace
