/*
 * The routine of libXmu's that the programs define in its place: the reading
 * of a widget list in an editres request.
 *
 * editres names a widget by the list of its ancestors' addresses and its
 * own, from the shell down, each sent as 32 bits.  libXmu reads such a list
 * with _XEditResGetWidgetInfo, which reads each id with _XEditResGet32 and,
 * on a 64-bit host, puts back the upper half of the shell's address (kept
 * when the tree was last sent); the handler then looks for each widget
 * among its parent's children.  Two faults make that lookup fail:
 *
 * - libXmu 1.1.3 (Debian 12) reads an id as
 *       ((unsigned short)high << 16) + (unsigned short)low
 *   where the unsigned short is promoted to int: a high half of 0x8000 or
 *   more makes the sum negative, and the unsigned long that takes it gets
 *   0xffffffff in its upper half.  Whenever the low 32 bits of the shell's
 *   address have their top bit set (about every second start, as the heap
 *   is placed at random), every request that names a widget (the resource
 *   box, GetValues, SetValues) is answered "This widget no longer exists in
 *   the client."; the tree, which names none, still comes.  Later libXmu
 *   casts to unsigned long before the shift.
 * - Even read right, the shell's upper half is not every widget's: a heap
 *   that crosses a 4 GiB line between the shell and the abacus, or an
 *   allocator that keeps each size of block in a region of its own (as
 *   AddressSanitizer's does: tallyrod's shell and abacus lie in different
 *   4 GiB regions there), gives the same answer.  Under Motif's own
 *   handler no upper half is put back at all (MotifEditres.cpp).
 *
 * The mend: the program defines _XEditResGetWidgetInfo itself.  It reads the
 * ids unsigned and, since a widget's id is the low half of its address, takes
 * for each id the one widget of the live tree it can name: the shell, then
 * the child (or pop-up) of the widget before it whose address ends in those
 * 32 bits.  An id that names none keeps the upper half of the widget before
 * it, as libXmu would, and the handler's own check answers as it always has;
 * nothing is read from a widget that is not found.  libXmu's own callers
 * reach the routine through the procedure linkage table, which the dynamic
 * linker binds to the executable's definition, first in the search; the
 * rest of libXmu is used as it is.  With a libXmu that reads ids right the
 * definition still finds every widget that libXmu would, and more.  The
 * widgets are looked for in the tree whose request is being read
 * (EditresTree, which EditresFetch.cpp puts around libXmu's reading); with
 * none, no id names a widget.
 *
 * A list that cannot be read leaves no widget named and one id, 0, that names
 * none: libXmu's GetValues reads the first id of the first list whatever the
 * parse gave (libXmu 1.1.3's own routine leaves a null there, which its
 * VerifyWidget then reads), and VerifyWidget reads the first id of a list
 * even when the list has none.  Both then answer "This widget no longer
 * exists in the client."  The ids stay allocated: libXmu's FreeEvent frees
 * those of a request's first list (of later lists, in a request it gives up
 * on, it frees none).  A request with no list where libXmu reads one (a
 * GetValues naming no widgets) must never get here, since libXmu then reads
 * an entry of a list of none: the requests are checked before libXmu reads
 * them (EditresFetch.cpp), and none that does not parse reaches this routine.
 *
 * The mend needs the shared libXmu: in its archive the routine sits in the same
 * object as the handler, so a second definition would clash with it there,
 * and the programs do not link libXmu statically.
 */
#include "EditresMend.h"

#include <algorithm>

#include <X11/IntrinsicP.h>
#include <X11/Xmu/EditresP.h>

namespace {

/* The root of the tree whose request is being read, while EditresTree lives. */
Widget treeRoot = nullptr;

constexpr unsigned long kLowHalf = 0xffffffffUL;

unsigned long Address(Widget w) { return reinterpret_cast<unsigned long>(w); }

bool Names(Widget w, unsigned long id) { return (Address(w) & kLowHalf) == id; }

/* The widget under parent (under nothing: the root) that the id names, or null. */
Widget Named(Widget parent, unsigned long id)
{
    if (parent == nullptr)
        return treeRoot != nullptr && Names(treeRoot, id) ? treeRoot : nullptr;
    if (XtIsComposite(parent)) {
        const CompositePart &composite = reinterpret_cast<CompositeWidget>(parent)->composite;
        for (Cardinal i = 0; i < composite.num_children; i++)
            if (Names(composite.children[i], id))
                return composite.children[i];
    }
    if (XtIsWidget(parent))
        for (Cardinal i = 0; i < parent->core.num_popups; i++)
            if (Names(parent->core.popup_list[i], id))
                return parent->core.popup_list[i];
    return nullptr;
}

/* A list that names no widget, where libXmu may still read the first id. */
void NameNone(WidgetInfo *info)
{
    info->num_widgets = 0;
    info->ids[0] = 0;
}

} // namespace

EditresTree::EditresTree(Widget w) : saved_(treeRoot)
{
    while (XtParent(w) != nullptr)
        w = XtParent(w);
    treeRoot = w;
}

EditresTree::~EditresTree() { treeRoot = saved_; }

extern "C" __attribute__((visibility("default"))) Bool _XEditResGetWidgetInfo(ProtocolStream *stream,
                                                                               WidgetInfo *info)
{
    unsigned short count = 0;
    const bool counted = _XEditResGet16(stream, &count);
    info->ids = reinterpret_cast<unsigned long *>(
        XtMalloc(static_cast<Cardinal>(sizeof(unsigned long) * std::max<unsigned>(count, 1))));
    NameNone(info);
    if (!counted)
        return False;
    Widget parent = nullptr;
    unsigned long upperHalf = treeRoot != nullptr ? Address(treeRoot) & ~kLowHalf : 0;
    bool found = true;
    for (unsigned i = 0; i < count; i++) {
        unsigned short high, low;
        if (!(_XEditResGet16(stream, &high) && _XEditResGet16(stream, &low))) {
            NameNone(info);
            return False;
        }
        const unsigned long id = (static_cast<unsigned long>(high) << (XER_NBBY * 2)) | low;
        const Widget w = found ? Named(parent, id) : nullptr;
        found = w != nullptr;
        if (found) {
            parent = w;
            upperHalf = Address(w) & ~kLowHalf;
        }
        info->ids[i] = found ? Address(w) : upperHalf | id;
    }
    info->num_widgets = count;
    return True;
}
