/*
 * What the programs' editres answer puts in place of libXmu's own code:
 * the reading of widget lists (EditresIds.cpp) and the fetch of a request
 * (EditresFetch.cpp), both reached by libXmu's handler through its procedure
 * linkage table.  doc/couplings.md says what each relies on.
 */
#ifndef TALLYROD_EDITRES_MEND_H
#define TALLYROD_EDITRES_MEND_H

#include <X11/Intrinsic.h>

/* While it lives, the widget ids of editres requests are looked for in the
 * widget tree that holds w. */
class EditresTree {
public:
    explicit EditresTree(Widget w);
    ~EditresTree();
    EditresTree(const EditresTree &) = delete;
    EditresTree &operator=(const EditresTree &) = delete;

private:
    Widget saved_;
};

#endif
