/*
 * Lets one process be both editres client and answering application: the client's pump dispatches
 * the application's pending Xt events.
 */
#include "InProcess.h"

Display *OpenAsTallyrod(XtAppContext *app)
{
    int argc = 1;
    char name[] = "tallyrod";
    char *argv[] = {name, nullptr};
    XtToolkitInitialize();
    *app = XtCreateApplicationContext();
    return XtOpenDisplay(*app, nullptr, "tallyrod", "Abacus", nullptr, 0, &argc, argv);
}

void AnswerWhileWaiting(editres::Client &client, XtAppContext app)
{
    Display **displays = nullptr;
    Cardinal count = 0;
    XtGetDisplays(app, &displays, &count);
    const int fd = count > 0 ? ConnectionNumber(displays[0]) : -1;
    XtFree(reinterpret_cast<char *>(displays));
    client.SetPump(
        [app] {
            // Checking for pending work first keeps XtAppProcessEvent from blocking once the queue
            // is empty.
            while (XtAppPending(app) != 0)
                XtAppProcessEvent(app, XtIMAll);
        },
        fd);
}
