/*
 * tallyrodm's window resized as a window manager or `xdotool windowsize`
 * resizes it: at every size on the way the legend and the value label keep
 * their natural heights and the abacus takes what is left; back at the first
 * size every window is where it was and the window shows what it showed.
 * That holds too after the user moved the sash above the abacus all the way
 * down: a resize gives the panel its own height back.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "Program.h"
#include "Beads.h"
#include "Screen.h"

namespace {

/* Every viewable window under window (itself included), parents before their
 * children, each with its place in its parent: sashes, panes, legend. */
void AddTree(Display *display, Window window, std::vector<Placed> &tree)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable)
        return;
    tree.push_back({window, a.x, a.y, a.width, a.height});
    for (Window child : Children(display, window))
        AddTree(display, child, tree);
}
std::vector<Placed> Tree(Display *display, Window window)
{
    std::vector<Placed> tree;
    AddTree(display, window, tree);
    return tree;
}

/* Every pixel of a window, row by row (empty when it cannot be read). */
std::vector<unsigned long> Picture(Display *display, Window window)
{
    return Snapshot(display, window).Pixels();
}

/* Clicks the lowest bead of the units rail and waits until the value label
 * shows the move: the program has handled every event before the click. */
void MoveTheUnitsBead(Program &program, const MotifPanes &panes)
{
    Display *display = program.display();
    const Placed abacus = PlaceOf(display, panes.abacus);
    AbacusShape shape;
    shape.width = abacus.width;
    shape.height = abacus.height;
    /* The label is drawn for the first time after the abacus: what it shows
     * before the move is read once it is drawn, or the first drawing of its
     * "0" would pass for the move. */
    ASSERT_TRUE(program.WaitForFirstReport(true)) << "the abacus and the label are drawn";
    ASSERT_EQ(BeadPixel(display, panes.abacus, DECK_BOTTOM, 0, 3, shape), BlackPixel(display, 0))
        << "the abacus is drawn";
    const std::vector<unsigned long> before = Picture(display, panes.valueLabel);
    user::ClickBead(display, panes.abacus, DECK_BOTTOM, 0, 3, shape);
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<unsigned long> now = Picture(display, panes.valueLabel);
        return now != before &&
               std::any_of(now.begin(), now.end(), [&](unsigned long p) { return p != now.front(); });
    })) << "the label shows the move";
}

/* Drags with button 1 from (x, from) to (x, to) in window, in four steps. */
void Drag(Display *display, Window window, int x, int from, int to)
{
    user::MoveTo(display, window, x, from);
    user::Press(display, 1);
    for (int step = 1; step <= 4; step++)
        user::MoveTo(display, window, x, from + (to - from) * step / 4);
    user::Release(display, 1);
}

struct Size {
    int width, height;
};

struct Sequence {
    const char *name;
    std::vector<Size> sizes; /* each run ends at the first size again */
    bool sashDown = false;   /* the sash above the abacus first dragged to the window's bottom */
};

void PrintTo(const Sequence &sequence, std::ostream *out) { *out << sequence.name; }

/* tallyrodm with no pause between the steps of a move, its shell and the panes of its window. */
class TallyrodmPanes : public testing::Test {
protected:
    void SetUp() override
    {
        shell = program.FindWindow();
        ASSERT_NE(shell, 0U);
        panes = FindMotifPanes(display, shell);
        ASSERT_NE(panes.abacus, 0U) << "the panel and the abacus";
        ASSERT_NE(panes.valueLabel, 0U) << "the legend and the value label";
    }

    Program program{TALLYRODM_BINARY, "tallyrodm", {"-delay", "0"}};
    Display *display = program.display();
    Window shell = 0;
    MotifPanes panes;
};

class TallyrodmResized : public TallyrodmPanes, public testing::WithParamInterface<Sequence> {};

TEST_P(TallyrodmResized, KeepsLegendAndLabelAndGivesTheRestToTheAbacus)
{
    const Window panel = panes.panel, panel2 = panes.panel2, abacus = panes.abacus;
    const Window legend = panes.rowcol, label = panes.valueLabel;

    /* A move of the units bead, so that the label shows a value of its own,
     * not its name "0". */
    const Placed abacusAtStart = PlaceOf(display, abacus);
    ASSERT_NO_FATAL_FAILURE(MoveTheUnitsBead(program, panes));

    const Placed start = PlaceOf(display, shell);
    const std::vector<Placed> treeAtStart = Tree(display, shell);
    const std::vector<unsigned long> pictureAtStart = Picture(display, shell);
    const int legendHeight = PlaceOf(display, legend).height, labelHeight = PlaceOf(display, label).height;
    const int panelHeight = PlaceOf(display, panel2).height;

    if (GetParam().sashDown) {
        /* Dragged down as far as it goes, the sash leaves the abacus 1 pixel
         * and the panel above it the rest. */
        const Placed &sash = panes.sash;
        ASSERT_NE(sash.window, 0U) << "the sash between the panel and the abacus";
        const int x = sash.x + sash.width / 2, from = sash.y + sash.height / 2, to = start.height - 3;
        Drag(display, panel, x, from, to);
        EXPECT_TRUE(WaitUntil([&] {
            return PlaceOf(display, abacus).height == 1 && PlaceOf(display, panel2).height > panelHeight;
        })) << "after the drag the panel is "
            << PlaceOf(display, panel2).height << " high, the abacus " << PlaceOf(display, abacus).height;
    }

    std::vector<Size> sizes = GetParam().sizes;
    sizes.push_back({start.width, start.height});
    for (const Size &size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        XResizeWindow(display, shell, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        const int abacusWidth = std::max(1, abacusAtStart.width + size.width - start.width);
        const int abacusHeight = std::max(1, abacusAtStart.height + size.height - start.height);
        EXPECT_TRUE(WaitUntil([&] {
            const Placed a = PlaceOf(display, abacus);
            return PlaceOf(display, panel).height == size.height && a.width == abacusWidth &&
                   a.height == abacusHeight && PlaceOf(display, legend).height == legendHeight &&
                   PlaceOf(display, label).height == labelHeight &&
                   PlaceOf(display, panel2).height == panelHeight;
        })) << "legend "
            << PlaceOf(display, legend).height << " (was " << legendHeight << "), label "
            << PlaceOf(display, label).height << " (was " << labelHeight << "), panel "
            << PlaceOf(display, panel2).height << " (was " << panelHeight << "), abacus "
            << testing::PrintToString(PlaceOf(display, abacus)) << " (" << abacusWidth << "x" << abacusHeight
            << " expected)";
    }

    /* Back at the first size: the same windows in the same places, the sashes
     * among them, and the same picture, the label's value included. */
    EXPECT_TRUE(WaitUntil([&] { return Tree(display, shell) == treeAtStart; }))
        << testing::PrintToString(Tree(display, shell)) << "\nat the start "
        << testing::PrintToString(treeAtStart);
    EXPECT_TRUE(WaitUntil([&] { return Picture(display, shell) == pictureAtStart; }))
        << "the window does not show what it showed at the start";
}

INSTANTIATE_TEST_SUITE_P(Sequences, TallyrodmResized,
                         testing::Values(Sequence{"Low", {{408, 60}}}, Sequence{"Tiny", {{1, 1}}},
                                         Sequence{"Huge", {{3000, 3000}}},
                                         Sequence{"FlatThenNarrow", {{408, 1}, {1, 273}}},
                                         Sequence{"TinyHugeLow", {{1, 1}, {3000, 3000}, {408, 60}}},
                                         Sequence{"SashDownThenLower", {{408, 150}}, true},
                                         Sequence{"SashDownThenTiny", {{1, 1}}, true},
                                         Sequence{"SashDownThenHuge", {{3000, 3000}}, true}),
                         [](const auto &info) { return std::string(info.param.name); });

/*
 * The legend and the value label keep the heights they ask for whatever the
 * user drags: the paned window that holds them has no sash between them.
 * The drags are aimed where a Motif paned window puts the sash below its
 * first pane, midway between the two panes and 10 pixels (its default
 * sashIndent) from its right edge, a 1-pixel sash as the panel asks for.
 */
TEST_F(TallyrodmPanes, LegendAndLabelKeepTheirHeightsThroughADragBetweenThem)
{
    ASSERT_TRUE(program.WaitForFirstReport(true)) << "the window is drawn";
    const Placed panel2 = PlaceOf(display, panes.panel2);
    const Placed legend = PlaceOf(display, panes.rowcol), label = PlaceOf(display, panes.valueLabel);
    const int x = panel2.width - 11, from = (legend.y + legend.height + label.y) / 2;
    for (int to : {from + 12, from - 12}) {
        Drag(display, panes.panel2, x, from, to);
    }
    ASSERT_NO_FATAL_FAILURE(MoveTheUnitsBead(program, panes));
    EXPECT_EQ(PlaceOf(display, panes.rowcol), legend);
    EXPECT_EQ(PlaceOf(display, panes.valueLabel), label);
    EXPECT_EQ(PlaceOf(display, panes.panel2), panel2);
}

} // namespace
