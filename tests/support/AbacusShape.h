/*
 * What the layout of an abacus depends on: its rails, the beads and spaces
 * of each deck and its window's size.  The defaults are the programs'.
 * Shared by the tests and by the benchmarks' own clients.
 */
#ifndef TALLYROD_TEST_ABACUS_SHAPE_H
#define TALLYROD_TEST_ABACUS_SHAPE_H

struct AbacusShape {
    int bars = 12;
    int spaces = 2;
    int topBeads = 2;
    int bottomBeads = 5;
    int width = 400;
    int height = 200;
    int TopSlots() const { return topBeads + spaces; }
    int BottomSlots() const { return bottomBeads + spaces; }
};

#endif
