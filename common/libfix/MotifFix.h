/* What tallyrodm takes from Motif's internals; doc/couplings.md lists them. */
#ifndef TALLYROD_MOTIF_FIX_H
#define TALLYROD_MOTIF_FIX_H

#include <X11/Intrinsic.h>

/* Answers editres on the shell with the programs' answer in place of Motif's
 * own handler (MotifEditres.cpp). */
void AnswerEditresInsteadOfMotif(Widget shell);

/* From now on a request for the keysyms of one key of display is answered
 * from the toolkit's copy of the keyboard map (MotifKeyboardMapping.cpp). */
void AnswerOneKeyFromTheToolkit(Display *display);

#endif
