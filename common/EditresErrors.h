/* X errors caused by answering editres, kept from ending the program. */
#ifndef TALLYROD_EDITRES_ERRORS_H
#define TALLYROD_EDITRES_ERRORS_H

#include <X11/Xlib.h>

/*
 * Xlib's default error handler ends the program at any error.  While an
 * EditresErrorScope lives, the requests sent on its display are marked:
 * an error that the server reports for one of them, now or later, is
 * written as a toolkit warning (or nothing, if the scope is quiet) and the
 * program goes on; every other error goes to the handler that was there
 * before, as it did.  Nothing waits for the server: each error is matched
 * to its request by the request's serial number.
 */
class EditresErrorScope {
public:
    explicit EditresErrorScope(Display *display, bool quiet = false);
    ~EditresErrorScope();
    EditresErrorScope(const EditresErrorScope &) = delete;
    EditresErrorScope &operator=(const EditresErrorScope &) = delete;

private:
    Display *display_;
    unsigned long scope_;
};

#endif
