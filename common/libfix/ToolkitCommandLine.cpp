/*
 * The programs open their display before the toolkit initialises it (so
 * that the toolkit's own atoms come in the start-up's one batch), and must
 * find the display and the application name on the command line exactly as
 * XtOpenDisplay does: with the toolkit's table of standard options merged
 * with the program's, so that a unique prefix (-disp, -nam) means what it
 * means to the toolkit.  libXt does this in _XtPreparseCommandLine, which
 * it exports but declares in no installed header.
 */
#include "LibFix.h"

extern "C" XrmDatabase _XtPreparseCommandLine(XrmOptionDescRec *options, Cardinal count, int argc,
                                              char **argv, String *applName, String *displayName,
                                              String *language);

XrmDatabase PreparseCommandLine(XrmOptionDescRec *options, Cardinal count, int argc, char **argv,
                                String *applName, String *displayName)
{
    /* The language is left to XtDisplayInitialize, which reads it itself
     * when a language procedure is set. */
    return _XtPreparseCommandLine(options, count, argc, argv, applName, displayName, nullptr);
}
