/*
 * What the programs take from library internals that no installed header
 * promises, one routine for each; doc/couplings.md lists them with what each
 * relies on and when it can go.  The editres mend is in EditresMend.h, the
 * Motif ones in MotifFix.h.
 */
#ifndef TALLYROD_LIBFIX_H
#define TALLYROD_LIBFIX_H

#include <X11/Intrinsic.h>

/* Takes the toolkit's Resource Configuration Management handler off the
 * shell, before it is realized. */
void LeaveResourceConfiguration(Widget shell);

#endif
