/* Abacus widget: routines the widget's sources call on each other. */
#ifndef TALLYROD_ABACUSINT_H
#define TALLYROD_ABACUSINT_H

#include <cstdint>

#include "AbacusP.h"

namespace tallyrod {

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

/* The layout of an abacus of these rails and slots per rail in a window of the given size. */
WideLayout ComputeLayout(int bars, int topSlots, int bottomSlots, long long width, long long height);

/* The cell of one bead: its top-left pixel and the bead's size (beadX, beadY).
 * The bead's centre is (x + width / 2, y + height / 2). */
struct BeadBox {
    long long x, y, width, height;
};
BeadBox BeadCell(const WideLayout &l, int bars, int deck, int rail, int slot);

void Resize(Widget w);
/* What resize stores, for a size of the caller's choosing. */
void StoreLayout(AbacusWidget w, Dimension width, Dimension height);
void Redisplay(Widget w, XEvent *event, Region region);
void PaintFrame(AbacusWidget w, GC gc);
void PaintAllBeads(AbacusWidget w, GC fillGC, GC outlineGC);
void PaintBead(AbacusWidget w, GC fillGC, GC outlineGC, int deck, int rail, int slot);
void FillCircle(Display *display, Drawable drawable, GC gc, long long diameter, long long cx, long long cy);
void OutlineCircle(Display *display, Drawable drawable, GC gc, long long diameter, long long cx, long long cy);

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

} // namespace tallyrod

#endif
