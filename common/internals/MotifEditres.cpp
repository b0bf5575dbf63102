/*
 * tallyrodm answers editres with the programs' own answer instead of Motif's.
 *
 * Motif 2.3.8 puts its own editres handler, _XmEditResCheckMessages, on
 * every shell it makes (VendorShell's initialize).  It is a copy of
 * libXmu's with state of its own, but its copies of the routines that read
 * a request are compiled out, so it reads widget ids with libXmu's
 * _XEditResGetWidgetInfo.  On a 64-bit host that routine gives each 32-bit
 * id back the upper half of the shell's address, which libXmu keeps in its
 * own private state and sets only when libXmu's own handler answers the
 * tree.  Under Motif's handler it stays 0, so every id names an address
 * below 4 GiB, where no widget lies: the tree (which names no widget)
 * comes, and every request about a widget (the resource box, GetValues,
 * SetValues) is answered "This widget no longer exists in the client.".
 * It also trusts every count and length a request gives, as libXmu does.
 *
 * The mend: Motif's handler comes off the shell and the programs' answer
 * takes its place (common/Editres.cpp), as in tallyrod.  Motif's handler
 * does nothing that answer does not, and so both programs answer through
 * the same code.
 */
#include "MotifFix.h"

#include "Editres.h"

/* In libXm, declared in none of its headers. */
extern "C" void _XmEditResCheckMessages(Widget w, XtPointer data, XEvent *event, Boolean *cont);

void AnswerEditresInsteadOfMotif(Widget shell)
{
    XtRemoveEventHandler(shell, NoEventMask, True, _XmEditResCheckMessages, nullptr);
    AnswerEditres(shell);
}
