/* Test support: a program's editres answer in the test's own process. */
#ifndef TALLYROD_EDITRES_IN_PROCESS_H
#define TALLYROD_EDITRES_IN_PROCESS_H

#include <X11/Intrinsic.h>

#include "EditresClient.h"

/* Opens the display DISPLAY names for a new application context, as
 * tallyrod opens it (name "tallyrod", class "Abacus"); null if it cannot. */
Display *OpenAsTallyrod(XtAppContext *app);

/* While the client waits for an answer, the application's events are handled. */
void AnswerWhileWaiting(editres::Client &client, XtAppContext app);

#endif
