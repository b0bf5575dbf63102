/* What tallyrodm takes from Motif's internals; doc/couplings.md lists them. */
#ifndef TALLYROD_MOTIF_FIX_H
#define TALLYROD_MOTIF_FIX_H

#include <X11/Intrinsic.h>

/* Answers editres on the shell with the programs' answer in place of Motif's
 * own handler (MotifEditres.cpp). */
void AnswerEditresInsteadOfMotif(Widget shell);

#endif
