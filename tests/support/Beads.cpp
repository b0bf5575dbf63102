#include "Beads.h"

#include <vector>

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

std::string BeadsValue(const AbacusPart &a)
{
    std::vector<int> places(static_cast<size_t>(a.digitCount - 1), 0);
    for (int rail = 0; rail < a.bars; rail++) {
        for (const BeadDeck &d : a.decks) {
            if (d.counted[rail] < 0 || d.counted[rail] > d.beads)
                return "";
            const int counting = d.orient ? d.beads - d.counted[rail] : d.counted[rail];
            places[static_cast<size_t>(rail)] += counting * d.factor;
        }
    }
    std::string value;
    int carry = 0;
    for (int &p : places) {
        p += carry;
        carry = p / 10;
        value.insert(value.begin(), static_cast<char>('0' + p % 10));
    }
    return carry == 0 ? value : "";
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
