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

#ifdef __cplusplus
}
#endif

#endif
