/* Abacus widget: routines the widget's sources call on each other. */
#ifndef TALLYROD_ABACUSINT_H
#define TALLYROD_ABACUSINT_H

#include <algorithm>

#include <tallyrod/AbacusP.h>

/*
 * The layout of the abacus: where the frame, the rails and the bead cells lie
 * in a window of a given size.  It is a function of the rail count, the slots
 * of each deck and the window size alone, kept in wide integers so that an
 * abacus larger than the protocol's 16-bit range is still drawn correctly
 * where it shows in the window.  Drawing and the hit test read this layout and
 * nothing else; resize stores it in the widget's private state, with its
 * 16-bit copy in the record's own fields.
 */
struct WideLayout {
    long long gapX, gapY;
    long long pitchX, pitchY;
    long long beadX, beadY;
    long long frameWidth;
    long long topHeight, bottomHeight;
    long long originX, originY;
    long long width, height; /* the window size the layout was made for */
};

/* A call out of the widget in progress, to its selectCallback list: the
 * widget's destroy marks it, so that the widget touches nothing of itself
 * once the call comes back (see tallyrod::BeginCallOut). */
struct AbacusCall {
    bool destroyed;
    bool toolkitReadsAfter; /* made inside set_values: XtSetValues reads the record after it */
    AbacusCall *outer;      /* the call out that this one runs in, or null */
};

/*
 * The widget's own state beyond the records of the private header, where the
 * record's priv field points.  Only the widget's sources (and the tests, the
 * fuzzers and the benchmarks built with them) know it, so that it may grow
 * without moving a field of a record a subclass was compiled against.
 * Initialize makes it value-initialized in memory from malloc; destroy ends
 * it and frees the memory.
 */
struct _AbacusPrivate {
    WideLayout layout; /* the layout drawn and hit-tested by */
    unsigned rebuilds; /* counts the rebuilds of the beads */
    AbacusCall *calls; /* the calls out in progress, innermost first */
};
typedef struct _AbacusPrivate AbacusPrivate;

namespace tallyrod {

/* The widget as the toolkit's routines take it, and back. */
inline Widget AsWidget(AbacusWidget w) { return reinterpret_cast<Widget>(w); }
inline AbacusWidget AsAbacus(Widget w) { return reinterpret_cast<AbacusWidget>(w); }

/* Class and life cycle */
void ValidateResources(AbacusWidget w);
void RebuildBeads(AbacusWidget w);
[[noreturn]] void AbacusOutOfMemory();

/* Counter */
void AddToDigits(AbacusWidget w, int amount, int place);
void SubtractFromDigits(AbacusWidget w, int amount, int place);
bool CounterIsZero(AbacusWidget w);
/* Reports the value to the selectCallback list; false when a procedure on
 * it destroyed the widget (see BeginCallOut). */
bool ReportValue(AbacusWidget w);

/*
 * A call out of the widget to its callbacks, which may do anything a host
 * does: destroy the widget, set its resources, call its actions.  BeginCallOut
 * puts the call among the widget's calls in progress; EndCallOut, once the
 * call is back, takes it off again and says whether the widget may still be
 * touched: not after its destroy ran (outside event dispatch the toolkit
 * destroys a widget at once), nor once the toolkit is destroying it (inside
 * dispatch it does so when the dispatch ends).  The widget leaves its state
 * consistent before each call, and touches nothing after one that finds it
 * gone.  Calls nest: a procedure may make the widget call out again.
 *
 * toolkitReadsAfter: the call is made inside set_values, and the toolkit's
 * XtSetValues reads the widget's record once set_values is back; a widget
 * destroyed meanwhile keeps its record until then (Deallocate in Abacus.cpp).
 * (Plain calls rather than a guard object: the library uses no C++ runtime.)
 */
void BeginCallOut(AbacusWidget w, AbacusCall &call, bool toolkitReadsAfter = false);
bool EndCallOut(AbacusWidget w, AbacusCall &call);
/* Marks every call out in progress on the widget: it is being destroyed.
 * True when one of them needs the record kept after the destroy. */
bool CallOutsDestroyed(AbacusWidget w);

/* Layout and painting */

/*
 * The layout of an abacus of these rails and slots per rail (beads + spaces)
 * in a window of the given size.  It needs no widget and no server, so that
 * the tests, the fuzzers and the benchmarks' own clients place beads with it
 * too; it is defined here for those that do not link the widget.
 */
inline WideLayout ComputeLayout(int bars, int topSlots, int bottomSlots, long long width, long long height)
{
    WideLayout l;
    l.gapX = 8;
    l.gapY = 2;
    l.pitchX = std::max((width - l.gapX) / bars, l.gapX);
    l.pitchY = std::max((height - 2 * l.gapY - 2) / (static_cast<long long>(topSlots) + bottomSlots), l.gapY);
    l.frameWidth = l.pitchX * bars + l.gapX + 2;
    l.topHeight = l.pitchY * topSlots + l.gapY + 2;
    l.bottomHeight = l.pitchY * bottomSlots + l.gapY + 2;
    l.originX = (width - l.frameWidth + 2) / 2;
    l.originY = (height - (l.topHeight + l.bottomHeight) + 2) / 2;
    l.beadX = l.pitchX - l.gapX;
    l.beadY = l.pitchY - l.gapY;
    l.width = width;
    l.height = height;
    return l;
}

/* Top row of a deck's box. */
inline long long DeckTop(const WideLayout &l, int deck)
{
    return deck == DECK_TOP ? l.originY : l.originY + l.topHeight;
}

/* Left column of the cells of a rail; rail 0 is the rightmost. */
inline long long CellLeft(const WideLayout &l, int bars, int rail)
{
    return l.originX + l.gapX + static_cast<long long>(bars - rail - 1) * l.pitchX;
}

/* The cell of one bead: its top-left pixel and the bead's size (beadX, beadY).
 * The bead's centre is (x + width / 2, y + height / 2). */
struct BeadBox {
    long long x, y, width, height;
};

inline BeadBox BeadCell(const WideLayout &l, int bars, int deck, int rail, int slot)
{
    return {CellLeft(l, bars, rail), DeckTop(l, deck) + l.gapY + static_cast<long long>(slot - 1) * l.pitchY,
            l.beadX, l.beadY};
}

void Resize(Widget w);
/* What resize stores, for a size of the caller's choosing. */
void StoreLayout(AbacusWidget w, Dimension width, Dimension height);
void Redisplay(Widget w, XEvent *event, Region region);
void PaintFrame(AbacusWidget w, GC gc);
void PaintAllBeads(AbacusWidget w, GC fillGC, GC outlineGC);
void PaintBead(AbacusWidget w, GC fillGC, GC outlineGC, int deck, int rail, int slot);

/* Actions and moves */
void QuitAbacus(Widget w, XEvent *event, String *params, Cardinal *numParams);
void SelectAbacus(Widget w, XEvent *event, String *params, Cardinal *numParams);
void ReleaseAbacus(Widget w, XEvent *event, String *params, Cardinal *numParams);
void ClearAbacus(Widget w, XEvent *event, String *params, Cardinal *numParams);
bool PointToBead(AbacusWidget w, int x, int y, int *deck, int *rail, int *slot);
/* False when the move's report destroyed the widget. */
bool MoveBeadsToSlot(AbacusWidget w, int deck, int rail, int slot);
void SleepMilliseconds(int milliseconds);

} // namespace tallyrod

#endif
