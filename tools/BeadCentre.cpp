/*
 * Prints the centre of a bead's cell in an abacus window, as "x y", from the
 * widget's own layout: for scripts that click a bead.
 *
 *   BeadCentre WIDTH HEIGHT BARS TOPSLOTS BOTTOMSLOTS upper|lower RAIL SLOT
 *
 * The slots of a deck are its beads and spaces; rail 0 is the rightmost,
 * slot 1 the top of its deck.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "AbacusInt.h"

int main(int argc, char **argv)
{
    if (argc != 9 || (strcmp(argv[6], "upper") != 0 && strcmp(argv[6], "lower") != 0)) {
        fprintf(stderr, "usage: BeadCentre WIDTH HEIGHT BARS TOPSLOTS BOTTOMSLOTS upper|lower RAIL SLOT\n");
        return 2;
    }
    const int bars = atoi(argv[3]);
    const int deck = strcmp(argv[6], "upper") == 0 ? DECK_TOP : DECK_BOTTOM;
    const WideLayout l =
        tallyrod::ComputeLayout(bars, atoi(argv[4]), atoi(argv[5]), atoll(argv[1]), atoll(argv[2]));
    const tallyrod::BeadBox b = tallyrod::BeadCell(l, bars, deck, atoi(argv[7]), atoi(argv[8]));
    printf("%lld %lld\n", b.x + b.width / 2, b.y + b.height / 2);
    return 0;
}
