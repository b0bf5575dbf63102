/* Abacus widget: routines the widget's sources call on each other. */
#ifndef TALLYROD_ABACUSINT_H
#define TALLYROD_ABACUSINT_H

#include <cstdint>

#include "AbacusP.h"

/* Class and life cycle */
void ValidateResources(AbacusWidget w);
void RebuildBeads(AbacusWidget w);
[[noreturn]] void AbacusOutOfMemory();

/* Counter */
void AddToDigits(AbacusWidget w, int amount, int place);
void SubtractFromDigits(AbacusWidget w, int amount, int place);
Boolean CounterIsZero(AbacusWidget w);
void ReportValue(AbacusWidget w);

/* Layout and painting */

/*
 * The layout as the resize method computes it, before it is stored in the
 * widget's 16-bit fields.  Drawing and the hit test work from these wide
 * values so that an abacus larger than the 16-bit range is still drawn
 * correctly where it shows in the window.
 */
struct WideLayout {
    long long gapX, gapY;
    long long pitchX, pitchY;
    long long beadX, beadY;
    long long frameWidth;
    long long topHeight, bottomHeight;
    long long originX, originY;
};
WideLayout ComputeLayout(AbacusWidget w);
WideLayout ComputeLayout(AbacusWidget w, long long width, long long height);
void Resize(Widget w);
/* What resize stores, for a size of the caller's choosing. */
void StoreLayout(AbacusWidget w, Dimension width, Dimension height);
void Redisplay(Widget w, XEvent *event, Region region);
void PaintFrame(AbacusWidget w, GC gc);
void PaintAllBeads(AbacusWidget w, GC fillGC, GC outlineGC);
void PaintBead(AbacusWidget w, GC fillGC, GC outlineGC, int deck, int rail, int slot);
void FillCircle(Display *display, Drawable drawable, GC gc, int diameter, int cx, int cy);
void OutlineCircle(Display *display, Drawable drawable, GC gc, int diameter, int cx, int cy);

/* Actions and moves */
void QuitAbacus(Widget w, XEvent *event, String *params, Cardinal *numParams);
void SelectAbacus(Widget w, XEvent *event, String *params, Cardinal *numParams);
void ReleaseAbacus(Widget w, XEvent *event, String *params, Cardinal *numParams);
void ClearAbacus(Widget w, XEvent *event, String *params, Cardinal *numParams);
Boolean PointToBead(AbacusWidget w, int x, int y, int *deck, int *rail, int *slot);
void MoveBeadsToSlot(AbacusWidget w, int deck, int rail, int slot);
void ShiftBeadsUp(AbacusWidget w, int deck, int rail, int slot);
void ShiftBeadsDown(AbacusWidget w, int deck, int rail, int slot);
void ZeroAllRails(AbacusWidget w);
void SleepMicroseconds(std::uint32_t microseconds);
void SleepMilliseconds(int milliseconds);

#endif
