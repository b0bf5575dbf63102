/*
 * Asks a running X program about its widgets over the Editres protocol, on a display connection of
 * its own. A query packs its arguments with Writer and passes them to Request, which adds the
 * header; Send then offers the bytes as an X selection, tells the program's shell and waits until
 * the reply has been fetched into a property of the client's window. The query unpacks that reply
 * with Reader and accepts it only if it was read exactly to its end. A failed exchange gives an
 * empty optional and leaves the reason in error_.
 */
#include "EditresClient.h"

#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

#include <X11/Xatom.h>

namespace editres {

namespace {

// The limit of one quiet wait, not of a whole exchange: it starts anew with each event.
constexpr int kTimeoutSeconds = 10;

// These numbers and those of ReplyType are single bytes of the protocol, so they cannot be
// renumbered.
enum Command : unsigned char { kSendWidgetTree = 0, kSetValues = 1, kGetResources = 2, kGetValues = 5 };
enum ReplyType : unsigned char { kFormatted = 0, kUnformatted = 1, kProtocolMismatch = 2 };

// Together with the process id it gives each client in a process a selection name of its own. It
// is atomic so that clients made in different threads do not share a number.
std::atomic<int> clientCounter{0};

/* Writes the big-endian fields of a request. */
class Writer {
public:
    // Sends the highest byte first: Put(0x1234, 2) appends 0x12, then 0x34. Higher bits that do
    // not fit in the given bytes are dropped. The shift is signed because the loop ends when it
    // falls below 0.
    void Put(std::uint32_t value, int bytes)
    {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
            data_.push_back(static_cast<unsigned char>(value >> shift));
    }
    // A two-byte length and then the characters, with no terminating zero, so the string may have
    // at most 65535 bytes.
    void PutString(const std::string &s)
    {
        Put(static_cast<std::uint32_t>(s.size()), 2);
        data_.insert(data_.end(), s.begin(), s.end());
    }
    // A two-byte count and four bytes for each id: a path of three widgets takes 14 bytes.
    void PutPath(const WidgetPath &path)
    {
        Put(static_cast<std::uint32_t>(path.size()), 2);
        for (std::uint32_t id : path)
            Put(id, 4);
    }
    /* A list of widgets with one in it. */
    void PutOneWidget(const WidgetPath &path)
    {
        Put(1, 2);
        PutPath(path);
    }
    const std::vector<unsigned char> &Data() const { return data_; }

private:
    std::vector<unsigned char> data_;
};

/* Reads the big-endian fields of a reply; a read past its end leaves it not Ok(). */
class Reader {
public:
    // Keeps a reference and no copy: the bytes must outlive the reader and stay unchanged while it
    // reads.
    explicit Reader(const std::vector<unsigned char> &data) : data_(data) {}
    bool Ok() const { return ok_; }
    /* A field read must have held this. */
    void Require(bool condition) { ok_ = ok_ && condition; }
    bool AtEnd() const { return pos_ == data_.size(); }
    // After the first failure it returns 0 and stays where it is. Callers can therefore read a
    // whole record without checks and test once at the end: counts come out as 0 and loops over
    // them do nothing.
    std::uint32_t Get(int bytes)
    {
        if (!ok_ || pos_ + static_cast<std::size_t>(bytes) > data_.size()) {
            ok_ = false;
            return 0;
        }
        std::uint32_t v = 0;
        // The first byte is the highest: 0x01 0x02 gives 258.
        for (int i = 0; i < bytes; i++)
            v = (v << 8) | data_[pos_++];
        return v;
    }
    std::string GetString()
    {
        const std::size_t n = Get(2);
        // The length comes from the reply, so it is checked against the bytes left before any are
        // copied.
        if (!ok_ || pos_ + n > data_.size()) {
            ok_ = false;
            return {};
        }
        std::string s(data_.begin() + static_cast<long>(pos_), data_.begin() + static_cast<long>(pos_ + n));
        pos_ += n;
        return s;
    }
    WidgetPath GetPath()
    {
        // A count larger than the reply can hold does no harm to the reading: the ids past the end
        // become 0 and the reader is no longer Ok().
        WidgetPath path(Get(2));
        for (std::uint32_t &id : path)
            id = Get(4);
        return path;
    }

private:
    const std::vector<unsigned char> &data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

/* True, with the error set, when a reply was not read to its end exactly. */
bool Malformed(const Reader &in, const char *what, std::string &error)
{
    if (in.Ok() && in.AtEnd())
        return false;
    error = what;
    return true;
}

/* A server timestamp, from a property change on our own window. */
Time Timestamp(Display *display, Window window)
{
    // Appending nothing leaves the name as it was, but the server still sends a PropertyNotify
    // with its time. The window must have selected property changes, as the constructor does, or
    // the wait below would not end.
    XChangeProperty(display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    do /* past the changes of earlier replies */
        XWindowEvent(display, window, PropertyChangeMask, &event);
    while (event.xproperty.atom != XA_WM_NAME);
    return event.xproperty.time;
}

} // namespace

Client::Client()
{
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr)
        throw std::runtime_error("editres client: cannot open the display");
    // The string has to live until the atoms are interned, because names holds a pointer into it.
    const std::string selectionName =
        "EditresComm" + std::to_string(getpid()) + "_" + std::to_string(clientCounter++);
    const char *names[] = {"Editres",          "EditresCommand",      "EditresProtocol",
                           "EditresClientVal", selectionName.c_str(), "EditresReply"};
    Atom atoms[6];
    // False creates the atoms that do not exist yet. The order of names must match the indexes
    // used below.
    XInternAtoms(display_, const_cast<char **>(names), 6, False, atoms);
    editres_ = atoms[0];
    command_ = atoms[1];
    protocol_ = atoms[2];
    clientValue_ = atoms[3];
    selection_ = atoms[4];
    reply_ = atoms[5];
    XSetWindowAttributes attributes;
    attributes.event_mask = PropertyChangeMask;
    // The window is not mapped: it serves to own the selection and to receive properties. An
    // InputOnly window can do both, and must have no border and a depth of 0, which is what
    // CopyFromParent stands for.
    window_ = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWEventMask, &attributes);
}

// Closing the connection also destroys the window and gives up the selection.
Client::~Client() { XCloseDisplay(display_); }

// The pump is run while the client waits, so work needed for the answer can be done in this same
// thread. Its descriptor wakes the wait when there is something for the pump to do.
void Client::SetPump(std::function<void()> pump, int fd)
{
    pump_ = std::move(pump);
    pumpFd_ = fd;
}

bool Client::WaitForEvent(XEvent *event, int seconds)
{
    for (;;) {
        if (pump_)
            pump_();
        // Asked before select, because events Xlib has already read into its queue no longer make
        // the socket readable. XPending also sends requests still buffered.
        if (XPending(display_))
            break;
        // Filled anew on each turn, since select overwrites the set with the descriptors that are
        // ready.
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(ConnectionNumber(display_), &fds);
        if (pump_)
            FD_SET(pumpFd_, &fds);
        timeval timeout = {seconds, 0};
        // A timeout and a failed select both end the wait with false.
        if (select(std::max(ConnectionNumber(display_), pumpFd_) + 1, &fds, nullptr, nullptr, &timeout) <= 0)
            return false;
    }
    XNextEvent(display_, event);
    return true;
}

// The body of an unformatted reply is read as one counted string; a body too short for it gives an
// empty text.
std::string Answer::Text() const
{
    Reader text(body);
    return text.GetString();
}

void Client::Announce(Window shell, const Message &message, int format)
{
    XClientMessageEvent event = {};
    event.type = ClientMessage;
    event.window = shell;
    event.message_type = editres_;
    event.format = format;
    event.data.l[0] = static_cast<long>(Timestamp(display_, window_));
    // A message may name another selection; without one, the client's own is used.
    event.data.l[1] = static_cast<long>(message.selection.value_or(selection_));
    event.data.l[2] = message.serial;
    event.data.l[3] = message.version;
    // With no event mask the event goes to the client that created the shell, whatever events it
    // has selected.
    XSendEvent(display_, shell, False, NoEventMask, reinterpret_cast<XEvent *>(&event));
    XFlush(display_);
}

// One exchange: own the selection, announce it, hand over the request, ask for the reply when the
// program takes the selection, and read it from the property.
std::optional<Answer> Client::Send(Window shell, const std::vector<unsigned char> &request, const Message &message)
{
    const Time time = Timestamp(display_, window_);
    // Done before the announcement, as the program asks the selection's owner for the request, and
    // done for each request, as the program took the selection over to answer the last one.
    XSetSelectionOwner(display_, selection_, window_, time);
    Announce(shell, message);

    XEvent e;
    bool answered = false;
    while (WaitForEvent(&e, kTimeoutSeconds)) {
        if (e.type == SelectionRequest) {
            /* The program fetches the request. */
            const XSelectionRequestEvent &asked = e.xselectionrequest;
            XSelectionEvent notify = {};
            notify.type = SelectionNotify;
            notify.requestor = asked.requestor;
            notify.selection = asked.selection;
            notify.target = asked.target;
            notify.time = asked.time;
            // Stays None for a selection or target not offered here, which tells the asker that it
            // was refused.
            notify.property = None;
            if (asked.selection == selection_ && asked.target == command_) {
                // Old requestors may name no property; the convention is then to use the target's
                // name.
                notify.property = asked.property != None ? asked.property : asked.target;
                XChangeProperty(display_, asked.requestor, notify.property, protocol_, 8, PropModeReplace,
                                request.data(), static_cast<int>(request.size()));
            }
            // Sent after the property is written, because the asker reads it on receiving this
            // event.
            XSendEvent(display_, asked.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&notify));
            XFlush(display_);
        } else if (e.type == SelectionClear && e.xselectionclear.selection == selection_) {
            /* The program has taken the selection over: its reply is ready. */
            XConvertSelection(display_, selection_, clientValue_, reply_, window_, CurrentTime);
        } else if (e.type == SelectionNotify && e.xselection.selection == selection_) {
            // None here means that the program could not deliver its reply.
            answered = e.xselection.property != None;
            break;
        }
    }
    // Covers both a wait that timed out and a refused conversion.
    if (!answered) {
        error_ = "no answer from window " + std::to_string(shell);
        return std::nullopt;
    }

    Atom type;
    int format;
    unsigned long items, after;
    unsigned char *data = nullptr;
    std::vector<unsigned char> reply;
    // The length is in units of four bytes. True deletes the property once it is read to its end,
    // so no old reply is left for the next exchange.
    if (XGetWindowProperty(display_, window_, reply_, 0, 1L << 24, True, AnyPropertyType, &type, &format,
                           &items, &after, &data) == Success) {
        // Data of another type leaves the reply empty, and the header check below then refuses it.
        if (type == protocol_ && format == 8)
            reply.assign(data, data + items);
        XFree(data);
    }
    Reader in(reply);
    const std::uint32_t replySerial = in.Get(1);
    const std::uint32_t replyType = in.Get(1);
    const std::uint32_t length = in.Get(4);
    // The header is 6 bytes: serial, type and a four-byte length. Ok() is tested first, so at
    // least 6 bytes are there and the subtraction cannot wrap around.
    if (!in.Ok() || replySerial != message.serial || length != reply.size() - 6) {
        error_ = "a reply of another request, of another type or in pieces (which this client does not read)";
        return std::nullopt;
    }
    reply.erase(reply.begin(), reply.begin() + 6);
    return Answer{static_cast<unsigned char>(replyType), reply};
}

std::optional<std::vector<unsigned char>> Client::Request(Window shell, unsigned char command,
                                                          const std::vector<unsigned char> &body)
{
    // One byte, so it goes from 255 back to 0. It ties a reply to its request.
    const unsigned char serial = ++serial_;
    Writer request;
    request.Put(serial, 1);
    request.Put(command, 1);
    // The length counts the body without the header: with serial 1, a tree request is the bytes 1
    // 0 0 0 0 0.
    request.Put(static_cast<std::uint32_t>(body.size()), 4);
    std::vector<unsigned char> message = request.Data();
    message.insert(message.end(), body.begin(), body.end());

    const auto answer = Send(shell, message, {serial});
    if (!answer)
        return std::nullopt;
    // The other reply types carry no result, so they become an error text here and callers see
    // formatted bodies alone.
    if (answer->type != kFormatted) {
        error_ = answer->type == kUnformatted        ? "the program answered: " + answer->Text()
                 : answer->type == kProtocolMismatch ? "the program speaks another protocol version"
                                                     : "a reply of unknown type";
        return std::nullopt;
    }
    return answer->body;
}

std::optional<std::vector<TreeEntry>> Client::Tree(Window shell)
{
    const auto reply = Request(shell, kSendWidgetTree, {});
    if (!reply)
        return std::nullopt;
    Reader in(*reply);
    std::vector<TreeEntry> tree(in.Get(2));
    for (TreeEntry &entry : tree) {
        entry.path = in.GetPath();
        entry.name = in.GetString();
        entry.widgetClass = in.GetString();
        entry.window = in.Get(4);
    }
    in.GetString(); /* the toolkit, "Xt" */
    if (Malformed(in, "a malformed tree", error_))
        return std::nullopt;
    return tree;
}

std::optional<Resources> Client::GetResources(Window shell, const WidgetPath &widget)
{
    Writer body;
    body.PutOneWidget(widget);
    const auto reply = Request(shell, kGetResources, body.Data());
    if (!reply)
        return std::nullopt;
    Reader in(*reply);
    Resources resources;
    // The count is tested before the path is read. If either is wrong the reader fails, the reads
    // below yield zeros, and Malformed reports it.
    in.Require(in.Get(2) == 1 && in.GetPath() == widget);
    // A nonzero byte means that the program refused this widget. Its text goes into the result,
    // apart from error_, which is for failed exchanges.
    if (in.Get(1) != 0) {
        resources.error = in.GetString();
    } else {
        resources.list.resize(in.Get(2));
        for (Resource &r : resources.list) {
            r.constraint = in.Get(1) != 0;
            r.name = in.GetString();
            r.resourceClass = in.GetString();
            r.type = in.GetString();
        }
    }
    if (Malformed(in, "a malformed resource list", error_))
        return std::nullopt;
    return resources;
}

// An empty widgetClass matches any class. If several entries fit, the first in the tree's order is
// returned, as a copy.
std::optional<TreeEntry> FindEntry(const std::vector<TreeEntry> &tree, const std::string &name,
                                   const std::string &widgetClass)
{
    const auto found = std::find_if(tree.begin(), tree.end(), [&](const TreeEntry &e) {
        return e.name == name && (widgetClass.empty() || e.widgetClass == widgetClass);
    });
    if (found == tree.end())
        return std::nullopt;
    return *found;
}

// Asks about one widget, so a reply that holds any other number of values is refused as malformed.
std::optional<std::string> Client::GetValue(Window shell, const WidgetPath &widget, const std::string &name)
{
    Writer body;
    body.PutString(name);
    body.PutOneWidget(widget);
    const auto reply = Request(shell, kGetValues, body.Data());
    if (!reply)
        return std::nullopt;
    Reader in(*reply);
    in.Require(in.Get(2) == 1);
    std::string value = in.GetString();
    if (Malformed(in, "a malformed value", error_))
        return std::nullopt;
    return value;
}

std::optional<std::vector<std::string>> Client::SetValue(Window shell, const WidgetPath &widget,
                                                         const std::string &name, const std::string &value)
{
    Writer body;
    body.PutString(name);
    // The type of the value that follows: it is sent as text.
    body.PutString("String");
    body.PutString(value);
    body.PutOneWidget(widget);
    const auto reply = Request(shell, kSetValues, body.Data());
    if (!reply)
        return std::nullopt;
    Reader in(*reply);
    std::vector<std::string> messages(in.Get(2));
    for (std::string &message : messages) {
        // Read to step over it: with one widget asked for, the path adds nothing to the message.
        in.GetPath();
        message = in.GetString();
    }
    if (Malformed(in, "a malformed answer to a new value", error_))
        return std::nullopt;
    // The texts the program sent about the change; an empty list is a valid answer, unlike an
    // empty optional.
    return messages;
}

} // namespace editres
