/*
 * Abacus widget: public interface.
 *
 * Resources (name, class, type, default):
 *   width           Width         Dimension  400
 *   height          Height        Dimension  200
 *   bars            Bars          Int        12     rails, 1 and up
 *   base            Base          Int        10     radix; only 10 is accepted
 *   spaces          Spaces        Int        2      empty slots on each rail, 1 and up
 *   foreground      Foreground    Pixel      XtDefaultForeground  frame and rails
 *   beadColor       Foreground    Pixel      XtDefaultForeground  bead fill
 *   beadBorder      Foreground    Pixel      XtDefaultForeground  bead outline
 *   topNumber       TopNumber     Int        2      beads per rail, upper deck, 1..10
 *   bottomNumber    BottomNumber  Int        5      beads per rail, lower deck, 1..10
 *   topFactor       TopFactor     Int        5      worth of an upper bead, 1..10
 *   bottomFactor    BottomFactor  Int        1      worth of a lower bead, 1..10
 *   topOrient       TopOrient     Boolean    FALSE  True: the lower group counts
 *   bottomOrient    BottomOrient  Boolean    FALSE
 *   delay           Delay         Int        100    milliseconds between animation steps
 *   selectCallback  Callback      Callback   NULL   called with AbacusSelectData *
 */
#ifndef TALLYROD_ABACUS_H
#define TALLYROD_ABACUS_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

#define XtNbars "bars"
#define XtCBars "Bars"
#define XtNbase "base"
#define XtCBase "Base"
#define XtNspaces "spaces"
#define XtCSpaces "Spaces"
#define XtNbeadColor "beadColor"
#define XtNbeadBorder "beadBorder"
#define XtNtopNumber "topNumber"
#define XtCTopNumber "TopNumber"
#define XtNbottomNumber "bottomNumber"
#define XtCBottomNumber "BottomNumber"
#define XtNtopFactor "topFactor"
#define XtCTopFactor "TopFactor"
#define XtNbottomFactor "bottomFactor"
#define XtCBottomFactor "BottomFactor"
#define XtNtopOrient "topOrient"
#define XtCTopOrient "TopOrient"
#define XtNbottomOrient "bottomOrient"
#define XtCBottomOrient "BottomOrient"
#define XtNdelay "delay"
#define XtCDelay "Delay"
#define XtNselectCallback "selectCallback"

/* Call data of selectCallback.  value is the counter without leading zeros;
 * it belongs to the widget and is valid only during the call. */
typedef struct {
    int kind; /* not used */
    char *value;
} AbacusSelectData;

typedef struct _AbacusClassRec *AbacusWidgetClass;
typedef struct _AbacusRec *AbacusWidget;

extern WidgetClass abacusWidgetClass;

/*
 * The keys under any keyboard layout, for a host's key translator.  keysym
 * is what the host's translator found for the key (XtTranslateKey, or
 * XmTranslateKey under Motif); returned as it is when the group in use
 * (from modifiers) has Latin letters, and for keys that mean the same in
 * every group (Return, the arrows, the function keys, Motif's virtual
 * keys).  Otherwise the key gives the keysym it has, with the same
 * modifiers, in the keyboard's first group with Latin letters, or, when the
 * keyboard has none, the keysym of the key in its place on the US layout:
 * under a Russian or Greek layout the key of q still gives q, and
 * translations on Latin letters, the abacus' own among them, act as under
 * a Latin layout.  The toolkit has one key translator a display, for all
 * its widgets: a host installs it (Abacus(3), "Keys under any layout"):
 *
 *   static void LatinKeys(Display *d, KeyCode k, Modifiers m, Modifiers *mr, KeySym *ks)
 *   {
 *       XtTranslateKey(d, k, m, mr, ks);
 *       *ks = AbacusLatinKeysym(d, k, m, *ks);
 *   }
 *   ...
 *   XtSetKeyTranslator(XtDisplay(toplevel), LatinKeys);
 */
extern KeySym AbacusLatinKeysym(Display *display, unsigned int keycode, Modifiers modifiers, KeySym keysym);

#ifdef __cplusplus
}
#endif

#endif
