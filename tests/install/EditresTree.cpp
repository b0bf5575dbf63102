/*
 * A small editres client: asks the program whose shell window is given for
 * its widget tree, as editres's "Get Tree" does, and prints one line per
 * widget, indented by depth: name, class and window (0x0 when unrealized).
 *
 *   EditresTree WINDOW     exit 0 with the tree, 1 when no answer came
 *
 * The protocol: the client owns a selection and names it in an "Editres"
 * client message to the shell; the program fetches the request from that
 * selection (target EditresCommand), then takes the selection over itself
 * and the client fetches the reply from it (target EditresClientVal).
 */
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/select.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr long kProtocolVersion = 5;
constexpr unsigned char kSendWidgetTree = 0;
// Sent in the client message and again as the first byte of the request; PrintTree accepts only a
// reply that begins with it.
constexpr unsigned char kIdent = 1;
// Limits each wait for an event, not the whole exchange.
constexpr int kTimeoutSeconds = 10;

struct Atoms {
    Atom editres, command, protocol, clientValue, selection, reply;
};

/* Reads the big-endian fields of a reply. */
class Reader {
public:
    // Keeps a reference, so the vector must outlive the reader.
    explicit Reader(const std::vector<unsigned char> &data) : data_(data) {}
    // Get checks no bounds itself, so a caller asks here before reading.
    bool Fits(std::size_t n) const { return pos_ + n <= data_.size(); }
    std::uint32_t Get(int bytes)
    {
        std::uint32_t v = 0;
        // High byte first: the bytes 0x01 0x02 give (1 << 8) | 2 = 258. More than four bytes would
        // push the first ones out of the result.
        for (int i = 0; i < bytes; i++)
            v = (v << 8) | data_[pos_++];
        return v;
    }
    std::string GetString()
    {
        // The text has no terminator, only a two-byte length before it. Get moves pos_ past that
        // length, so the range below starts at the first character.
        const std::size_t n = Get(2);
        std::string s(data_.begin() + static_cast<long>(pos_), data_.begin() + static_cast<long>(pos_ + n));
        pos_ += n;
        return s;
    }

private:
    const std::vector<unsigned char> &data_;
    std::size_t pos_ = 0;
};

// Prints while it parses: when a later record is cut short, the lines before it are already out
// and the result is still false.
bool PrintTree(const std::vector<unsigned char> &reply)
{
    Reader in(reply);
    // The header takes six bytes: one for the ident, one for the type and four that are read below
    // only to step over them.
    if (!in.Fits(6) || in.Get(1) != kIdent) {
        fprintf(stderr, "EditresTree: a reply of another request\n");
        return false;
    }
    const std::uint32_t type = in.Get(1);
    in.Get(4);
    if (type != 0) {
        fprintf(stderr, "EditresTree: the program answered with error type %u\n", type);
        return false;
    }
    const std::uint32_t count = in.Get(2);
    for (std::uint32_t i = 0; i < count; i++) {
        if (!in.Fits(2))
            return false;
        const std::uint32_t depth = in.Get(2);
        // The path takes four bytes a level, and two more hold the length of the name. At depth 3
        // that is 14 bytes.
        if (!in.Fits(4 * depth + 2))
            return false;
        for (std::uint32_t j = 0; j < depth; j++)
            in.Get(4);
        const std::string name = in.GetString();
        const std::string widgetClass = in.GetString();
        const std::uint32_t window = in.Get(4);
        // Depth 1 starts at the left margin and depth 3 is indented by 4. The test for 0 keeps the
        // unsigned subtraction from wrapping.
        printf("%*s%s %s 0x%x\n", static_cast<int>(2 * (depth > 0 ? depth - 1 : 0)), "", name.c_str(),
               widgetClass.c_str(), window);
    }
    return true;
}

/* A server timestamp, from a property change on our own window. */
Time Timestamp(Display *display, Window window)
{
    // Appending nothing leaves the property's contents alone but still raises a PropertyNotify.
    // The window must have selected PropertyChangeMask, or the wait below never ends.
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

bool WaitForEvent(Display *display, XEvent *event, int seconds)
{
    // XPending comes first because Xlib may already have queued events that select cannot see on
    // the socket; it also flushes pending requests. The loop repeats since readable data need not
    // amount to a whole event.
    while (!XPending(display)) {
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display), &fds);
        // Set anew on each pass, as select may overwrite it with the time left.
        timeval timeout = {seconds, 0};
        if (select(ConnectionNumber(display) + 1, &fds, nullptr, nullptr, &timeout) <= 0)
            return false;
    }
    XNextEvent(display, event);
    return true;
}

/* Hands the program the request when it asks for it. */
void AnswerRequest(Display *display, const Atoms &atoms, const XSelectionRequestEvent &request)
{
    XSelectionEvent notify = {};
    notify.type = SelectionNotify;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.time = request.time;
    // None tells the requestor that the conversion was refused; it stays so for any other
    // selection or target.
    notify.property = None;
    if (request.selection == atoms.selection && request.target == atoms.command) {
        const unsigned char message[6] = {kIdent, kSendWidgetTree, 0, 0, 0, 0};
        // An old-style requestor may name no property; by convention the target's atom then serves
        // as one.
        notify.property = request.property != None ? request.property : request.target;
        XChangeProperty(display, request.requestor, notify.property, atoms.protocol, 8, PropModeReplace,
                        message, sizeof message);
    }
    // Sent after the property is written, so the requestor finds the data there when the event
    // arrives.
    XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&notify));
    XFlush(display);
}

bool ReadReply(Display *display, Window window, const Atoms &atoms, std::vector<unsigned char> &reply)
{
    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    // The length counts 32-bit units, so 1L << 24 allows 64 MiB. True deletes the property once it
    // has been read to the end.
    if (XGetWindowProperty(display, window, atoms.reply, 0, 1L << 24, True, AnyPropertyType, &type, &format,
                           &items, &after, &data) != Success)
        return false;
    const bool ok = type == atoms.protocol && format == 8;
    if (ok)
        reply.assign(data, data + items);
    else
        fprintf(stderr, "EditresTree: a reply of an unexpected type (a large one comes in pieces, "
                        "which this client does not read)\n");
    XFree(data);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    char *end = nullptr;
    // Base 0 takes the window as decimal or as hexadecimal with 0x.
    const unsigned long target = argc == 2 ? strtoul(argv[1], &end, 0) : 0;
    if (argc != 2 || end == argv[1] || *end != '\0') {
        fprintf(stderr, "usage: EditresTree WINDOW\n");
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        fprintf(stderr, "EditresTree: cannot open the display\n");
        return 2;
    }
    // The process id keeps clients running at the same time from sharing one selection.
    const std::string selectionName = "EditresComm" + std::to_string(getpid());
    const Atoms atoms = {
        XInternAtom(display, "Editres", False),          XInternAtom(display, "EditresCommand", False),
        XInternAtom(display, "EditresProtocol", False),  XInternAtom(display, "EditresClientVal", False),
        XInternAtom(display, selectionName.c_str(), False), XInternAtom(display, "EditresTreeReply", False),
    };
    XSetWindowAttributes attributes;
    attributes.event_mask = PropertyChangeMask;
    // Never mapped: it only owns the selection, receives the reply property and supplies the
    // timestamp.
    const Window window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, CopyFromParent,
                                        InputOnly, CopyFromParent, CWEventMask, &attributes);
    const Time time = Timestamp(display, window);
    XSetSelectionOwner(display, atoms.selection, window, time);

    XClientMessageEvent message = {};
    message.type = ClientMessage;
    message.window = target;
    message.message_type = atoms.editres;
    message.format = 32;
    message.data.l[0] = static_cast<long>(time);
    message.data.l[1] = static_cast<long>(atoms.selection);
    message.data.l[2] = kIdent;
    message.data.l[3] = kProtocolVersion;
    // With an empty event mask the server delivers the event to the client that created the target
    // window.
    XSendEvent(display, target, False, NoEventMask, reinterpret_cast<XEvent *>(&message));
    XFlush(display);

    XEvent event;
    // The usual course is SelectionRequest, SelectionClear, then SelectionNotify, which ends the
    // program. Property changes on the window also arrive here and fall to the default case.
    while (WaitForEvent(display, &event, kTimeoutSeconds)) {
        switch (event.type) {
        case SelectionRequest:
            AnswerRequest(display, atoms, event.xselectionrequest);
            break;
        case SelectionClear:
            /* The program has taken the selection over: its reply is ready. */
            if (event.xselectionclear.selection == atoms.selection)
                XConvertSelection(display, atoms.selection, atoms.clientValue, atoms.reply, window, CurrentTime);
            break;
        case SelectionNotify: {
            std::vector<unsigned char> reply;
            const bool ok = event.xselection.property != None && ReadReply(display, window, atoms, reply) &&
                            PrintTree(reply);
            XCloseDisplay(display);
            return ok ? 0 : 1;
        }
        default:
            break;
        }
    }
    fprintf(stderr, "EditresTree: no answer from window 0x%lx\n", target);
    XCloseDisplay(display);
    return 1;
}
