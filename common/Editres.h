/* The programs' editres answer. */
#ifndef TALLYROD_EDITRES_H
#define TALLYROD_EDITRES_H

#include <X11/Intrinsic.h>

/*
 * Answers the editres protocol (version 5) on the shell, with the
 * programs' own code: no library reads a request.
 *
 * editres announces a request with an "Editres" client message that names
 * a selection of its own (an atom named "EditresComm..."); the program
 * fetches the request from that selection (target EditresCommand), reads it
 * against the bytes that came (EditresRequest.h), carries it out on the
 * shell's widget tree (EditresAnswer.h) and takes the selection over,
 * giving the reply to the target EditresClientVal.  A message that names
 * any other selection (PRIMARY among them), or no atom at all, is dropped:
 * the program neither converts nor takes that selection.  A message of
 * another protocol version is answered with the version the program
 * speaks.  The application resource editresBlock ("none", "setValues" or
 * "all") refuses requests as libXmu's answer does.  No X error caused by an
 * answer ends the program (EditresErrors.h).  What the answer keeps for the
 * shell goes with it.
 */
void AnswerEditres(Widget shell);

#endif
