/*
 * baremotif: tallyrodm's window without the abacus, as a yardstick for
 * start-up.
 *
 * The same panel tree (paned windows, the legend of two texts and two mouse
 * pictures, the value label "0"), the same shell settings, and a Core widget
 * of the abacus' default size, 400 x 200, where the abacus would be.
 */
#include <array>

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <Xm/Xm.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>
#include <Xm/RowColumn.h>

namespace {

constexpr int kMouseSize = 16;
using MouseBitmap = std::array<unsigned char, kMouseSize * kMouseSize / 8>;

/* A mouse seen from above, its buttons in rows 2 to 7; clear columns are the marked button. */
MouseBitmap Mouse(std::array<int, 4> clearColumns)
{
    MouseBitmap bits{};
    auto set = [&bits](int row, int first, int last) {
        for (int c = first; c <= last; c++)
            bits[row * 2 + c / 8] |= static_cast<unsigned char>(1 << (c % 8));
    };
    auto clear = [&bits](int row, int c) { bits[row * 2 + c / 8] &= static_cast<unsigned char>(~(1 << (c % 8))); };
    set(0, 3, 12);
    set(15, 3, 12);
    for (int row : {1, 8, 9, 10, 11, 12, 14})
        set(row, 2, 13);
    set(13, 2, 9);
    set(13, 13, 13);
    for (int row = 2; row <= 7; row++) {
        set(row, 2, 13);
        for (int c : clearColumns)
            clear(row, c);
    }
    return bits;
}

Pixmap MousePixmap(Widget rowcol, const MouseBitmap &bits)
{
    Pixel fg, bg;
    XtVaGetValues(rowcol, XtNforeground, &fg, XtNbackground, &bg, nullptr);
    Screen *screen = XtScreen(rowcol);
    return XCreatePixmapFromBitmapData(XtDisplay(rowcol), RootWindowOfScreen(screen),
                                       reinterpret_cast<char *>(const_cast<unsigned char *>(bits.data())),
                                       kMouseSize, kMouseSize, fg, bg, DefaultDepthOfScreen(screen));
}

} // namespace

int main(int argc, char **argv)
{
    Widget toplevel = XtInitialize(argv[0], "Baremotif", nullptr, 0, &argc, argv);
    XtVaSetValues(toplevel, XmNkeyboardFocusPolicy, XmPOINTER, nullptr);

    Widget panel = XtCreateManagedWidget("panel", xmPanedWindowWidgetClass, toplevel, nullptr, 0);
    Widget panel2 = XtVaCreateManagedWidget("panel2", xmPanedWindowWidgetClass, panel, XmNseparatorOn, False,
                                            XmNsashWidth, 1, XmNsashHeight, 1, nullptr);
    Widget rowcol = XtVaCreateManagedWidget("Rowcol", xmRowColumnWidgetClass, panel2, XmNnumColumns, 4,
                                            XmNpacking, XmPACK_COLUMN, nullptr);
    /* Marked left button: clear 4-5, 8, 11; marked right button: clear 4, 7, 10-11. */
    const Pixmap left = MousePixmap(rowcol, Mouse({4, 5, 8, 11}));
    const Pixmap right = MousePixmap(rowcol, Mouse({4, 7, 10, 11}));

    XtVaCreateManagedWidget("mouseLeftText", xmLabelWidgetClass, rowcol, XtVaTypedArg, XmNlabelString,
                            XmRString, "Move bead", 10, nullptr);
    XtVaCreateManagedWidget("mouseLeft", xmLabelWidgetClass, rowcol, XmNlabelType, XmPIXMAP, XmNlabelPixmap,
                            left, nullptr);
    XtVaCreateManagedWidget("mouseRightText", xmLabelWidgetClass, rowcol, XtVaTypedArg, XmNlabelString,
                            XmRString, "    Clear", 10, nullptr);
    XtVaCreateManagedWidget("mouseRight", xmLabelWidgetClass, rowcol, XmNlabelType, XmPIXMAP, XmNlabelPixmap,
                            right, nullptr);
    XtCreateManagedWidget("0", xmLabelWidgetClass, panel2, nullptr, 0);

    Arg args[2];
    XtSetArg(args[0], XtNwidth, 400);
    XtSetArg(args[1], XtNheight, 200);
    XtCreateManagedWidget("core", widgetClass, panel, args, 2);
    XtRealizeWidget(toplevel);
    XtMainLoop();
    return 0;
}
