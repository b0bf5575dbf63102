/* The programs' editres answer: libXmu's handler, behind checks of what reaches it. */
#include "Editres.h"

#include <cstring>

#include <X11/Xmu/Editres.h>
#include <X11/Xmu/EditresP.h>

#include "EditresErrors.h"

namespace {

/* Whether the atom exists and is named as editres names the selection it
 * asks through.  An atom the server does not know is a BadAtom error for
 * this round trip alone. */
bool NamesEditresSelection(Display *display, Atom atom)
{
    if (atom == None)
        return false;
    char *name = nullptr;
    {
        EditresErrorScope unknownAtom(display, true);
        name = XGetAtomName(display, atom);
    }
    const bool editres = name != nullptr && strncmp(name, EDITRES_COMM_ATOM, strlen(EDITRES_COMM_ATOM)) == 0;
    XFree(name);
    return editres;
}

void CheckedMessage(Widget shell, XtPointer, XEvent *event, Boolean *cont)
{
    if (event->type != ClientMessage)
        return;
    Display *display = XtDisplay(shell);
    const XClientMessageEvent &message = event->xclient;
    if (message.message_type != XInternAtom(display, EDITRES_NAME, False))
        return;
    if (message.format != EDITRES_SEND_EVENT_FORMAT ||
        !NamesEditresSelection(display, static_cast<Atom>(message.data.l[1])))
        return;
    EditresErrorScope errors(display);
    _XEditResCheckMessages(shell, nullptr, event, cont);
}

} // namespace

void AnswerEditres(Widget shell) { XtAddEventHandler(shell, NoEventMask, True, CheckedMessage, nullptr); }
