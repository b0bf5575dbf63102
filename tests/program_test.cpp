/* The real tallyrod: its display, window, colours, options, title and icon (bad input: tests/robustness). */
#include <gtest/gtest.h>

#include "Program.h"

namespace {

// The build defines the path of the program under test.
const std::string kBinary = TALLYROD_BINARY;

TEST(Program, UnreachableDisplayEndsWithTheToolkitsMessage)
{
    // The second argument is the name the program is started under, separate from the binary's
    // path.
    Program program(kBinary, "tallyrod", {"-display", ":9999"});
    const auto status = program.Wait();
    ASSERT_TRUE(status.has_value());
    EXPECT_NE(*status, 0);
    EXPECT_NE(program.Stderr().find("Can't open display"), std::string::npos) << program.Stderr();
}

TEST(Program, TitleShowsProgramNameAndValueAfterTheFirstExposure)
{
    // The -title option gives a starting title that differs from the expected one, so the wait can
    // only succeed once the program has set its own.
    Program program(kBinary, "tallyrod", {"-title", "before"});
    ASSERT_NE(program.FindWindow(), 0u);
    EXPECT_TRUE(program.WaitForTitle("tallyrod =0")) << program.Title();
}

TEST(Program, TitleKeepsTheWholePathAndLongNames)
{
    // The name is 5 + 300 + 9 = 314 characters long and need not exist as a file, since kBinary is
    // what runs. A title cut to the last path component, or to a short buffer, would not match.
    const std::string longName = "/tmp/" + std::string(300, 'n') + "/tallyrod";
    Program program(kBinary, longName, {});
    ASSERT_NE(program.FindWindow(), 0u);
    EXPECT_TRUE(program.WaitForTitle(longName + " =0")) << program.Title();
}

TEST(Program, ColoursReachFrameBeadsOutlinesAndBackground)
{
    Program program(kBinary, "tallyrod", {"-bead", "blue", "-fg", "red", "-bd", "green", "-bg", "yellow"});
    ASSERT_NE(program.FindWindow(), 0u);
    ASSERT_TRUE(program.WaitForTitle("tallyrod =0"));
    Display *d = program.display();
    // Falls back to the shell itself when it has no child window.
    const Window abacus = FirstChild(d, program.Shell()) ? FirstChild(d, program.Shell()) : program.Shell();
    /* Default layout: frame from (4, 3), rails at x = 24 + 32 c; the bead of rail 0,
     * upper deck, slot 3, its outline's bottom row 8 rows below its centre. */
    const auto [x, y] = BeadCentre({}, DECK_TOP, 0, 3);
    EXPECT_EQ(PixelOf(d, abacus, 4, 3), NamedPixel(d, "red")) << "frame corner";
    // At y = 20 the upper deck's first slot is empty at rest, so the rail of column 5, at x = 184,
    // is visible.
    EXPECT_EQ(PixelOf(d, abacus, 24 + 32 * 5, 20), NamedPixel(d, "red")) << "a rail in the gap";
    // The rail passes through this point too, so blue also shows that beads are drawn over rails.
    EXPECT_EQ(PixelOf(d, abacus, x, y), NamedPixel(d, "blue")) << "bead body";
    EXPECT_EQ(PixelOf(d, abacus, x, y + 8), NamedPixel(d, "green")) << "bead outline, bottom row";
    EXPECT_EQ(PixelOf(d, abacus, 2, 2), NamedPixel(d, "yellow")) << "background";
    // The frame's left edge is at x = 4 and the first bead begins at 12, so x = 10 meets neither.
    EXPECT_EQ(PixelOf(d, abacus, 10, 30), NamedPixel(d, "yellow")) << "inside the frame, off the rails";
}

TEST(Program, ForegroundAloneColoursEverything)
{
    // Beads and outlines are given no colour of their own here and must take the foreground's.
    Program program(kBinary, "tallyrod", {"-fg", "red"});
    ASSERT_NE(program.FindWindow(), 0u);
    ASSERT_TRUE(program.WaitForTitle("tallyrod =0"));
    Display *d = program.display();
    const Window abacus = FirstChild(d, program.Shell());
    const auto [x, y] = BeadCentre({}, DECK_TOP, 0, 3);
    EXPECT_EQ(PixelOf(d, abacus, x, y), NamedPixel(d, "red")) << "bead body";
    EXPECT_EQ(PixelOf(d, abacus, x, y + 8), NamedPixel(d, "red")) << "bead outline, bottom row";
    EXPECT_EQ(PixelOf(d, abacus, 4, 3), NamedPixel(d, "red"));
}

TEST(Program, OptionsReachTheWidget)
{
    /* 20 rails in 400 pixels: pitch 19, the rightmost rail at x = 380. */
    Program program(kBinary, "tallyrod", {"-bars", "20", "-fg", "red", "-bg", "white"});
    ASSERT_NE(program.FindWindow(), 0u);
    ASSERT_TRUE(program.WaitForTitle("tallyrod =0"));
    Display *d = program.display();
    const Window abacus = FirstChild(d, program.Shell());
    // The frame is 20 x 19 + 10 = 390 wide, so the origin is 6 and the rail is at 6 + 8 + 19 x 19
    // + 5 = 380. With the default twelve rails there would be one at 376 instead, which the next
    // check rules out.
    EXPECT_EQ(PixelOf(d, abacus, 380, 20), NamedPixel(d, "red"));
    EXPECT_EQ(PixelOf(d, abacus, 376, 20), NamedPixel(d, "white"));
}

TEST(Program, ResourceFileSettingsReachTheWidget)
{
    // The same layout as in OptionsReachTheWidget, this time set through resources of the widget
    // named abacus.
    Program program(kBinary, "tallyrod", {"-xrm", "*abacus.bars: 20", "-xrm", "*abacus.foreground: red"});
    ASSERT_NE(program.FindWindow(), 0u);
    ASSERT_TRUE(program.WaitForTitle("tallyrod =0"));
    Display *d = program.display();
    EXPECT_EQ(PixelOf(d, FirstChild(d, program.Shell()), 380, 20), NamedPixel(d, "red"));
}

TEST(Program, IconIsSetOnTheShell)
{
    Program program(kBinary, "tallyrod", {});
    ASSERT_NE(program.FindWindow(), 0u);
    // Xlib allocates the hints, and they are freed at the end of the test.
    XWMHints *hints = XGetWMHints(program.display(), program.Shell());
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & IconPixmapHint);
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_TRUE(hints->input);
    Window root;
    int x, y;
    // The zeros make the size and depth checks fail if XGetGeometry fails and sets nothing.
    unsigned w = 0, h = 0, border, depth = 0;
    XGetGeometry(program.display(), hints->icon_pixmap, &root, &x, &y, &w, &h, &border, &depth);
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 64u);
    EXPECT_EQ(depth, 1u);

    /* The picture: frame, middle bar, seven rails, beads 4, 6, 6, 4 wide at rest. */
    XImage *icon = XGetImage(program.display(), hints->icon_pixmap, 0, 0, 64, 64, 1, XYPixmap);
    ASSERT_NE(icon, nullptr);
    struct Point {
        int row, column;
        bool set;
    };
    // Most points sit on either side of an edge. The first rail fills columns 7 and 8: row 5 is
    // set only there, row 10 from 6 to 9 (bead width 4), row 11 from 5 to 10 (width 6). The
    // seventh rail is 6 x 8 columns further on, at 55 and 56.
    const Point points[] = {
        {0, 0, true},    {2, 63, true},   {63, 30, true},  {30, 1, true},   {30, 62, true},  {3, 3, false},
        {19, 30, true},  {20, 30, true},  {21, 4, false},  {5, 7, true},    {5, 8, true},    {5, 6, false},
        {5, 9, false},   {9, 6, false},   {10, 5, false},  {10, 6, true},   {10, 9, true},   {10, 10, false},
        {11, 4, false},  {11, 5, true},   {11, 10, true},  {11, 11, false}, {13, 5, false},  {13, 6, true},
        {14, 6, false},  {14, 7, true},   {15, 6, true},   {18, 9, true},   {36, 6, false},  {37, 6, true},
        {41, 6, false},  {41, 7, true},   {42, 6, true},   {60, 9, true},   {60, 10, false}, {58, 53, true},
        {58, 58, true},  {58, 59, false}, {58, 52, false}, {30, 55, true},  {30, 56, true},  {30, 57, false},
        {30, 59, false}, {25, 15, true},  {25, 14, false}, {12, 29, true},  {12, 28, false}, {12, 34, true},
    };
    for (const Point &p : points)
        EXPECT_EQ(XGetPixel(icon, p.column, p.row) != 0, p.set) << "row " << p.row << " column " << p.column;
    XDestroyImage(icon);
    XFree(hints);
}

} // namespace
