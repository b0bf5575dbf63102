/*
 * The abacus picture as the widget lays it out, for the measuring clients:
 * the reference painter draws from it, and the probe aims its clicks with it.
 * The layout and the bead cells are the widget's own (tallyrod::ComputeLayout
 * and tallyrod::BeadCell, defined in its internal header so that these
 * clients need not link the widget); they are narrowed to ints here, as the
 * raw client hands them to Xlib, for windows of the sizes measured.  The
 * shape of the abacus is the tests' (tests/support).
 */
#ifndef TALLYROD_BENCH_LAYOUT_H
#define TALLYROD_BENCH_LAYOUT_H

#include "AbacusInt.h"
#include "AbacusShape.h"

namespace bench {

class Layout {
public:
    explicit Layout(const AbacusShape &s)
        : bars_(s.bars),
          wide_(tallyrod::ComputeLayout(s.bars, s.TopSlots(), s.BottomSlots(), s.width, s.height)),
          gapX(Int(wide_.gapX)), gapY(Int(wide_.gapY)), pitchX(Int(wide_.pitchX)), pitchY(Int(wide_.pitchY)),
          beadX(Int(wide_.beadX)), beadY(Int(wide_.beadY)), originX(Int(wide_.originX))
    {}

private:
    static int Int(long long v) { return static_cast<int>(v); }
    tallyrod::BeadBox Cell(int deck, int rail, int slot) const
    {
        return tallyrod::BeadCell(wide_, bars_, deck, rail, slot);
    }

    int bars_;
    WideLayout wide_;

public:
    const int gapX, gapY;
    const int pitchX, pitchY;
    const int beadX, beadY;
    const int originX;

    /* deck 0 is the lower deck, 1 the upper; rail 0 the rightmost. */
    int DeckTop(int deck) const { return Int(tallyrod::DeckTop(wide_, deck)); }
    int CellLeft(const AbacusShape &, int rail) const { return Int(Cell(DECK_TOP, rail, 1).x); }
    int CellTop(int deck, int slot) const { return Int(Cell(deck, 0, slot).y); }
    /* The middle of a bead's cell, where a click surely lands on it. */
    int CellCentreX(const AbacusShape &, int rail) const
    {
        const tallyrod::BeadBox b = Cell(DECK_TOP, rail, 1);
        return Int(b.x + b.width / 2);
    }
    int CellCentreY(int deck, int slot) const
    {
        const tallyrod::BeadBox b = Cell(deck, 0, slot);
        return Int(b.y + b.height / 2);
    }
};

} // namespace bench

#endif
