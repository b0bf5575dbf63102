/* tallyrodm's panel: a legend of the mouse buttons and a label with the value. */
#ifndef TALLYROD_PANEL_H
#define TALLYROD_PANEL_H

#include <array>
#include <string>

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

constexpr int kMouseSize = 16;
using MouseBitmap = std::array<unsigned char, kMouseSize * kMouseSize / 8>;

/* A mouse seen from above, its left or its right button marked (XBM layout). */
extern const MouseBitmap mouseLeftBitmap;
extern const MouseBitmap mouseRightBitmap;

/*
 * The label that shows the value, and the text the program last put into
 * it: the client data of ShowValueInLabel.  `text` is emptied whenever the
 * label's string is set, by anyone (editres), so that the next report puts
 * the value back.
 */
struct ValueLabel {
    Widget label = nullptr;
    std::string text;
};

/* Builds the panel under the shell, its value label into value, and returns
 * the paned window that takes the abacus.  value, made with new, is the
 * label's from then on: it is deleted when the label is destroyed. */
Widget BuildPanel(Widget toplevel, ValueLabel *value);

/* Lets the abacus, made in the paned window BuildPanel returned, take all the
 * height the panel leaves, however large the window; after a change of the
 * window's height the panel has its own height again, wherever the user had
 * moved the sash. */
void AbacusTakesTheRest(Widget abacus);

/* Gives every widget in the panel but the abacus the abacus' keys, q, Ctrl+C
 * and c (its accelerators, when the user set them), as accelerators. */
void PanelKeysToTheAbacus(Widget panel, Widget abacus);

/* The abacus' select procedure: shows the reported value in the label of the
 * ValueLabel given as client data. */
void ShowValueInLabel(Widget w, XtPointer clientData, XtPointer callData);

/* Puts text into a Motif label; anything else is a fatal toolkit error. */
void motif_printf(Widget w, const char *text);

#endif
