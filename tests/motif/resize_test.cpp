/*
 * tallyrodm's window resized as a window manager or `xdotool windowsize`
 * resizes it: at every size on the way the legend and the value label keep
 * their natural heights and the abacus takes what is left; back at the first
 * size every window is where it was and the window shows what it showed.
 */
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "Program.h"
#include "XTestEnv.h"

namespace {

struct Shape {
    Window window;
    int x, y, width, height;
    bool operator==(const Shape &) const = default;
};

void PrintTo(const Shape &s, std::ostream *out)
{
    *out << "0x" << std::hex << s.window << std::dec << " " << s.width << "x" << s.height << "+" << s.x << "+"
         << s.y;
}

std::vector<Window> ChildrenOf(Display *display, Window window)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    std::vector<Window> all;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children != nullptr) {
        all.assign(children, children + count);
        XFree(children);
    }
    return all;
}

/* Every viewable window under window (itself included), parents before their
 * children, each with its place in its parent: sashes, panes, legend. */
void AddTree(Display *display, Window window, std::vector<Shape> &tree)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a) || a.map_state != IsViewable)
        return;
    tree.push_back({window, a.x, a.y, a.width, a.height});
    for (Window child : ChildrenOf(display, window))
        AddTree(display, child, tree);
}
std::vector<Shape> Tree(Display *display, Window window)
{
    std::vector<Shape> tree;
    AddTree(display, window, tree);
    return tree;
}

Shape ShapeOf(Display *display, Window window)
{
    XWindowAttributes a{};
    XGetWindowAttributes(display, window, &a);
    return {window, a.x, a.y, a.width, a.height};
}

/* The two widest viewable children of a paned window, top first: its panes
 * (the sashes are small). */
std::vector<Window> Panes(Display *display, Window paned)
{
    std::vector<Shape> shapes;
    for (Window child : ChildrenOf(display, paned)) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display, child, &a) && a.map_state == IsViewable)
            shapes.push_back({child, a.x, a.y, a.width, a.height});
    }
    std::sort(shapes.begin(), shapes.end(), [](const Shape &a, const Shape &b) { return a.width > b.width; });
    shapes.resize(std::min<std::size_t>(shapes.size(), 2));
    std::sort(shapes.begin(), shapes.end(), [](const Shape &a, const Shape &b) { return a.y < b.y; });
    std::vector<Window> panes;
    for (const Shape &s : shapes)
        panes.push_back(s.window);
    return panes;
}

/* Every pixel of a window, row by row (empty when it cannot be read). */
std::vector<unsigned long> Picture(Display *display, Window window)
{
    const Shape s = ShapeOf(display, window);
    std::vector<unsigned long> pixels;
    XImage *image = XGetImage(display, window, 0, 0, static_cast<unsigned>(s.width),
                              static_cast<unsigned>(s.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int y = 0; y < s.height; y++)
        for (int x = 0; x < s.width; x++)
            pixels.push_back(XGetPixel(image, x, y));
    XDestroyImage(image);
    return pixels;
}

template <typename Condition> bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct Size {
    int width, height;
};

struct Sequence {
    const char *name;
    std::vector<Size> sizes; /* each run ends at the first size again */
};

void PrintTo(const Sequence &sequence, std::ostream *out) { *out << sequence.name; }

class TallyrodmResized : public testing::TestWithParam<Sequence> {};

TEST_P(TallyrodmResized, KeepsLegendAndLabelAndGivesTheRestToTheAbacus)
{
    Program program(TALLYRODM_BINARY, "tallyrodm", {"-delay", "0"});
    Display *display = program.display();
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0U);
    const Window panel = FirstChild(display, shell);
    const std::vector<Window> outer = Panes(display, panel);
    ASSERT_EQ(outer.size(), 2U) << "the panel and the abacus";
    const Window panel2 = outer[0], abacus = outer[1];
    const std::vector<Window> inner = Panes(display, panel2);
    ASSERT_EQ(inner.size(), 2U) << "the legend and the value label";
    const Window legend = inner[0], label = inner[1];

    /* A move of the units bead, so that the label shows a value of its own,
     * not its name "0". */
    const Shape abacusAtStart = ShapeOf(display, abacus);
    AbacusHost layout({}, abacusAtStart.width, abacusAtStart.height, false);
    const auto [bx, by] = CellCentre(layout.part(), DECK_BOTTOM, 0, 3);
    ASSERT_TRUE(Eventually([&] { return PixelOf(display, abacus, bx, by) == BlackPixel(display, 0); }))
        << "the abacus is drawn";
    const std::vector<unsigned long> labelAtZero = Picture(display, label);
    user::Click(display, abacus, bx, by);
    ASSERT_TRUE(Eventually([&] {
        const std::vector<unsigned long> now = Picture(display, label);
        return now != labelAtZero && std::any_of(now.begin(), now.end(),
                                                 [&](unsigned long p) { return p != now.front(); });
    })) << "the label shows the move";

    const Shape start = ShapeOf(display, shell);
    const std::vector<Shape> treeAtStart = Tree(display, shell);
    const std::vector<unsigned long> pictureAtStart = Picture(display, shell);
    const int legendHeight = ShapeOf(display, legend).height, labelHeight = ShapeOf(display, label).height;
    const int panelHeight = ShapeOf(display, panel2).height;

    std::vector<Size> sizes = GetParam().sizes;
    sizes.push_back({start.width, start.height});
    for (const Size &size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        XResizeWindow(display, shell, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height));
        const int abacusWidth = std::max(1, abacusAtStart.width + size.width - start.width);
        const int abacusHeight = std::max(1, abacusAtStart.height + size.height - start.height);
        EXPECT_TRUE(Eventually([&] {
            const Shape a = ShapeOf(display, abacus);
            return ShapeOf(display, panel).height == size.height && a.width == abacusWidth &&
                   a.height == abacusHeight && ShapeOf(display, legend).height == legendHeight &&
                   ShapeOf(display, label).height == labelHeight && ShapeOf(display, panel2).height == panelHeight;
        })) << "legend " << ShapeOf(display, legend).height << " (was " << legendHeight << "), label "
            << ShapeOf(display, label).height << " (was " << labelHeight << "), panel "
            << ShapeOf(display, panel2).height << " (was " << panelHeight << "), abacus "
            << testing::PrintToString(ShapeOf(display, abacus)) << " (" << abacusWidth << "x" << abacusHeight
            << " expected)";
    }

    /* Back at the first size: the same windows in the same places, the sashes
     * among them, and the same picture, the label's value included. */
    EXPECT_TRUE(Eventually([&] { return Tree(display, shell) == treeAtStart; }))
        << testing::PrintToString(Tree(display, shell)) << "\nat the start "
        << testing::PrintToString(treeAtStart);
    EXPECT_TRUE(Eventually([&] { return Picture(display, shell) == pictureAtStart; }))
        << "the window does not show what it showed at the start";
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, TallyrodmResized,
    testing::Values(Sequence{"Low", {{408, 60}}}, Sequence{"Tiny", {{1, 1}}}, Sequence{"Huge", {{3000, 3000}}},
                    Sequence{"FlatThenNarrow", {{408, 1}, {1, 273}}},
                    Sequence{"TinyHugeLow", {{1, 1}, {3000, 3000}, {408, 60}}}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
