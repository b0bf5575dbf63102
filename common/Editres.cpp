/* The programs' editres answer: the messages, the fetch of a request and the reply. */
#include "Editres.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include <X11/StringDefs.h>

#include "EditresAnswer.h"
#include "EditresErrors.h"
#include "EditresRequest.h"

namespace {

constexpr long kProtocolVersion = 5;
constexpr int kMessageFormat = 32;
constexpr int kRequestFormat = 8;
constexpr const char *kMessageName = "Editres";
constexpr const char *kSelectionPrefix = "EditresComm";

/* editresBlock, as libXmu reads it. */
enum Block : int { kBlockNone = 0, kBlockSetValues = 1, kBlockAll = 2 };

/* What the answer keeps for one shell. */
struct Answerer {
    Widget shell = nullptr;
    Atom message = None;  /* "Editres", at the first client message */
    bool started = false; /* the protocol's atoms and editresBlock, at the first editres message */
    Atom command = None, protocol = None, clientValue = None;
    int block = kBlockNone;
    /* The reply that each client's selection holds until the client takes it back. */
    std::vector<std::pair<Atom, std::vector<unsigned char>>> replies;
};

/* The shells that answer.  The toolkit calls a selection's conversion with no
 * data of its own, only the widget: the answerer is found by it. */
std::vector<Answerer *> answerers;

Answerer *Of(Widget w)
{
    const auto found =
        std::find_if(answerers.begin(), answerers.end(), [w](Answerer *a) { return a->shell == w; });
    return found != answerers.end() ? *found : nullptr;
}

/* ---- editresBlock ---- */

bool SameLetters(const char *text, const char *lower)
{
    for (; *text != '\0' && *lower != '\0'; text++, lower++)
        if ((*text >= 'A' && *text <= 'Z' ? *text - 'A' + 'a' : *text) != *lower)
            return false;
    return *text == '\0' && *lower == '\0';
}

Boolean CvtStringToBlock(Display *display, XrmValue *, Cardinal *, XrmValue *from, XrmValue *to, XtPointer *)
{
    static int block;
    const char *text = static_cast<const char *>(from->addr);
    if (SameLetters(text, "none")) {
        block = kBlockNone;
    } else if (SameLetters(text, "setvalues")) {
        block = kBlockSetValues;
    } else if (SameLetters(text, "all")) {
        block = kBlockAll;
    } else {
        String params[] = {const_cast<char *>(text)};
        Cardinal count = 1;
        XtAppWarningMsg(XtDisplayToApplicationContext(display), "CvtStringToBlock", "unknownValue",
                        "EditresError", "Could not convert string \"%s\" to EditresBlock.", params, &count);
        return False;
    }
    if (to->addr != nullptr) {
        if (to->size < sizeof(int)) {
            to->size = sizeof(int);
            return False;
        }
        *reinterpret_cast<int *>(to->addr) = block;
    } else {
        to->addr = reinterpret_cast<XPointer>(&block);
    }
    to->size = sizeof(int);
    return True;
}

void Start(Answerer &answerer)
{
    Display *display = XtDisplay(answerer.shell);
    const char *names[] = {kMessageName, "EditresCommand", "EditresProtocol", "EditresClientVal"};
    Atom atoms[4];
    XInternAtoms(display, const_cast<char **>(names), 4, False, atoms);
    answerer.command = atoms[1];
    answerer.protocol = atoms[2];
    answerer.clientValue = atoms[3];

    static XtResource blockResource = {"editresBlock",
                                       "EditresBlock",
                                       "EditresBlock",
                                       sizeof(int),
                                       0,
                                       XtRImmediate,
                                       reinterpret_cast<XtPointer>(kBlockNone)};
    XtAppSetTypeConverter(XtWidgetToApplicationContext(answerer.shell), XtRString, "EditresBlock",
                          CvtStringToBlock, nullptr, 0, XtCacheAll, nullptr);
    XtGetApplicationResources(answerer.shell, &answerer.block, &blockResource, 1, nullptr, 0);
    answerer.started = true;
}

/* ---- The reply ---- */

Boolean ConvertReply(Widget w, Atom *selection, Atom *target, Atom *type, XtPointer *value,
                     unsigned long *length, int *format)
{
    Answerer *answerer = Of(w);
    if (answerer == nullptr || *target != answerer->clientValue)
        return False;
    for (auto &[held, reply] : answerer->replies) {
        if (held != *selection)
            continue;
        *type = answerer->protocol;
        *value = reply.data();
        *length = reply.size();
        *format = kRequestFormat;
        return True;
    }
    return False;
}

/* The client has taken its selection back, for its next request. */
void LoseReply(Widget w, Atom *selection)
{
    if (Answerer *answerer = Of(w))
        std::erase_if(answerer->replies, [&](const auto &held) { return held.first == *selection; });
}

/* The reply stays the answerer's: the toolkit must not free it. */
void ReplyDone(Widget, Atom *, Atom *) {}

void Reply(Answerer &answerer, Atom selection, unsigned char serial, const EditresAnswer &answer)
{
    std::vector<unsigned char> bytes = EditresReplyBytes(serial, answer);
    const auto held = std::find_if(answerer.replies.begin(), answerer.replies.end(),
                                   [&](const auto &h) { return h.first == selection; });
    if (held != answerer.replies.end())
        held->second = std::move(bytes);
    else
        answerer.replies.emplace_back(selection, std::move(bytes));
    /* The selection is the client's own and only editres uses it: the current time is safe. */
    XtOwnSelection(answerer.shell, selection, CurrentTime, ConvertReply, LoseReply, ReplyDone);
}

/* ---- The request ---- */

EditresAnswer Answer(const Answerer &answerer, const EditresRequest &request)
{
    if (answerer.block == kBlockAll)
        return EditresFailure("This client has blocked all Editres commands.");
    if (answerer.block == kBlockSetValues && request.command == EditresCommand::kSetValues)
        return EditresFailure("This client has blocked all SetValues requests.");
    return AnswerEditresRequest(answerer.shell, request);
}

void FetchedRequest(Widget w, XtPointer closure, Atom *selection, Atom *type, XtPointer value,
                    unsigned long *length, int *format)
{
    const auto serial = static_cast<unsigned char>(reinterpret_cast<std::uintptr_t>(closure));
    Answerer *answerer = Of(w);
    /* No value: the client did not give the request, and there is nothing to answer. */
    if (answerer != nullptr && value != nullptr && *type != None) {
        EditresErrorScope errors(XtDisplay(w));
        if (*type != answerer->protocol || *format != kRequestFormat) {
            Reply(*answerer, *selection, serial, EditresFailure(kEditresImproper));
        } else {
            const EditresReading reading =
                ReadEditresRequest(static_cast<const unsigned char *>(value), *length, serial);
            if (reading.outcome == EditresReading::kFailure)
                Reply(*answerer, *selection, serial, EditresFailure(reading.failure));
            else if (reading.outcome == EditresReading::kRequest)
                Reply(*answerer, *selection, serial, Answer(*answerer, reading.request));
        }
    }
    XtFree(static_cast<char *>(value));
}

/* ---- The message ---- */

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
    const bool editres = name != nullptr && strncmp(name, kSelectionPrefix, strlen(kSelectionPrefix)) == 0;
    XFree(name);
    return editres;
}

void CheckedMessage(Widget shell, XtPointer data, XEvent *event, Boolean *)
{
    if (event->type != ClientMessage)
        return;
    Answerer &answerer = *static_cast<Answerer *>(data);
    Display *display = XtDisplay(shell);
    const XClientMessageEvent &message = event->xclient;
    if (answerer.message == None)
        answerer.message = XInternAtom(display, kMessageName, False);
    if (message.message_type != answerer.message)
        return;
    const auto selection = static_cast<Atom>(message.data.l[1]);
    if (message.format != kMessageFormat || !NamesEditresSelection(display, selection))
        return;
    EditresErrorScope errors(display);
    if (!answerer.started)
        Start(answerer);
    const auto serial = static_cast<unsigned char>(message.data.l[2]);
    if (message.data.l[3] != kProtocolVersion) {
        Reply(answerer, selection, serial, EditresVersionMismatch());
        return;
    }
    XtGetSelectionValue(shell, selection, answerer.command, FetchedRequest,
                        reinterpret_cast<XtPointer>(static_cast<std::uintptr_t>(serial)),
                        static_cast<Time>(message.data.l[0]));
}

void Forget(Widget, XtPointer data, XtPointer)
{
    auto *answerer = static_cast<Answerer *>(data);
    std::erase(answerers, answerer);
    delete answerer;
}

} // namespace

void AnswerEditres(Widget shell)
{
    auto *answerer = new Answerer;
    answerer->shell = shell;
    answerers.push_back(answerer);
    XtAddEventHandler(shell, NoEventMask, True, CheckedMessage, answerer);
    XtAddCallback(shell, XtNdestroyCallback, Forget, answerer);
}
