/*
 * The editres answer of both programs, and the one routine of libXmu's that
 * it mends.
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
 *   handler no upper half is put back at all (tallyrodm/EditresMotif.cpp).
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
 * mend needs the shared libXmu: in its archive the routine sits in the same
 * object as the handler, so a second definition would clash with it there,
 * and the programs do not link libXmu statically.
 */
#include "EditresFix.h"

#include <X11/IntrinsicP.h>
#include <X11/Xmu/Editres.h>
#include <X11/Xmu/EditresP.h>

namespace {

/* The shell whose widget tree the handler answers for. */
Widget editresShell = nullptr;

constexpr unsigned long kLowHalf = 0xffffffffUL;

unsigned long Address(Widget w) { return reinterpret_cast<unsigned long>(w); }

bool Names(Widget w, unsigned long id) { return (Address(w) & kLowHalf) == id; }

/* The widget under parent (under nothing: the shell) that the id names, or null. */
Widget Named(Widget parent, unsigned long id)
{
    if (parent == nullptr)
        return editresShell != nullptr && Names(editresShell, id) ? editresShell : nullptr;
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

} // namespace

extern "C" Bool _XEditResGetWidgetInfo(ProtocolStream *stream, WidgetInfo *info)
{
    if (!_XEditResGet16(stream, &info->num_widgets))
        return False;
    info->ids = reinterpret_cast<unsigned long *>(XtMalloc(sizeof(unsigned long) * info->num_widgets));
    Widget parent = nullptr;
    unsigned long upperHalf = editresShell != nullptr ? Address(editresShell) & ~kLowHalf : 0;
    bool found = true;
    for (unsigned i = 0; i < info->num_widgets; i++) {
        unsigned short high, low;
        if (!(_XEditResGet16(stream, &high) && _XEditResGet16(stream, &low))) {
            XtFree(reinterpret_cast<char *>(info->ids));
            info->ids = nullptr;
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
    return True;
}

void AnswerEditres(Widget shell)
{
    editresShell = shell;
    XtAddEventHandler(shell, NoEventMask, True, _XEditResCheckMessages, nullptr);
}
