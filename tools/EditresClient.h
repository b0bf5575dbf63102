/*
 * An editres client, for the tests and EditresTree.  It speaks the editres
 * protocol to a program's shell window as editres does: the widget tree, a
 * widget's resource list, a resource's value and a new value for it; and as
 * a broken or hostile client might: any bytes as a request, any message.
 *
 * A request goes out this way: the client owns a selection and names it in
 * an "Editres" client message to the shell; the program fetches the request
 * from that selection (target EditresCommand), then takes the selection over
 * itself, and the client fetches the reply from it (target EditresClientVal).
 */
#ifndef TALLYROD_EDITRES_CLIENT_H
#define TALLYROD_EDITRES_CLIENT_H

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace editres {

/* A widget as the program names it: the low 32 bits of its address and of
 * each of its ancestors', from the shell down. */
using WidgetPath = std::vector<std::uint32_t>;

struct TreeEntry {
    WidgetPath path;
    std::string name;
    std::string widgetClass;
    std::uint32_t window; /* 0: unrealized, 2: not a widget (editres's codes) */
};

/* The first entry of the tree with the name, and the class when one is given. */
std::optional<TreeEntry> FindEntry(const std::vector<TreeEntry> &tree, const std::string &name,
                                   const std::string &widgetClass = "");

struct Resource {
    bool constraint;
    std::string name;
    std::string resourceClass;
    std::string type;
};

/* A widget's resource list, or the program's message why there is none. */
struct Resources {
    std::string error;
    std::vector<Resource> list;
};

/* What came back for a request as it was sent. */
struct Answer {
    unsigned char type;              /* 0 formatted, 1 a failure with its text, 2 another protocol version */
    std::vector<unsigned char> body; /* after the header */
    std::string Text() const;        /* a failure's text */
};

/* The client message that announces a request. */
struct Message {
    unsigned char serial;
    long version = 5;
    /* The selection to name instead of the client's own. */
    std::optional<Atom> selection = std::nullopt;
};

class Client {
public:
    /* On the display named by DISPLAY; throws std::runtime_error if it cannot be opened. */
    Client();
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    /* Each request returns nothing when no (well-formed, successful) reply
     * came; Error() then tells why. */
    std::optional<std::vector<TreeEntry>> Tree(Window shell);
    std::optional<Resources> GetResources(Window shell, const WidgetPath &widget);
    /* The value as a string: the program's message instead when it cannot read the widget. */
    std::optional<std::string> GetValue(Window shell, const WidgetPath &widget, const std::string &name);
    /* The program's messages: none when the value was set. */
    std::optional<std::vector<std::string>> SetValue(Window shell, const WidgetPath &widget,
                                                     const std::string &name, const std::string &value);

    /* Sends the bytes as the whole request (header and all), announced by the
     * message; the answer, if one came for the message's serial. */
    std::optional<Answer> Send(Window shell, const std::vector<unsigned char> &request, const Message &message);
    /* Sends only the message, announcing nothing the client would give. */
    void Announce(Window shell, const Message &message, int format = 32);

    /* For a program in this process: while it waits, the client calls pump
     * whenever fd (the program's connection) may have events. */
    void SetPump(std::function<void()> pump, int fd);

    const std::string &Error() const { return error_; }
    Display *display() const { return display_; }

private:
    bool WaitForEvent(XEvent *event, int seconds);

    std::optional<std::vector<unsigned char>> Request(Window shell, unsigned char command,
                                                      const std::vector<unsigned char> &body);

    Display *display_ = nullptr;
    Window window_ = 0;
    Atom editres_, command_, protocol_, clientValue_, selection_, reply_;
    unsigned char serial_ = 0;
    std::function<void()> pump_;
    int pumpFd_ = -1;
    std::string error_;
};

} // namespace editres

#endif
