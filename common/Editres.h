/* The programs' editres answer: libXmu's handler, behind checks of what reaches it. */
#ifndef TALLYROD_EDITRES_H
#define TALLYROD_EDITRES_H

#include <X11/Intrinsic.h>

/*
 * Answers editres on the shell through libXmu's handler.  An "Editres"
 * message reaches it only when it names a selection of editres's own (an
 * atom named "EditresComm..."); others are dropped unanswered, so that no
 * message can make the program convert or take another selection (PRIMARY
 * among them).  A request reaches libXmu only when it parses, and no X
 * error caused by an answer ends the program (libfix/EditresFetch.cpp,
 * EditresErrors.h).
 */
void AnswerEditres(Widget shell);

#endif
