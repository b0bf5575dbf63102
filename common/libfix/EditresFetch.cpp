/*
 * The fetch of an editres request, taken over so that libXmu reads only
 * requests that parse.
 *
 * libXmu 1.1.3 trusts what a request says of itself: it reads as many bytes
 * as the length in the request's header claims, whatever arrived; its
 * GetValues reads the first widget list even when the request holds none
 * or claims a count of 0 (then from a block of one byte), and a new value
 * of a type other than String goes into the widget as raw bytes (a callback
 * list or a pointer among them).  Its handler fetches each request from the
 * requesting tool's selection with XtGetSelectionValue, target
 * EditresCommand, and reads it in the callback given there.  The programs
 * define XtGetSelectionValue: for that target the callback is wrapped, and
 * a request that does not parse as the protocol has it (EditresRequest.cpp)
 * reaches libXmu with the length 0, which libXmu answers with its own
 * failure, "Client: Improperly formatted protocol request".  The wrapped
 * callback reads with the widget ids looked for in the answering shell's
 * tree (EditresIds.cpp) and with the X errors of what it sends kept from
 * ending the program (EditresErrors.cpp).  The request's bytes are the
 * callback's to free, and libXmu 1.1.3's callback (GetCommand) keeps nothing
 * of them and never frees them: they are freed here once it has answered.
 * Every other fetch goes to the toolkit's XtGetSelectionValue untouched.
 */
#include <dlfcn.h>

#include <X11/Intrinsic.h>

#include "EditresErrors.h"
#include "EditresMend.h"
#include "EditresRequest.h"

namespace {

using GetSelectionValue = void (*)(Widget, Atom, Atom, XtSelectionCallbackProc, XtPointer, Time);

GetSelectionValue ToolkitGetSelectionValue()
{
    static const auto toolkit = reinterpret_cast<GetSelectionValue>(dlsym(RTLD_NEXT, "XtGetSelectionValue"));
    if (toolkit == nullptr)
        XtError("XtGetSelectionValue is not in the toolkit's library");
    return toolkit;
}

/* libXmu's callback and its data, for the one call of the wrapped callback. */
struct Fetch {
    XtSelectionCallbackProc callback;
    XtPointer closure;
};

/* libXmu's reading and answer of one request, in a frame of its own that
 * the leak check's suppressions name (tests/lsan.supp): Debian's libXmu has
 * no names for the routines of its own that leak. */
extern "C" __attribute__((noinline)) void LibXmuAnswersEditres(const Fetch &fetch, Widget w, Atom *selection,
                                                               Atom *type, XtPointer value,
                                                               unsigned long *length, int *format)
{
    fetch.callback(w, fetch.closure, selection, type, value, length, format);
    asm volatile("" ::: "memory"); /* no tail call: the frame stays on the stack */
}

void CheckedRequest(Widget w, XtPointer closure, Atom *selection, Atom *type, XtPointer value,
                    unsigned long *length, int *format)
{
    const Fetch fetch = *static_cast<Fetch *>(closure);
    XtFree(static_cast<char *>(closure));
    unsigned long readable = *length;
    if (value != nullptr && *format == 8 &&
        !EditresRequestParses(static_cast<const unsigned char *>(value), *length))
        readable = 0;
    {
        EditresTree tree(w);
        EditresErrorScope errors(XtDisplay(w));
        LibXmuAnswersEditres(fetch, w, selection, type, value, &readable, format);
    }
    /* The value is the callback's to free, and libXmu's never does. */
    XtFree(static_cast<char *>(value));
}

} // namespace

extern "C" __attribute__((visibility("default"))) void XtGetSelectionValue(Widget widget, Atom selection,
                                                                            Atom target,
                                                                            XtSelectionCallbackProc callback,
                                                                            XtPointer closure, Time time)
{
    if (target == XInternAtom(XtDisplay(widget), "EditresCommand", False)) {
        auto *fetch = reinterpret_cast<Fetch *>(XtMalloc(sizeof(Fetch)));
        *fetch = {callback, closure};
        callback = CheckedRequest;
        closure = fetch;
    }
    ToolkitGetSelectionValue()(widget, selection, target, callback, closure, time);
}
