/* The programs' editres answer: libXmu's handler, with its reading of widget ids mended. */
#ifndef TALLYROD_EDITRES_FIX_H
#define TALLYROD_EDITRES_FIX_H

#include <X11/Intrinsic.h>

/* Answers editres on the shell through libXmu's handler. */
void AnswerEditres(Widget shell);

#endif
