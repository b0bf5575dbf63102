/* tallyrodm's panel: legend, mouse pictures, value label and the select procedure. */
#include "Panel.h"

#include <cstring>
#include <limits>

#include <X11/StringDefs.h>
#include <Xm/Xm.h>
#include <Xm/Display.h>
#include <Xm/Label.h>
#include <Xm/PanedW.h>
#include <Xm/RowColumn.h>

#include <tallyrod/Abacus.h>
#include "ShownValue.h"

/* ---- The mouse pictures ---- */

namespace {

/* Sets columns left to right of a row; the leftmost pixel is a byte's least significant bit. */
constexpr void SetColumns(MouseBitmap &bits, int row, int left, int right)
{
    for (int column = left; column <= right; column++)
        bits[static_cast<unsigned>(row * (kMouseSize / 8) + column / 8)] |=
            static_cast<unsigned char>(1U << (column % 8));
}

/* The body, and in rows 2-7 two button blocks two columns wide starting at
 * the given columns; the third button, the marked one, stays clear. */
constexpr MouseBitmap MakeMouse(int firstBlock, int secondBlock)
{
    MouseBitmap bits{};
    for (int row : {0, 15})
        SetColumns(bits, row, 3, 12);
    for (int row : {1, 8, 9, 10, 11, 12, 14})
        SetColumns(bits, row, 2, 13);
    SetColumns(bits, 13, 2, 9);
    SetColumns(bits, 13, 13, 13);
    for (int row = 2; row <= 7; row++) {
        SetColumns(bits, row, 2, 3);
        SetColumns(bits, row, 12, 13);
        SetColumns(bits, row, firstBlock, firstBlock + 1);
        SetColumns(bits, row, secondBlock, secondBlock + 1);
    }
    return bits;
}

} // namespace

/* The marked button is the clear one: columns 4-5 on the left, 10-11 on the right. */
constexpr MouseBitmap mouseLeftData = MakeMouse(6, 9);
constexpr MouseBitmap mouseRightData = MakeMouse(5, 8);
const MouseBitmap mouseLeftBitmap = mouseLeftData;
const MouseBitmap mouseRightBitmap = mouseRightData;

/* ---- The widget tree ---- */

namespace {

/* The legend texts with their terminators, as the toolkit's String converter takes them. */
constexpr char kMoveText[] = "Move bead";
constexpr char kClearText[] = "    Clear";

/* Toolkit varargs are read as XtArgVal. */
constexpr XtArgVal Value(long v) { return static_cast<XtArgVal>(v); }

/*
 * A Motif label asks the server for the size and depth of a pixmap it did
 * not make (a GetGeometry, one round trip each).  A pixmap that Motif's image
 * cache makes, from an image installed under a name, is known to it: the
 * label asks nothing.
 */
Pixmap MousePixmap(Widget rowcol, const char *name, const MouseBitmap &bits, Pixel foreground, Pixel background)
{
    Screen *screen = XtScreen(rowcol);
    /* The cache keeps the image, and the image the bits (never freed). */
    XImage *image = XCreateImage(XtDisplay(rowcol), DefaultVisualOfScreen(screen), 1, XYBitmap, 0,
                                 reinterpret_cast<char *>(const_cast<unsigned char *>(bits.data())), kMouseSize,
                                 kMouseSize, 8, kMouseSize / 8);
    image->byte_order = LSBFirst; /* as XBM data are laid out */
    image->bitmap_bit_order = LSBFirst;
    XmInstallImage(image, const_cast<char *>(name));
    return XmGetPixmapByDepth(screen, const_cast<char *>(name), foreground, background, DefaultDepthOfScreen(screen));
}

Widget TextLabel(const char *name, Widget parent, const char *text, int size)
{
    return XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XtVaTypedArg, XmNlabelString, XmRString,
                                   text, size, nullptr);
}

Widget PixmapLabel(const char *name, Widget parent, Pixmap picture)
{
    return XtVaCreateManagedWidget(name, xmLabelWidgetClass, parent, XmNlabelType, Value(XmPIXMAP),
                                   XmNlabelPixmap, picture, nullptr);
}

/* The height a widget asks for; its own layout may not have run yet. */
Dimension NaturalHeight(Widget w)
{
    XtWidgetGeometry preferred{};
    XtQueryGeometry(w, nullptr, &preferred);
    if (preferred.request_mode & CWHeight)
        return preferred.height;
    Dimension height = 0;
    XtVaGetValues(w, XmNheight, &height, nullptr);
    return height;
}

} // namespace

namespace {

/* The toolkit's hook after every XtSetValues of the display: a string put
 * into the value label, by the program or by anyone else, is not known to
 * be the shown text until the program sets it again. */
void ForgetTheShownText(Widget, XtPointer clientData, XtPointer callData)
{
    const auto *change = static_cast<const XtChangeHookDataRec *>(callData);
    auto &shown = *static_cast<ValueLabel *>(clientData);
    if (change->widget != shown.label || strcmp(change->type, XtHsetValues) != 0)
        return;
    const auto *set = static_cast<const XtChangeHookSetValuesDataRec *>(change->event_data);
    for (Cardinal i = 0; i < set->num_args; i++)
        if (strcmp(set->args[i].name, XmNlabelString) == 0)
            shown.text.clear();
}

/* The label's destroy callback: its record goes with it, and the hook that reads the record. */
void ForgetValueLabel(Widget label, XtPointer clientData, XtPointer)
{
    XtRemoveCallback(XtHooksOfDisplay(XtDisplay(label)), XtNchangeHook, ForgetTheShownText, clientData);
    delete static_cast<ValueLabel *>(clientData);
}

} // namespace

Widget BuildPanel(Widget toplevel, ValueLabel *value)
{
    /* Nothing on the panel is there to be dragged.  A Motif label starts a
     * drag of its text or picture at a press of button 2, and a drag grabs
     * the server until the button comes up: a button that another client
     * gives (XTest, as remote desktops do) then never comes up, and the whole
     * display stands still while the program spins.  The display object's
     * switch for drags from labels turns that off for every label of the
     * program; the display object has no set_values of its own, so the new
     * value takes at once. */
    XtVaSetValues(XmGetXmDisplay(XtDisplay(toplevel)), XmNenableUnselectableDrag, Value(False), nullptr);

    Widget panel = XtCreateManagedWidget("panel", xmPanedWindowWidgetClass, toplevel, nullptr, 0);
    Widget panel2 =
        XtVaCreateManagedWidget("panel2", xmPanedWindowWidgetClass, panel, XmNseparatorOn, Value(False),
                                XmNsashWidth, Value(1), XmNsashHeight, Value(1), nullptr);
    Widget rowcol = XtVaCreateManagedWidget("Rowcol", xmRowColumnWidgetClass, panel2, XmNnumColumns, Value(4),
                                            XmNpacking, Value(XmPACK_COLUMN), nullptr);

    /* The pictures take the row-column's colours, so "-bg" reaches them too. */
    Pixel foreground, background;
    XtVaGetValues(rowcol, XtNforeground, &foreground, XtNbackground, &background, nullptr);
    const Pixmap left = MousePixmap(rowcol, "tallyrodmMouseLeft", mouseLeftBitmap, foreground, background);
    const Pixmap right = MousePixmap(rowcol, "tallyrodmMouseRight", mouseRightBitmap, foreground, background);

    TextLabel("mouseLeftText", rowcol, kMoveText, sizeof kMoveText);
    PixmapLabel("mouseLeft", rowcol, left);
    TextLabel("mouseRightText", rowcol, kClearText, sizeof kClearText);
    PixmapLabel("mouseRight", rowcol, right);

    /* No label string: it shows its name, "0", until the first report. */
    value->label = XtCreateManagedWidget("0", xmLabelWidgetClass, panel2, nullptr, 0);
    XtAddCallback(value->label, XtNdestroyCallback, ForgetValueLabel, value);
    XtAddCallback(XtHooksOfDisplay(XtDisplay(toplevel)), XtNchangeHook, ForgetTheShownText, value);

    /* Whatever the window's size, the legend and the value label keep the
     * heights they ask for, and the panel above the abacus never gets less
     * than it needs for both (with no minimum a paned window shrinks its
     * panes to 1 pixel and never gives them back).  A pane whose smallest
     * and largest heights are equal has no sash: the user cannot drag the
     * label down to a sliver either.  The panel may grow when
     * the user moves the sash; after a change of the window's height it has
     * this height again and the abacus the rest (see AbacusTakesTheRest). */
    Dimension margin = 0, spacing = 0;
    XtVaGetValues(panel2, XmNmarginHeight, &margin, XmNspacing, &spacing, nullptr);
    long needed = 2 * margin + spacing;
    for (Widget pane : {rowcol, value->label}) {
        const Dimension natural = NaturalHeight(pane);
        Dimension border = 0;
        XtVaGetValues(pane, XmNborderWidth, &border, nullptr);
        XtVaSetValues(pane, XmNpaneMinimum, Value(natural), XmNpaneMaximum, Value(natural), nullptr);
        needed += natural + 2 * border;
    }
    XtVaSetValues(panel2, XmNpaneMinimum, Value(needed), XmNskipAdjust, Value(True), nullptr);
    return panel;
}

namespace {

/*
 * Runs before the shell's own handler lays the window out at a new size.  A
 * paned window remembers the height the user gave a pane with the sash and,
 * on a resize, takes what it lacks from the abacus alone: after the sash was
 * moved down, a lower window would keep the panel above the abacus at that
 * height and push the abacus and the sash out of the window for good.  So,
 * while the panes still fit the old size, the panel gets back the height it
 * needs, for a moment its largest, and the abacus the rest; the resize then
 * goes to the abacus, and the sash moves the split again as before.
 */
void PanelBackToItsHeight(Widget shell, XtPointer clientData, XEvent *event, Boolean *)
{
    if (event->type != ConfigureNotify || event->xconfigure.window != XtWindow(shell))
        return;
    Dimension shellHeight = 0;
    Boolean shellResizes = False;
    XtVaGetValues(shell, XmNheight, &shellHeight, XmNallowShellResize, &shellResizes, nullptr);
    if (event->xconfigure.height == shellHeight)
        return;
    const Widget abacus = static_cast<Widget>(clientData);
    const Widget panel = XtParent(abacus);
    const Widget panel2 = XtNameToWidget(panel, "panel2");
    Dimension needed = 0, maximum = 0, height = 0;
    Boolean resizes = False;
    XtVaGetValues(panel2, XmNpaneMinimum, &needed, XmNpaneMaximum, &maximum, XmNheight, &height,
                  XmNallowResize, &resizes, nullptr);
    Position abacusY = 0;
    Dimension abacusHeight = 0, abacusBorder = 0, panelHeight = 0;
    XtVaGetValues(abacus, XmNy, &abacusY, XmNheight, &abacusHeight, XmNborderWidth, &abacusBorder, nullptr);
    XtVaGetValues(panel, XmNheight, &panelHeight, nullptr);
    if (height <= needed || abacusY + abacusHeight + 2 * abacusBorder > panelHeight)
        return;

    /* A change of a pane's limits makes the paned window ask the shell for
     * the height of its panes as they stand: the shell must refuse, the
     * window's size is the user's.  The panel's own request for its smaller
     * height is then granted, as the abacus has taken what it gives up.  A
     * pane whose smallest and largest heights are equal would lose its sash. */
    if (shellResizes)
        XtVaSetValues(shell, XmNallowShellResize, Value(False), nullptr);
    XtVaSetValues(panel2, XmNallowResize, Value(True), XmNpaneMinimum, Value(needed - 1), XmNpaneMaximum,
                  Value(needed), nullptr);
    XtVaSetValues(panel2, XmNallowResize, Value(resizes), XmNpaneMinimum, Value(needed), XmNpaneMaximum,
                  Value(maximum), nullptr);
    if (shellResizes)
        XtVaSetValues(shell, XmNallowShellResize, Value(True), nullptr);
}

} // namespace

void AbacusTakesTheRest(Widget abacus)
{
    /* A paned window gives a pane no more than 1000 pixels by default. */
    XtVaSetValues(abacus, XmNpaneMaximum, Value(std::numeric_limits<Dimension>::max()), nullptr);
    const Widget shell = XtParent(XtParent(abacus));
    XtInsertEventHandler(shell, StructureNotifyMask, False, PanelBackToItsHeight, abacus, XtListHead);
}

/* ---- The keys ---- */

namespace {

/* Ahead of the widgets' own translations: a Motif manager takes every key
 * for its gadgets. */
constexpr char kAbacusKeys[] = "#override\n"
                               "<KeyPress>q: quit()\n"
                               "Ctrl<KeyPress>C: quit()\n"
                               "<KeyPress>c: clear()";

void InstallKeys(Widget w, Widget abacus)
{
    if (w == abacus || !XtIsWidget(w))
        return;
    XtInstallAccelerators(w, abacus);
    if (!XtIsComposite(w))
        return;
    WidgetList children = nullptr;
    Cardinal count = 0;
    XtVaGetValues(w, XmNchildren, &children, XmNnumChildren, &count, nullptr);
    for (Cardinal i = 0; i < count; i++)
        InstallKeys(children[i], abacus);
}

} // namespace

/*
 * A key reaches the widget under the pointer, or the shell when the pointer
 * is off the window, and Motif's shell hands the shell's keys to the paned
 * window.  The abacus' accelerators, its keys unless the user gave it
 * others, act on it from every widget of the panel; the toolkit's focus
 * stays Motif's, so that a sash, which takes the focus with the pointer
 * over it, keeps its own keys.
 */
void PanelKeysToTheAbacus(Widget panel, Widget abacus)
{
    XtAccelerators keys = nullptr;
    XtVaGetValues(abacus, XtNaccelerators, &keys, nullptr);
    if (keys == nullptr)
        XtVaSetValues(abacus, XtNaccelerators, XtParseAcceleratorTable(kAbacusKeys), nullptr);
    InstallKeys(panel, abacus);
}

/* ---- The value ---- */

/*
 * Every repaint of the abacus reports its value, mostly the one shown
 * already.  A new string would make the label clear itself with exposures
 * and redraw at the Expose, a second wake-up of the program at every
 * repaint for the same picture; so the label is set only when its text
 * would change, or when anyone has set another string since (the hook
 * above empties the text then), and the value goes back in.  A repaint
 * asks the label nothing: its Motif code stays out of the way.
 */
void ShowValueInLabel(Widget, XtPointer clientData, XtPointer callData)
{
    auto &shown = *static_cast<ValueLabel *>(clientData);
    const auto *data = static_cast<const AbacusSelectData *>(callData);
    std::string text = ShownValue(data->value);
    if (text == shown.text)
        return;
    motif_printf(shown.label, text.c_str());
    shown.text = std::move(text);
}

void motif_printf(Widget w, const char *text)
{
    if (!XtIsSubclass(w, xmLabelWidgetClass))
        XtError("motif_printf() requires a Label Widget");
    XmString label = XmStringCreate(const_cast<char *>(text), const_cast<char *>(XmFONTLIST_DEFAULT_TAG));
    Arg arg;
    XtSetArg(arg, XmNlabelString, label);
    XtSetValues(w, &arg, 1);
    XmStringFree(label);
}
