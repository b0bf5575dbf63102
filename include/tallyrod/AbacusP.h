/* Abacus widget: private records. */
#ifndef TALLYROD_ABACUSP_H
#define TALLYROD_ABACUSP_H

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>

#include "Abacus.h"

#ifdef __cplusplus
extern "C" {
#endif

#define DECK_BOTTOM 0
#define DECK_TOP 1

typedef struct {
    int beads;      /* beads on each rail of the deck */
    Boolean orient; /* False: the upper group counts; True: the lower */
    int factor;     /* worth of one counting bead */
    int *counted;   /* per rail: beads in the upper group */
    int slots;      /* beads + spaces */
    short height;   /* rows given to the deck, cut to 16 bits (see AbacusPart) */
} BeadDeck;

/*
 * The layout of the abacus: where the frame, the rails and the bead cells lie
 * in a window of a given size.  It is a function of the rail count, the slots
 * of each deck and the window size alone, kept in wide integers so that an
 * abacus larger than the protocol's 16-bit range is still drawn correctly
 * where it shows in the window.  Drawing and the hit test read this layout and
 * nothing else; resize stores it in the record's layout field, and
 * ComputeLayout in the widget's internal header computes it.
 */
typedef struct {
    long long gapX, gapY;
    long long pitchX, pitchY;
    long long beadX, beadY;
    long long frameWidth;
    long long topHeight, bottomHeight;
    long long originX, originY;
    long long width, height; /* the window size the layout was made for */
} WideLayout;

typedef struct {
    Pixel foreground;  /* frame, middle bar and rails */
    Pixel beadColor;   /* bead fill */
    Pixel beadBorder;  /* bead outline */
    BeadDeck decks[2]; /* DECK_BOTTOM, DECK_TOP */
    int pressDeck;     /* deck of a pending button-1 press, -1 for none */
    int pressRail;
    int pressSlot; /* counted from 1 */
    int bars;      /* rails */
    int spaces;    /* empty slots on each rail of a deck */
    int base;      /* radix, always 10 */
    int delay;     /* milliseconds between animation steps */
    /* The next five fields and each deck's height are the record's 16-bit
     * copy of the layout, kept filled by resize for those who read the
     * record (exact wherever a value fits); the widget itself never reads
     * them, it draws and hit-tests by layout below. */
    short frameWidth; /* drawn frame width + 2 */
    XPoint beadSize;  /* pitch - gap */
    XPoint pitch;     /* rail to rail, slot to slot */
    XPoint gap;       /* (8, 2) */
    XPoint origin;    /* top-left pixel of the frame */
    int digitCount;   /* bytes of digits, NUL included: bars + 3 */
    char *digits;     /* the counter, most significant digit first */
    GC frameGC;
    GC beadGC;
    GC borderGC;
    GC eraseGC;
    XtCallbackList select;
    WideLayout layout; /* the layout drawing and the hit test use, as resize stored it */
    unsigned rebuilds; /* counts RebuildBeads, for a move whose report rebuilt the beads */
} AbacusPart;

typedef struct _AbacusRec {
    CorePart core;
    AbacusPart abacus;
} AbacusRec;

typedef struct {
    int ignore;
} AbacusClassPart;

typedef struct _AbacusClassRec {
    CoreClassPart core_class;
    AbacusClassPart abacus_class;
} AbacusClassRec;

extern AbacusClassRec abacusClassRec;

#ifdef __cplusplus
}
#endif

#endif
