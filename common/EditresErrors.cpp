/* X errors caused by answering editres, kept from ending the program. */
#include "EditresErrors.h"

#include <cstdio>
#include <vector>

#include <X11/Intrinsic.h>

namespace {

/* Requests first to end (exclusive) of a scope; end 0 while the scope lives. */
struct Marked {
    unsigned long scope;
    Display *display;
    unsigned long first;
    unsigned long end;
    bool quiet;
};

std::vector<Marked> marked;
unsigned long scopes = 0;
XErrorHandler previousHandler = nullptr;

/* Scopes whose every request the server has answered can have no error to come. */
void ForgetAnswered(Display *display)
{
    const unsigned long answered = LastKnownRequestProcessed(display);
    std::erase_if(marked, [&](const Marked &m) { return m.display == display && m.end != 0 && m.end <= answered + 1; });
}

int EditresAwareHandler(Display *display, XErrorEvent *error)
{
    for (const Marked &m : marked) {
        if (m.display != display || error->serial < m.first || (m.end != 0 && error->serial >= m.end))
            continue;
        if (!m.quiet) {
            char text[128];
            XGetErrorText(display, error->error_code, text, sizeof(text));
            char request[16];
            snprintf(request, sizeof(request), "%d", error->request_code);
            String params[] = {text, request};
            Cardinal count = XtNumber(params);
            XtWarningMsg("editresXError", "editres", "XtToolkitError",
                         "X error %s (request %s) in answering editres: ignored", params, &count);
        }
        return 0;
    }
    return previousHandler(display, error);
}

} // namespace

EditresErrorScope::EditresErrorScope(Display *display, bool quiet) : display_(display), scope_(++scopes)
{
    /* Ours goes in again, before whichever handler the program has set since. */
    const XErrorHandler current = XSetErrorHandler(EditresAwareHandler);
    if (current != EditresAwareHandler)
        previousHandler = current;
    ForgetAnswered(display);
    marked.push_back({scope_, display, NextRequest(display), 0, quiet});
}

EditresErrorScope::~EditresErrorScope()
{
    for (Marked &m : marked)
        if (m.scope == scope_)
            m.end = NextRequest(display_);
}
