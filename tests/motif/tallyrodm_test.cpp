/*
 * The real tallyrodm on the test server, seen and used as a user would:
 * its windows, their pixels, the pointer and the keyboard.
 */
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "Program.h"
#include "XTestEnv.h"

namespace {

struct Placed {
    Window window;
    int x, y, width, height;
};

/* The child windows of a window at least half as wide as it, top to bottom:
 * in the paned windows that leaves out the sashes. */
std::vector<Placed> WideChildren(Display *display, Window window)
{
    XWindowAttributes parent;
    XGetWindowAttributes(display, window, &parent);
    Window root, up, *children = nullptr;
    unsigned count = 0;
    std::vector<Placed> placed;
    if (XQueryTree(display, window, &root, &up, &children, &count)) {
        for (unsigned i = 0; i < count; i++) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                2 * a.width >= parent.width)
                placed.push_back({children[i], a.x, a.y, a.width, a.height});
        }
        XFree(children);
    }
    std::sort(placed.begin(), placed.end(), [](const Placed &a, const Placed &b) { return a.y < b.y; });
    return placed;
}

std::vector<Window> AllChildren(Display *display, Window window)
{
    Window root, up, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> all;
    if (XQueryTree(display, window, &root, &up, &children, &count)) {
        all.assign(children, children + count);
        XFree(children);
    }
    return all;
}

/* Every pixel of a window, row by row. */
std::vector<unsigned long> Pixels(Display *display, Window window)
{
    XWindowAttributes a;
    XGetWindowAttributes(display, window, &a);
    XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned>(a.width),
                              static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    std::vector<unsigned long> pixels;
    if (image == nullptr)
        return pixels;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

bool WaitFor(const std::function<bool()> &condition, double seconds = 10)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(seconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

/* The distinct pixel values of a window; one alone is a window not drawn on. */
std::vector<unsigned long> Colours(Display *display, Window window)
{
    std::vector<unsigned long> pixels = Pixels(display, window);
    std::sort(pixels.begin(), pixels.end());
    pixels.erase(std::unique(pixels.begin(), pixels.end()), pixels.end());
    return pixels;
}

/* What a window shows, wherever in it: the rows of its bounding box of pixels
 * other than the background, '#' for such a pixel. */
std::vector<std::string> Ink(Display *display, Window window)
{
    XWindowAttributes a;
    XGetWindowAttributes(display, window, &a);
    const std::vector<unsigned long> pixels = Pixels(display, window);
    if (pixels.empty())
        return {};
    int top = a.height, bottom = -1, left = a.width, right = -1;
    const auto inked = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * a.width + x)] != pixels[0]; };
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            if (inked(x, y)) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    std::vector<std::string> rows;
    for (int y = top; y <= bottom; y++) {
        std::string row;
        for (int x = left; x <= right; x++)
            row += inked(x, y) ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

/* tallyrodm's windows, found by their places: the shell holds the outer paned
 * window, which holds the inner one above the abacus; the inner one holds
 * the row-column of the legend above the value label. */
struct Windows {
    Window shell = 0, panel = 0, panel2 = 0, abacus = 0, rowcol = 0, valueLabel = 0;
    Placed panel2Place{}, abacusPlace{};
    std::vector<Window> legend; /* text, picture, text, picture */
};

/* A run of tallyrodm under a name of its own. */
struct Started {
    std::string name;
    Program program;
    explicit Started(std::vector<std::string> args)
        : name(NextName()), program(TALLYRODM_BINARY, "tallyrodm", With(name, std::move(args)), false)
    {
    }

    static std::string NextName()
    {
        static int runs = 0;
        return "trm" + std::to_string(getpid()) + "x" + std::to_string(runs++);
    }
    static std::vector<std::string> With(const std::string &name, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"-name", name});
        return args;
    }
};

/* The shell's window: Motif's own unmapped windows carry the same class hint,
 * so only a viewable one counts. */
Window FindShell(Display *display, const std::string &name)
{
    Window found = 0;
    WaitFor([&] {
        for (Window child : AllChildren(display, DefaultRootWindow(display))) {
            XClassHint hint{};
            XWindowAttributes a;
            if (!XGetClassHint(display, child, &hint))
                continue;
            const bool named = hint.res_name != nullptr && name == hint.res_name;
            XFree(hint.res_name);
            XFree(hint.res_class);
            if (named && XGetWindowAttributes(display, child, &a) && a.map_state == IsViewable)
                found = child;
        }
        return found != 0;
    });
    return found;
}

Windows FindWindows(Started &run)
{
    Windows w;
    Display *display = run.program.display();
    w.shell = FindShell(display, run.name);
    if (w.shell == 0)
        return w;
    w.panel = FirstChild(display, w.shell);
    const std::vector<Placed> panes = WideChildren(display, w.panel);
    if (panes.size() != 2)
        return w;
    w.panel2Place = panes[0];
    w.abacusPlace = panes[1];
    w.panel2 = panes[0].window;
    w.abacus = panes[1].window;
    const std::vector<Placed> inner = WideChildren(display, w.panel2);
    if (inner.size() != 2)
        return w;
    w.rowcol = inner[0].window;
    w.valueLabel = inner[1].window;
    std::vector<Placed> legend;
    for (Window child : AllChildren(display, w.rowcol)) {
        XWindowAttributes a;
        XGetWindowAttributes(display, child, &a);
        legend.push_back({child, a.x, a.y, a.width, a.height});
    }
    std::sort(legend.begin(), legend.end(), [](const Placed &a, const Placed &b) { return a.x < b.x; });
    for (const Placed &p : legend)
        w.legend.push_back(p.window);
    return w;
}

/* The centre of a bead of the abacus window, from the layout of a widget of its size. */
std::pair<int, int> BeadOnScreen(const Placed &abacus, int deck, int rail, int slot)
{
    AbacusHost layout({}, abacus.width, abacus.height, false);
    return CellCentre(layout.part(), deck, rail, slot);
}

/* Beads are drawn in the default foreground, black. */
bool BeadDrawnAt(Display *display, Window abacus, int x, int y)
{
    return PixelOf(display, abacus, x, y) == BlackPixel(display, DefaultScreen(display));
}

const char kUsage[] = "usage: tallyrodm\n"
                      "\t[-geometry [{width}][x{height}][{+-}{xoff}[{+-}{yoff}]]]\n"
                      "\t[-display [{host}]:[{vs}]][-fg {color}] [-bg {color}]\n"
                      "\t[-bead {color}] [-{border|bd} {color}] [-bars {int}]\n"
                      "\t[-spaces {int}] [-tnumber {int}] [-bnumber {int}] [-tfactor {int}]\n"
                      "\t[-bfactor {int}] [-[no]torient] [-[no]borient] [-delay msecs]\n";

} // namespace

/* A tallyrodm on screen with its abacus and value label drawn. */
class TallyrodmOnScreen : public testing::Test {
protected:
    void SetUp() override
    {
        w = FindWindows(run);
        ASSERT_NE(w.shell, 0U);
        ASSERT_NE(w.abacus, 0U) << "no two panes in the outer paned window";
        ASSERT_NE(w.valueLabel, 0U) << "no legend and value label in the inner paned window";
        const auto [x, y] = BeadOnScreen(w.abacusPlace, DECK_BOTTOM, 0, 3);
        ASSERT_TRUE(WaitFor([&] { return BeadDrawnAt(display, w.abacus, x, y); }));
        ASSERT_TRUE(WaitFor([&] { return Colours(display, w.valueLabel).size() > 1; }));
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
        return WaitFor([&] {
            shown = Ink(display, w.valueLabel);
            return !shown.empty() && shown != before;
        });
    }

    Started run{{"-delay", "0"}};
    Display *display = run.program.display();
    Windows w;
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
        EXPECT_TRUE(WaitFor([&] { return Colours(display, window).size() > 1; })) << "window " << window;
}

TEST_F(TallyrodmOnScreen, ClickOnABeadChangesTheValueLabel)
{
    EXPECT_TRUE(MoveBead(3)) << "the value label did not change";
    /* The bead now lies at the top of its deck; moving it back shows the zero again. */
    EXPECT_TRUE(MoveBead(1)) << "the value label did not change back";
    EXPECT_EQ(shown, zero);
}

TEST_F(TallyrodmOnScreen, SashBetweenPanelAndAbacusResizesTheAbacus)
{
    ASSERT_TRUE(MoveBead(3));
    const std::vector<std::string> one = shown;

    /* The outer paned window's sash: a small window centred between the two panes. */
    Placed sash{};
    for (Window child : AllChildren(display, w.panel)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, child, &a) && a.map_state == IsViewable && a.width < 20 &&
            a.y + a.height / 2 > w.panel2Place.y + w.panel2Place.height / 2 &&
            a.y + a.height / 2 < w.abacusPlace.y)
            sash = {child, a.x, a.y, a.width, a.height};
    }
    ASSERT_NE(sash.window, 0U);
    constexpr int kDrag = 40;
    user::MoveTo(display, sash.window, sash.width / 2, sash.height / 2);
    user::Press(display, 1);
    for (int step = 1; step <= 4; step++)
        user::MoveTo(display, sash.window, sash.width / 2, sash.height / 2 + step * kDrag / 4);
    user::Release(display, 1);

    XWindowAttributes abacus;
    EXPECT_TRUE(WaitFor([&] {
        XGetWindowAttributes(display, w.abacus, &abacus);
        return abacus.height == w.abacusPlace.height - kDrag;
    })) << "the abacus is " << abacus.height << " high";
    /* Redrawn at its new size with the bead still moved, and the label keeps the value. */
    const Placed resized = {w.abacus, abacus.x, abacus.y, abacus.width, abacus.height};
    for (int slot : {1, 4, 7}) {
        const auto [bx, by] = BeadOnScreen(resized, DECK_BOTTOM, 0, slot);
        EXPECT_TRUE(WaitFor([&] { return BeadDrawnAt(display, w.abacus, bx, by); })) << "slot " << slot;
    }
    /* The label may be caught cleared between its exposure and its redrawing. */
    EXPECT_TRUE(WaitFor([&] { return (shown = Ink(display, w.valueLabel)) == one; }))
        << "the value label shows " << testing::PrintToString(shown);
}

TEST(Tallyrodm, BackgroundOptionColoursThePanel)
{
    Started run({"-bg", "yellow"});
    const Windows w = FindWindows(run);
    ASSERT_EQ(w.legend.size(), 4U);
    Display *display = run.program.display();
    const unsigned long yellow = NamedPixel(display, "yellow");
    ASSERT_TRUE(WaitFor([&] { return PixelOf(display, w.abacus, 1, 1) == yellow; }));
    for (Window window : {w.panel, w.panel2, w.rowcol, w.legend[0], w.legend[1], w.legend[2], w.legend[3],
                          w.valueLabel})
        EXPECT_EQ(PixelOf(display, window, 0, 0), yellow) << "window " << window;

    /* The mouse pictures: yellow where a bit is clear, the panel's foreground where one is set. */
    for (Window picture : {w.legend[1], w.legend[3]}) {
        ASSERT_TRUE(WaitFor([&] { return Colours(display, picture).size() > 1; }));
        const std::vector<unsigned long> colours = Colours(display, picture);
        EXPECT_EQ(colours.size(), 2U) << "colours in picture window " << picture;
        EXPECT_NE(std::find(colours.begin(), colours.end(), yellow), colours.end());
    }
}

TEST(Tallyrodm, StrayWordsGiveTheUsageAndStatusOne)
{
    const std::vector<std::vector<std::string>> cases = {{"abacus.txt"}, {"-base", "8"}, {"-delay", "0", "x"}};
    for (const auto &args : cases) {
        SCOPED_TRACE(args.front());
        Started run(args);
        EXPECT_EQ(run.program.Wait(), 1);
        EXPECT_EQ(run.program.Stderr(), kUsage);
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
        const Windows w = FindWindows(run);
        ASSERT_NE(w.abacus, 0U);
        /* The keyboard focus follows the pointer. */
        user::MoveTo(run.program.display(), w.abacus, w.abacusPlace.width / 2, w.abacusPlace.height / 2);
        user::Key(run.program.display(), c.key, c.control);
        EXPECT_EQ(run.program.Wait(), 0);
    }
}
