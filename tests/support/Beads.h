/*
 * Test support: where a bead is, by the manual's layout rules
 * (ManualLayout.h), and a click on it.  Tests aim at beads only through
 * these.
 */
#ifndef TALLYROD_TEST_BEADS_H
#define TALLYROD_TEST_BEADS_H

#include <string>
#include <utility>

#include <X11/Xlib.h>

#include <tallyrod/AbacusP.h>

#include "AbacusShape.h"
#include "ManualLayout.h"

/* The programs' abacus with another number of spaces. */
AbacusShape WithSpaces(int spaces);

/* The centre of the cell of (deck, rail, slot), in window coordinates. */
std::pair<long long, long long> BeadCentre(const AbacusShape &shape, int deck, int rail, int slot);
/* The same for a widget in this process, from its rails, beads and spaces
 * and the window size it laid itself out for. */
std::pair<int, int> CellCentre(const AbacusPart &a, int deck, int rail, int slot);

/* The counter text the beads of a widget stand for, as many digits as its
 * counter has, summed place by place with carries; empty when a rail holds
 * more beads in a group than the deck has, or the sum does not fit. */
std::string BeadsValue(const AbacusPart &a);

/* The pixel at the centre of a bead's cell in a program's abacus window. */
unsigned long BeadPixel(Display *display, Window abacus, int deck, int rail, int slot,
                        const AbacusShape &shape = {});

namespace user {
/* A button-1 click on the centre of a bead's cell, through XTest. */
void ClickBead(Display *display, Window abacus, int deck, int rail, int slot, const AbacusShape &shape = {});
} // namespace user

#endif
