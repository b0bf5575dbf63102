/*
 * Where a bead's cell lies, by the layout's rules as the manual page
 * Abacus(3) states them (its section "Layout"), in its words: with W and H
 * the window's size and S the slots of a rail in both decks, rail to rail
 * px = (W - 8) / bars, at least 8; slot to slot py = (H - 6) / S, at least
 * 2 (divisions truncate); a bead px - 8 wide and py - 2 high.  The picture,
 * px * bars + 8 wide and py * S + 6 high, is centred in the window, the odd
 * pixel (of room or of overhang) to the right and below.  In it the beads of
 * the leftmost rail begin 8 pixels from its left side and each next rail's
 * px further right; slot 1 of a deck begins 2 rows below the top of the
 * deck's part, each next slot py lower; the upper deck's part begins at the
 * picture's top, the lower deck's py * (topNumber + spaces) + 4 rows below.
 *
 * The tests aim at beads by these rules, never by the widget's own layout,
 * so that a widget that lays itself out otherwise than the manual says
 * meets clicks and pixel reads in the wrong places.  Header only, for the
 * fuzzers too.
 */
#ifndef TALLYROD_TEST_MANUAL_LAYOUT_H
#define TALLYROD_TEST_MANUAL_LAYOUT_H

#include <algorithm>

#include <tallyrod/AbacusP.h>

#include "AbacusShape.h"

/* The cell of a bead: its top-left pixel, and the bead's width and height
 * (the cell is one pixel more each way). */
struct ManualCell {
    long long x, y, width, height;
};

/* The cell of (deck, rail, slot) in an abacus of this shape. */
inline ManualCell CellByTheManual(const AbacusShape &shape, int deck, int rail, int slot)
{
    const long long W = shape.width, H = shape.height;
    const long long S = 0LL + shape.topBeads + shape.bottomBeads + 2LL * shape.spaces;
    const long long px = std::max((W - 8) / shape.bars, 8LL);
    const long long py = std::max((H - 6) / S, 2LL);
    const long long left = (W - (px * shape.bars + 8)) / 2, top = (H - (py * S + 6)) / 2;
    const long long column = shape.bars - 1LL - rail;
    const long long deckTop = deck == DECK_TOP ? top : top + py * (0LL + shape.topBeads + shape.spaces) + 4;
    return {left + 8 + column * px, deckTop + 2 + (slot - 1LL) * py, px - 8, py - 2};
}

#endif
