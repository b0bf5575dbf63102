/*
 * Abacus widget: private records, for subclasses.
 *
 * Like the toolkit's own private headers, this one compiles as C89 and as
 * C++98; later dialects of either do too.
 *
 * Each field of AbacusPart and BeadDeck is marked as one of
 *   resource  set through the resource list (at creation or by XtSetValues,
 *             which repair a bad value) and read with XtGetValues;
 *   state     written by the widget, read by a subclass as it likes;
 *   private   the widget's own: a subclass neither reads nor writes it.
 *
 * What the widget keeps beyond these fields lies behind one private pointer,
 * the last field of AbacusPart, in a structure defined where the widget is
 * built; what the widget comes to keep later goes there too, so that no field
 * of these records ever moves and a subclass compiled against this header
 * keeps working with a later library of the same soname.
 *
 * The layout.  The widget draws and hit-tests by a layout of its own, in
 * wide integers, so that an abacus wider or taller than the protocol's
 * 16-bit coordinates is still drawn right where it shows in the window; that
 * layout is private (behind the field priv).  The state fields frameWidth,
 * beadSize, pitch, gap, origin and each deck's height are that same layout
 * narrowed to 16 bits, stored together with it by resize and by a
 * set_values that changes rails or slots: each is the exact value whenever
 * that lies in -32768..32767, and otherwise the value modulo 65536 taken as a
 * signed number.  The widget never reads them back; a subclass that writes
 * them changes nothing drawn.
 */
#ifndef TALLYROD_ABACUSP_H
#define TALLYROD_ABACUSP_H

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>

#include <tallyrod/Abacus.h>

#ifdef __cplusplus
extern "C" {
#endif

#define DECK_BOTTOM 0
#define DECK_TOP 1

typedef struct {
    int beads;      /* resource: beads on each rail of the deck */
    Boolean orient; /* resource: False: the upper group counts; True: the lower */
    int factor;     /* resource: worth of one counting bead */
    int *counted;   /* state: per rail, beads in the upper group */
    int slots;      /* state: beads + spaces */
    short height;   /* state: rows given to the deck, 16-bit copy (see above) */
} BeadDeck;

/* The widget's own state beyond the fields below, defined where the widget
 * is built. */
struct _AbacusPrivate;

typedef struct {
    Pixel foreground;             /* resource: frame, middle bar and rails */
    Pixel beadColor;              /* resource: bead fill */
    Pixel beadBorder;             /* resource: bead outline */
    BeadDeck decks[2];            /* DECK_BOTTOM, DECK_TOP */
    int pressDeck;                /* private: deck of a pending button-1 press, -1 for none */
    int pressRail;                /* private */
    int pressSlot;                /* private: counted from 1 */
    int bars;                     /* resource: rails */
    int spaces;                   /* resource: empty slots on each rail of a deck */
    int base;                     /* resource: radix, always 10 */
    int delay;                    /* resource: milliseconds between animation steps */
    short frameWidth;             /* state, 16-bit copy: drawn frame width + 2 */
    XPoint beadSize;              /* state, 16-bit copy: pitch - gap */
    XPoint pitch;                 /* state, 16-bit copy: rail to rail, slot to slot */
    XPoint gap;                   /* state, 16-bit copy: (8, 2) */
    XPoint origin;                /* state, 16-bit copy: top-left pixel of the frame */
    int digitCount;               /* state: bytes of digits, NUL included: bars + 3 */
    char *digits;                 /* state: the counter, most significant digit first */
    GC frameGC;                   /* state: draws in foreground */
    GC beadGC;                    /* state: draws in beadColor */
    GC borderGC;                  /* state: draws in beadBorder */
    GC eraseGC;                   /* state: draws in the window's background */
    XtCallbackList select;        /* resource: selectCallback */
    struct _AbacusPrivate *priv;  /* private: the widget's own state beyond these fields */
} AbacusPart;

typedef struct _AbacusRec {
    CorePart core;
    AbacusPart abacus;
} AbacusRec;

typedef struct {
    int ignore; /* private: nothing reads it */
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
