/*
 * The abacus picture as the drawing routines lay it out, for the measuring
 * clients: the reference painter draws from it, and the probe aims its
 * clicks with it.  Widths are ints as the widget computes them.
 */
#ifndef TALLYROD_BENCH_LAYOUT_H
#define TALLYROD_BENCH_LAYOUT_H

#include <algorithm>

namespace bench {

struct AbacusShape {
    int bars = 12;
    int spaces = 2;
    int topBeads = 2;
    int bottomBeads = 5;
    int TopSlots() const { return topBeads + spaces; }
    int BottomSlots() const { return bottomBeads + spaces; }
};

struct Layout {
    int gapX = 8, gapY = 2;
    int pitchX = 0, pitchY = 0;
    int beadX = 0, beadY = 0;
    int frameWidth = 0;
    int topHeight = 0, bottomHeight = 0;
    int originX = 0, originY = 0;

    Layout(const AbacusShape &s, int width, int height)
    {
        pitchX = std::max((width - gapX) / s.bars, gapX);
        pitchY = std::max((height - 2 * gapY - 2) / (s.TopSlots() + s.BottomSlots()), gapY);
        frameWidth = pitchX * s.bars + gapX + 2;
        topHeight = pitchY * s.TopSlots() + gapY + 2;
        bottomHeight = pitchY * s.BottomSlots() + gapY + 2;
        originX = (width - frameWidth + 2) / 2;
        originY = (height - (topHeight + bottomHeight) + 2) / 2;
        beadX = pitchX - gapX;
        beadY = pitchY - gapY;
    }

    /* deck 0 is the lower deck, 1 the upper; rail 0 the rightmost. */
    int DeckTop(int deck) const { return deck == 1 ? originY : originY + topHeight; }
    int CellLeft(const AbacusShape &s, int rail) const { return originX + gapX + (s.bars - rail - 1) * pitchX; }
    int CellTop(int deck, int slot) const { return DeckTop(deck) + gapY + (slot - 1) * pitchY; }
    /* The middle of a bead's cell, where a click surely lands on it. */
    int CellCentreX(const AbacusShape &s, int rail) const { return CellLeft(s, rail) + beadX / 2; }
    int CellCentreY(int deck, int slot) const { return CellTop(deck, slot) + beadY / 2; }
};

} // namespace bench

#endif
