#include "Beads.h"

#include "AbacusInt.h"
#include "Program.h"
#include "Screen.h"

AbacusShape WithSpaces(int spaces)
{
    AbacusShape shape;
    shape.spaces = spaces;
    return shape;
}

std::pair<long long, long long> BeadCentre(const AbacusShape &shape, int deck, int rail, int slot)
{
    const WideLayout l =
        tallyrod::ComputeLayout(shape.bars, shape.TopSlots(), shape.BottomSlots(), shape.width, shape.height);
    const tallyrod::BeadBox b = tallyrod::BeadCell(l, shape.bars, deck, rail, slot);
    return {b.x + b.width / 2, b.y + b.height / 2};
}

std::pair<int, int> CellCentre(const AbacusPart &a, int deck, int rail, int slot)
{
    const tallyrod::BeadBox b = tallyrod::BeadCell(a.priv->layout, a.bars, deck, rail, slot);
    return {static_cast<int>(b.x + b.width / 2), static_cast<int>(b.y + b.height / 2)};
}

unsigned long BeadPixel(Display *display, Window abacus, int deck, int rail, int slot,
                        const AbacusShape &shape)
{
    const auto [x, y] = BeadCentre(shape, deck, rail, slot);
    return PixelOf(display, abacus, static_cast<int>(x), static_cast<int>(y));
}

namespace user {

void ClickBead(Display *display, Window abacus, int deck, int rail, int slot, const AbacusShape &shape)
{
    const auto [x, y] = BeadCentre(shape, deck, rail, slot);
    Click(display, abacus, static_cast<int>(x), static_cast<int>(y));
}

} // namespace user
