/*
 * Test support: widgets at addresses the test chooses, so that their editres
 * ids (the low 32 bits of their addresses) and their 4 GiB regions are known
 * before the program runs.  The toolkit places a widget through the
 * allocate procedure of its class; one is chained to the class record for
 * as long as a Placement lives.
 */
#ifndef TALLYROD_EDITRES_PLACED_H
#define TALLYROD_EDITRES_PLACED_H

#include <vector>

#include <X11/IntrinsicP.h>

/* Maps a page (enough for any widget record) at base + each offset, for the
 * first base from 0x5a0000000000 up, in steps of 1 TiB, where all are free:
 * far from where the C library's and the sanitizers' heaps lie.  Returns
 * that base. */
unsigned long MapPlaces(const std::vector<unsigned long> &offsets);

/* While it lives, the next widget made of the class lies at the address. */
class Placement {
public:
    Placement(WidgetClass widgetClass, unsigned long address);
    ~Placement();
    Placement(const Placement &) = delete;
    Placement &operator=(const Placement &) = delete;

private:
    WidgetClass class_;
    ObjectClassExtensionRec extension_;
};

#endif
