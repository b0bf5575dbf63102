/*
 * The real tallyrodm on the test server, seen and used as a user would:
 * its windows, their pixels, the pointer and the keyboard.
 */

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "Program.h"
#include "Beads.h"

namespace {

/* The distinct pixel values of a window; one alone is a window not drawn on. */
std::vector<unsigned long> Colours(Display *display, Window window)
{
    std::vector<unsigned long> pixels = Snapshot(display, window).Pixels();
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    return pixels;
}

/* A run of tallyrodm, its shell and its panes once they show. */
struct Started {
    Program program;
    Window shell = 0;
    MotifPanes w;
    explicit Started(const std::vector<std::string> &args) : program(TALLYRODM_BINARY, "tallyrodm", args)
    {
        shell = program.FindWindow();
        if (shell != 0)
            w = FindMotifPanes(program.display(), shell);
    }
};

/* The centre of a bead of the abacus window, from the layout for its size. */
std::pair<long long, long long> BeadOnScreen(const Placed &abacus, int deck, int rail, int slot)
{
    AbacusShape shape;
    shape.width = abacus.width;
    shape.height = abacus.height;
    return BeadCentre(shape, deck, rail, slot);
}

/* Beads are drawn in the default foreground, black. */
bool BeadDrawnAt(Display *display, Window abacus, int x, int y)
{
    return PixelOf(display, abacus, x, y) == BlackPixel(display, DefaultScreen(display));
}

} // namespace

/* A tallyrodm on screen with its abacus and value label drawn. */
class TallyrodmOnScreen : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(run.shell, 0U);
        ASSERT_NE(w.abacus, 0U) << "no two panes in the outer paned window";
        ASSERT_NE(w.valueLabel, 0U) << "no legend and value label in the inner paned window";
        const auto [x, y] = BeadOnScreen(w.abacusPlace, DECK_BOTTOM, 0, 3);
        ASSERT_TRUE(WaitUntil([&] { return BeadDrawnAt(display, w.abacus, x, y); }));
        ASSERT_TRUE(WaitUntil([&] { return Colours(display, w.valueLabel).size() > 1; }));
        zero = Ink(display, w.valueLabel);
    }

    /* Clicks a bead of the rail of units in the lower deck and waits for the label
     * to show something else; `shown` keeps it.  A label being redrawn is
     * cleared first, and a cleared label shows nothing. */
    bool MoveBead(int slot)
    {
        const std::vector<std::string> before = Ink(display, w.valueLabel);
        const auto [x, y] = BeadOnScreen(w.abacusPlace, DECK_BOTTOM, 0, slot);
        user::Click(display, w.abacus, x, y);
        return WaitUntil([&] {
            shown = Ink(display, w.valueLabel);
            return !shown.empty() && shown != before;
        });
    }

    Started run{{"-delay", "0"}};
    Display *display = run.program.display();
    const MotifPanes &w = run.w;
    std::vector<std::string> zero;  /* what the label shows at the start */
    std::vector<std::string> shown; /* what it showed after the last move */
};

TEST_F(TallyrodmOnScreen, ShowsThePanelAboveTheAbacus)
{
    EXPECT_LE(w.panel2Place.y + w.panel2Place.height, w.abacusPlace.y);
    EXPECT_EQ(w.abacusPlace.width, 400);
    EXPECT_EQ(w.abacusPlace.height, 200);
    ASSERT_EQ(w.legend.size(), 4U);

    /* Beads are drawn in the foreground, the margin outside the frame in the background. */
    const auto [x, y] = BeadOnScreen(w.abacusPlace, DECK_BOTTOM, 0, 7);
    EXPECT_TRUE(BeadDrawnAt(display, w.abacus, x, y));
    EXPECT_NE(PixelOf(display, w.abacus, 1, 1), PixelOf(display, w.abacus, x, y));
    /* The legend shows something on its background. */
    for (Window window : w.legend)
        EXPECT_TRUE(WaitUntil([&] { return Colours(display, window).size() > 1; })) << "window " << window;
}

TEST_F(TallyrodmOnScreen, ClickOnABeadChangesTheValueLabel)
{
    EXPECT_TRUE(MoveBead(3)) << "the value label did not change";
    /* The bead now lies at the top of its deck; moving it back shows the zero again. */
    EXPECT_TRUE(MoveBead(1)) << "the value label did not change back";
    EXPECT_EQ(shown, zero);
}

TEST_F(TallyrodmOnScreen, ValueLabelKeepsTheValueThroughExposures)
{
    ASSERT_TRUE(MoveBead(3));
    const std::vector<std::string> one = shown;
    ASSERT_NE(one, zero);

    /* Another client's window over the whole of tallyrodm, then gone: every
     * window of it is exposed, the abacus repaints and reports the same value. */
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(display, run.shell, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    const Placed shell = PlaceOf(display, run.shell);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window cover = XCreateWindow(display, DefaultRootWindow(display), x, y, shell.width, shell.height, 0,
                                       CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    ASSERT_TRUE(WaitUntil([&] { return Ink(display, w.valueLabel).empty(); })) << "the cover did not show";
    XDestroyWindow(display, cover);
    XFlush(display);
    const auto [bx, by] = BeadOnScreen(w.abacusPlace, DECK_BOTTOM, 0, 7);
    EXPECT_TRUE(WaitUntil([&] { return BeadDrawnAt(display, w.abacus, bx, by); }));
    EXPECT_TRUE(WaitUntil([&] { return (shown = Ink(display, w.valueLabel)) == one; }))
        << "the value label shows " << testing::PrintToString(shown);

    /* The abacus alone exposed, again and again: once the server has cleared
     * it, the bead drawn again is the program's repaint, and the label has
     * stayed as it was all along. */
    for (int i = 0; i < 5; i++)
        XClearArea(display, w.abacus, 0, 0, 0, 0, True);
    XSync(display, False);
    EXPECT_TRUE(WaitUntil([&] { return BeadDrawnAt(display, w.abacus, bx, by); }));
    EXPECT_EQ(Ink(display, w.valueLabel), one);

    /* And it still follows the next move. */
    EXPECT_TRUE(MoveBead(1));
    EXPECT_EQ(shown, zero);
}

TEST_F(TallyrodmOnScreen, SashBetweenPanelAndAbacusResizesTheAbacus)
{
    ASSERT_TRUE(MoveBead(3));
    const std::vector<std::string> one = shown;

    const Placed &sash = w.sash;
    ASSERT_NE(sash.window, 0U);
    constexpr int kDrag = 40;
    user::MoveTo(display, sash.window, sash.width / 2, sash.height / 2);
    user::Press(display, 1);
    for (int step = 1; step <= 4; step++)
        user::MoveTo(display, sash.window, sash.width / 2, sash.height / 2 + step * kDrag / 4);
    user::Release(display, 1);

    XWindowAttributes abacus;
    EXPECT_TRUE(WaitUntil([&] {
        XGetWindowAttributes(display, w.abacus, &abacus);
        return abacus.height == w.abacusPlace.height - kDrag;
    })) << "the abacus is "
        << abacus.height << " high";
    /* Redrawn at its new size with the bead still moved, and the label keeps the value. */
    const Placed resized = {w.abacus, abacus.x, abacus.y, abacus.width, abacus.height};
    for (int slot : {1, 4, 7}) {
        const auto [bx, by] = BeadOnScreen(resized, DECK_BOTTOM, 0, slot);
        EXPECT_TRUE(WaitUntil([&] { return BeadDrawnAt(display, w.abacus, bx, by); })) << "slot " << slot;
    }
    /* The label may be caught cleared between its exposure and its redrawing. */
    EXPECT_TRUE(WaitUntil([&] { return (shown = Ink(display, w.valueLabel)) == one; }))
        << "the value label shows " << testing::PrintToString(shown);
}

TEST(Tallyrodm, BackgroundOptionColoursThePanel)
{
    Started run({"-bg", "yellow"});
    const MotifPanes &w = run.w;
    ASSERT_EQ(w.legend.size(), 4U);
    Display *display = run.program.display();
    const unsigned long yellow = NamedPixel(display, "yellow");
    ASSERT_TRUE(WaitUntil([&] { return PixelOf(display, w.abacus, 1, 1) == yellow; }));
    for (Window window :
         {w.panel, w.panel2, w.rowcol, w.legend[0], w.legend[1], w.legend[2], w.legend[3], w.valueLabel})
        EXPECT_EQ(PixelOf(display, window, 0, 0), yellow) << "window " << window;

    /* The mouse pictures: yellow where a bit is clear, the panel's foreground where one is set. */
    for (Window picture : {w.legend[1], w.legend[3]}) {
        ASSERT_TRUE(WaitUntil([&] { return Colours(display, picture).size() > 1; }));
        const std::vector<unsigned long> colours = Colours(display, picture);
        EXPECT_EQ(colours.size(), 2U) << "colours in picture window " << picture;
        EXPECT_NE(std::find(colours.begin(), colours.end(), yellow), colours.end());
    }
}

TEST(Tallyrodm, StrayWordsGiveTheUsageAndStatusOne)
{
    const std::vector<std::vector<std::string>> cases = {
        {"abacus.txt"}, {"-base", "8"}, {"-delay", "0", "x"}};
    for (const auto &args : cases) {
        SCOPED_TRACE(args.front());
        Program program(TALLYRODM_BINARY, "tallyrodm", args);
        EXPECT_EQ(program.Wait(), 1);
        EXPECT_EQ(program.Stderr(), UsageText("tallyrodm"));
    }
}

TEST(Tallyrodm, QuitKeysEndWithStatusZero)
{
    const struct {
        const char *key;
        bool control;
    } cases[] = {{"q", false}, {"c", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key);
        Started run({});
        const MotifPanes &w = run.w;
        ASSERT_NE(w.abacus, 0U);
        /* The keyboard focus follows the pointer. */
        user::MoveTo(run.program.display(), w.abacus, w.abacusPlace.width / 2, w.abacusPlace.height / 2);
        user::Key(run.program.display(), c.key, c.control);
        EXPECT_EQ(run.program.Wait(), 0);
    }
}
