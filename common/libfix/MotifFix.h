/* What tallyrodm takes from Motif's internals; doc/couplings.md lists them. */
#ifndef TALLYROD_MOTIF_FIX_H
#define TALLYROD_MOTIF_FIX_H

#include <X11/Intrinsic.h>

/* Answers editres on the shell with the programs' answer in place of Motif's
 * own handler (MotifEditres.cpp). */
void AnswerEditresInsteadOfMotif(Widget shell);

/* Puts a pixmap the program made into Motif's pixmap cache as a label
 * would, with its depth and size, so that no label asks the server for
 * them; does nothing with a libXm that lacks the entry (MotifPixmapCache.cpp). */
void CacheMotifPixmap(Pixmap pixmap, Screen *screen, int depth, Dimension width, Dimension height);

#endif
