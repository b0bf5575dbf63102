/*
 * Turns a bead's place (deck, rail, slot) into a pixel, and a widget's bead counts into the text
 * its counter should show. BeadCentre gets the cell from CellByTheManual; the pixel read, the
 * click and CellCentre go through it and so agree on every position. BeadsValue stands apart and
 * uses the counts alone.
 */
#include "Beads.h"

#include <vector>

#include "AbacusInt.h" /* the window size a widget laid itself out for, and nothing else */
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
    // With the default shape, rail 0, slot 1 of the top deck is a cell at 364, 5 with a bead 24 by
    // 15, so the centre is 376, 12.
    const ManualCell b = CellByTheManual(shape, deck, rail, slot);
    return {b.x + b.width / 2, b.y + b.height / 2};
}

std::pair<int, int> CellCentre(const AbacusPart &a, int deck, int rail, int slot)
{
    AbacusShape shape;
    shape.bars = a.bars;
    shape.spaces = a.spaces;
    shape.topBeads = a.decks[DECK_TOP].beads;
    shape.bottomBeads = a.decks[DECK_BOTTOM].beads;
    shape.width = static_cast<int>(a.priv->layout.width);
    shape.height = static_cast<int>(a.priv->layout.height);
    const auto [x, y] = BeadCentre(shape, deck, rail, slot);
    return {static_cast<int>(x), static_cast<int>(y)};
}

std::string BeadsValue(const AbacusPart &a)
{
    // Indexed by rail, so digitCount - 1 must be at least a.bars; places without a rail stay 0.
    std::vector<int> places(static_cast<size_t>(a.digitCount - 1), 0);
    for (int rail = 0; rail < a.bars; rail++) {
        for (const BeadDeck &d : a.decks) {
            if (d.counted[rail] < 0 || d.counted[rail] > d.beads)
                return "";
            // With orient set, the beads that count are those outside counted: 5 beads with 2 in
            // counted give 3 times the factor.
            const int counting = d.orient ? d.beads - d.counted[rail] : d.counted[rail];
            places[static_cast<size_t>(rail)] += counting * d.factor;
        }
    }
    std::string value;
    int carry = 0;
    // Rail 0 is the lowest place, hence the insertion at the front. Places 12 and 3 give digit 2,
    // carry 1, then digit 4: "42".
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
