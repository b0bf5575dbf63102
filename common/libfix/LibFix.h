/*
 * What the programs take from library internals that no installed header
 * promises, one routine for each; doc/couplings.md lists them with what each
 * relies on and when it can go.  The Motif ones are in MotifFix.h.
 */
#ifndef TALLYROD_LIBFIX_H
#define TALLYROD_LIBFIX_H

#include <X11/Intrinsic.h>

/* Takes the toolkit's Resource Configuration Management handler off the
 * shell, before it is realized. */
void LeaveResourceConfiguration(Widget shell);

/* The toolkit's own reading of -display, -name and -xnllanguage from the
 * command line before a display is open, with its options merged with
 * options (the same unique prefixes): where it finds them, *applName and
 * *displayName point into the database returned, which the caller destroys
 * when done with them (ToolkitCommandLine.cpp). */
XrmDatabase PreparseCommandLine(XrmOptionDescRec *options, Cardinal count, int argc, char **argv,
                                String *applName, String *displayName);

#endif
