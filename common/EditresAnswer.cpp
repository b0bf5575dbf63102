/* The programs' answers to editres requests, on their widget tree. */
#include "EditresAnswer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <X11/StringDefs.h>

namespace {

constexpr const char *kNoWidget = "This widget no longer exists in the client.";
constexpr unsigned kWindowUnrealized = 0;
constexpr unsigned kWindowOfNoWidget = 2;
/* The longest message, as libXmu's buffer of BUFSIZ bytes holds it. */
constexpr std::size_t kLongestMessage = BUFSIZ - 1;
constexpr std::size_t kLongestString = 0xffff;

/* ---- The body of an answer ---- */

/* Writes big-endian fields. */
class Stream {
public:
    void Put8(unsigned value) { bytes_.push_back(static_cast<unsigned char>(value)); }
    void Put16(unsigned value)
    {
        Put8(value >> 8);
        Put8(value);
    }
    void Put32(unsigned long value)
    {
        Put16(static_cast<unsigned>(value >> 16 & 0xffff));
        Put16(static_cast<unsigned>(value & 0xffff));
    }
    /* A string longer than its 16-bit length can say is cut there. */
    void PutString(const char *text)
    {
        const std::size_t length = std::min(strlen(text), kLongestString);
        Put16(static_cast<unsigned>(length));
        bytes_.insert(bytes_.end(), text, text + length);
    }
    void PutString(const std::string &text) { PutString(text.c_str()); }
    void PutPath(const EditresWidgetPath &path)
    {
        Put16(static_cast<unsigned>(path.size()));
        for (std::uint32_t id : path)
            Put32(id);
    }
    /* Puts a 16-bit count where a Put16 left a place for it. */
    void Count(std::size_t at, unsigned count)
    {
        bytes_[at] = static_cast<unsigned char>(count >> 8);
        bytes_[at + 1] = static_cast<unsigned char>(count);
    }
    std::vector<unsigned char> Take() { return std::move(bytes_); }

private:
    std::vector<unsigned char> bytes_;
};

std::string Cut(std::string message)
{
    if (message.size() > kLongestMessage)
        message.resize(kLongestMessage);
    return message;
}

/* ---- The widget tree ---- */

std::uint32_t Id(Widget w) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(w)); }

Widget Root(Widget w)
{
    while (XtParent(w) != nullptr)
        w = XtParent(w);
    return w;
}

/* The ids of the widget and its ancestors, from the root down. */
EditresWidgetPath PathOf(Widget w)
{
    EditresWidgetPath path;
    for (; w != nullptr; w = XtParent(w))
        path.push_back(Id(w));
    std::reverse(path.begin(), path.end());
    return path;
}

/* The widgets of type Widget that parent's resources (of a list of count) name and whose parent it is. */
void AddNamedChildren(Widget parent, const XtResourceList list, Cardinal count, std::vector<Widget> &named)
{
    for (Cardinal i = 0; i < count; i++) {
        if (strcmp(list[i].resource_type, XtRWidget) != 0)
            continue;
        Widget widget = nullptr;
        Arg arg;
        XtSetArg(arg, list[i].resource_name, &widget);
        XtGetValues(parent, &arg, 1);
        if (widget != nullptr && XtParent(widget) == parent)
            named.push_back(widget);
    }
}

/* The children of parent (composite children, then pop-ups when asked,
 * then the widgets it names as its own in resources, each once). */
std::vector<Widget> Children(Widget parent, bool popups)
{
    std::vector<Widget> children;
    if (XtIsComposite(parent)) {
        const CompositePart &composite = reinterpret_cast<CompositeWidget>(parent)->composite;
        children.assign(composite.children, composite.children + composite.num_children);
    }
    if (popups && XtIsWidget(parent))
        children.insert(children.end(), parent->core.popup_list,
                        parent->core.popup_list + parent->core.num_popups);
    if (!XtIsWidget(parent))
        return children;

    std::vector<Widget> named;
    XtResourceList list = nullptr;
    Cardinal count = 0;
    XtGetResourceList(XtClass(parent), &list, &count);
    AddNamedChildren(parent, list, count, named);
    XtFree(reinterpret_cast<char *>(list));
    if (XtParent(parent) != nullptr) {
        list = nullptr;
        count = 0;
        XtGetConstraintResourceList(XtClass(XtParent(parent)), &list, &count);
        AddNamedChildren(parent, list, count, named);
        XtFree(reinterpret_cast<char *>(list));
    }
    std::sort(named.begin(), named.end(), std::less<Widget>());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    for (Widget w : named)
        if (std::find(children.begin(), children.end(), w) == children.end())
            children.push_back(w);
    return children;
}

/* The widget under parent that path names from index on, or null. */
Widget Follow(Widget parent, const EditresWidgetPath &path, std::size_t index)
{
    if (index == path.size())
        return parent;
    for (Widget child : Children(parent, true))
        if (Id(child) == path[index])
            if (Widget found = Follow(child, path, index + 1))
                return found;
    return nullptr;
}

/* The widget of root's tree that the path names, or null. */
Widget Named(Widget root, const EditresWidgetPath &path)
{
    return !path.empty() && Id(root) == path[0] ? Follow(root, path, 1) : nullptr;
}

/* ---- SendWidgetTree ---- */

void PutTree(Widget w, Stream &out, unsigned &count)
{
    count++;
    out.PutPath(PathOf(w));
    out.PutString(XtName(w));
    const char *className = XtClass(w)->core_class.class_name;
    if (XtIsApplicationShell(w) &&
        reinterpret_cast<ApplicationShellWidget>(w)->application.c_class != nullptr)
        className = reinterpret_cast<ApplicationShellWidget>(w)->application.c_class;
    out.PutString(className);
    if (!XtIsWidget(w))
        out.Put32(kWindowOfNoWidget);
    else
        out.Put32(XtIsRealized(w) ? XtWindow(w) : kWindowUnrealized);
    for (Widget child : Children(w, true))
        PutTree(child, out, count);
}

void SendWidgetTree(Widget root, Stream &out)
{
    unsigned count = 0;
    out.Put16(0);
    PutTree(root, out, count);
    out.PutString("Xt");
    out.Count(0, count);
}

/* ---- SetValues ---- */

/* The messages of one widget's XtSetValues, which the toolkit's warnings give. */
struct SetValuesMessages {
    const EditresRequest *request;
    const EditresWidgetPath *path;
    Stream *out;
    unsigned *count;
};

/* A warning handler has no data of its own: the XtSetValues in progress. */
SetValuesMessages *setting = nullptr;

/* The toolkit's message with its parameters in place of each %s. */
std::string WithParams(const char *message, const String *params, Cardinal count)
{
    std::string text;
    Cardinal next = 0;
    for (const char *c = message; *c != '\0'; c++) {
        if (c[0] == '%' && c[1] == 's') {
            text += next < count && params[next] != nullptr ? params[next] : "";
            next++;
            c++;
        } else if (c[0] == '%' && c[1] == '%') {
            text += '%';
            c++;
        } else {
            text += *c;
        }
    }
    return text;
}

/* A text of a warning, as the C library's printf writes a null one. */
std::string Given(const char *text) { return text != nullptr ? text : "(null)"; }

void SetValuesWarning(String name, String type, String warningClass, String message, String *params,
                      Cardinal *count)
{
    const EditresRequest &request = *setting->request;
    const std::string warning = Given(name);
    std::string text;
    if (warning == "unknownType") {
        text = "The `" + request.name + "' resource is not used by this widget.";
    } else if (warning == "noColormap") {
        text = WithParams(message != nullptr ? message : "", params, count != nullptr ? *count : 0);
    } else if (warning == "conversionFailed" || warning == "conversionError") {
        /* libXmu compares the value, not its type, with "String". */
        if (request.value.c_str() == std::string(XtRString))
            text = "Could not convert the string '" + request.value + "' for the `" + request.name +
                   "' resource.";
        else
            text = "Could not convert the `" + request.name + "' resource.";
    } else {
        text = "Name: " + warning + ", Type: " + Given(type) + ", Class: " + Given(warningClass) +
               ", Msg: " + Given(message);
    }
    ++*setting->count;
    setting->out->PutPath(*setting->path);
    setting->out->PutString(Cut(text));
}

void SetValues(Widget root, const EditresRequest &request, Stream &out)
{
    unsigned count = 0;
    out.Put16(0);
    for (const EditresWidgetPath &path : request.widgets) {
        Widget w = Named(root, path);
        if (w == nullptr) {
            out.PutPath(path);
            out.PutString(kNoWidget);
            count++;
            continue;
        }
        SetValuesMessages messages{&request, &path, &out, &count};
        SetValuesMessages *const outer = setting;
        setting = &messages;
        const XtAppContext app = XtWidgetToApplicationContext(w);
        const XtErrorMsgHandler previous = XtAppSetWarningMsgHandler(app, SetValuesWarning);
        /* The value's length, as the request gave it, with the NUL after it. */
        XtVaSetValues(w, XtVaTypedArg, request.name.c_str(), request.type.c_str(), request.value.c_str(),
                      static_cast<int>(request.value.size()), nullptr);
        XtAppSetWarningMsgHandler(app, previous);
        setting = outer;
    }
    out.Count(0, count);
}

/* ---- GetResources and GetGeometry ---- */

/* A count and, for each widget, its list and what put writes of it, or 1 and the message. */
void EachWidget(Widget root, const EditresRequest &request, Stream &out, void (*put)(Widget, Stream &))
{
    out.Put16(static_cast<unsigned>(request.widgets.size()));
    for (const EditresWidgetPath &path : request.widgets) {
        out.PutPath(path);
        if (Widget w = Named(root, path)) {
            put(w, out);
        } else {
            out.Put8(1);
            out.PutString(kNoWidget);
        }
    }
}

/* ---- GetResources ---- */

void PutResourceList(const XtResourceList list, Cardinal count, bool constraint, Stream &out)
{
    for (Cardinal i = 0; i < count; i++) {
        out.Put8(constraint ? 1 : 0);
        out.PutString(list[i].resource_name);
        out.PutString(list[i].resource_class);
        out.PutString(list[i].resource_type);
    }
}

void PutResources(Widget w, Stream &out)
{
    XtResourceList normal = nullptr, constraints = nullptr;
    Cardinal normalCount = 0, constraintCount = 0;
    XtGetResourceList(XtClass(w), &normal, &normalCount);
    if (XtParent(w) != nullptr)
        XtGetConstraintResourceList(XtClass(XtParent(w)), &constraints, &constraintCount);
    out.Put8(0); /* no error */
    out.Put16(normalCount + constraintCount);
    PutResourceList(normal, normalCount, false, out);
    PutResourceList(constraints, constraintCount, true, out);
    XtFree(reinterpret_cast<char *>(normal));
    XtFree(reinterpret_cast<char *>(constraints));
}

/* ---- GetGeometry ---- */

void PutNotShown(Stream &out)
{
    out.Put8(0); /* no error */
    out.Put8(0); /* not shown */
    for (int i = 0; i < 5; i++)
        out.Put16(0);
}

void PutGeometry(Widget w, Stream &out)
{
    if (!XtIsRectObj(w) || (XtIsWidget(w) && !XtIsRealized(w))) {
        PutNotShown(out);
        return;
    }
    Dimension width = 0, height = 0, border = 0;
    Boolean mappedWhenManaged = False;
    Arg args[4];
    XtSetArg(args[0], XtNwidth, &width);
    XtSetArg(args[1], XtNheight, &height);
    XtSetArg(args[2], XtNborderWidth, &border);
    XtSetArg(args[3], XtNmappedWhenManaged, &mappedWhenManaged);
    XtGetValues(w, args, 4);
    if (!(XtIsManaged(w) && mappedWhenManaged) && XtIsWidget(w)) {
        /* The toolkit does not know whether the window is mapped; the server does. */
        XWindowAttributes attributes;
        if (XGetWindowAttributes(XtDisplay(w), XtWindow(w), &attributes) == 0) {
            out.Put8(1);
            out.PutString("XGetWindowAttributes failed.");
            return;
        }
        if (attributes.map_state != IsViewable) {
            PutNotShown(out);
            return;
        }
    }
    Position x = 0, y = 0;
    XtTranslateCoords(w, static_cast<Position>(-border), static_cast<Position>(-border), &x, &y);
    out.Put8(0);
    out.Put8(1);
    out.Put16(static_cast<unsigned short>(x));
    out.Put16(static_cast<unsigned short>(y));
    out.Put16(width);
    out.Put16(height);
    out.Put16(border);
}

/* ---- FindChild ---- */

/* Whether the point, in the parent's coordinates, lies in the child; its place when it does. */
bool Holds(Widget child, int x, int y, Position *childX, Position *childY)
{
    if (!XtIsRectObj(child))
        return false;
    Boolean mappedWhenManaged = False;
    Dimension width = 0, height = 0, border = 0;
    Arg args[6];
    XtSetArg(args[0], XtNmappedWhenManaged, &mappedWhenManaged);
    XtSetArg(args[1], XtNwidth, &width);
    XtSetArg(args[2], XtNheight, &height);
    XtSetArg(args[3], XtNx, childX);
    XtSetArg(args[4], XtNy, childY);
    XtSetArg(args[5], XtNborderWidth, &border);
    XtGetValues(child, args, 6);
    if (XtIsWidget(child) && !(mappedWhenManaged && XtIsManaged(child))) {
        /* Mapped or not, only the server knows; unrealized, it shows nowhere. */
        if (!XtIsRealized(child))
            return false;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(XtDisplay(child), XtWindow(child), &attributes) != 0 &&
            attributes.map_state != IsViewable)
            return false;
    }
    return x >= *childX && x < *childX + width + 2 * border && y >= *childY &&
           y < *childY + height + 2 * border;
}

/* The last descendant of parent that holds the point, in parent's coordinates. */
Widget Holder(Widget parent, int x, int y)
{
    const std::vector<Widget> children = Children(parent, false);
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        Position childX = 0, childY = 0;
        if (Holds(*child, x, y, &childX, &childY))
            return Holder(*child, x - childX, y - childY);
    }
    return parent;
}

EditresAnswer FindChild(Widget root, const EditresRequest &request, Stream &out)
{
    Widget w = Named(root, request.widgets.at(0));
    if (w == nullptr)
        return EditresFailure(kNoWidget);
    if (XtIsRectObj(w)) {
        Position x = 0, y = 0;
        XtTranslateCoords(w, 0, 0, &x, &y);
        w = Holder(w, request.x - x, request.y - y);
    }
    out.PutPath(PathOf(w));
    return {EditresReplyType::kFormatted, out.Take()};
}

/* ---- GetValues ---- */

/* The resource of the widget by its name, from its class's list or its parent's constraints. */
bool FindResource(Widget w, const std::string &name, XtResource *found)
{
    XtResourceList list = nullptr;
    Cardinal count = 0;
    for (int constraints = 0; constraints < 2; constraints++) {
        if (constraints == 0)
            XtGetResourceList(XtClass(w), &list, &count);
        else if (XtParent(w) != nullptr)
            XtGetConstraintResourceList(XtClass(XtParent(w)), &list, &count);
        else
            break;
        for (Cardinal i = 0; i < count; i++) {
            if (name == list[i].resource_name) {
                *found = list[i];
                XtFree(reinterpret_cast<char *>(list));
                return true;
            }
        }
        XtFree(reinterpret_cast<char *>(list));
        list = nullptr;
        count = 0;
    }
    return false;
}

/* A resource's value as the widget gives it, of the resource's size. */
template <typename T>
long Value(Widget w, const char *name, T *value)
{
    Arg arg;
    XtSetArg(arg, name, value);
    XtGetValues(w, &arg, 1);
    return static_cast<long>(*value);
}

/* The value as a string, as libXmu writes it: a string as it is, anything
 * else through the toolkit's converter to String, or in decimal (1 or 2
 * bytes) or hexadecimal (4 or 8) when there is none. */
std::string ValueText(Widget w, const std::string &name)
{
    XtResource resource;
    if (!FindResource(w, name, &resource))
        return "NoValue";
    char v1 = 0;
    short v2 = 0;
    int v4 = 0;
    long v8 = 0;
    long value = 0;
    XrmValue from = {resource.resource_size, nullptr};
    if (resource.resource_size == sizeof(v1)) {
        value = Value(w, resource.resource_name, &v1);
        from.addr = &v1;
    } else if (resource.resource_size == sizeof(v2)) {
        value = Value(w, resource.resource_name, &v2);
        from.addr = reinterpret_cast<XPointer>(&v2);
    } else if (resource.resource_size == sizeof(v4)) {
        value = Value(w, resource.resource_name, &v4);
        from.addr = reinterpret_cast<XPointer>(&v4);
    } else if (resource.resource_size == sizeof(v8)) {
        value = Value(w, resource.resource_name, &v8);
        from.addr = reinterpret_cast<XPointer>(&v8);
    } else {
        char size[16];
        snprintf(size, sizeof(size), "%u", resource.resource_size);
        String params[] = {size};
        Cardinal count = 1;
        XtAppWarningMsg(XtWidgetToApplicationContext(w), "badSize", "editresGetValues", "XtToolkitError",
                        "editres: a resource of %s bytes cannot be read", params, &count);
        return "bad size";
    }
    if (strcmp(resource.resource_type, XtRString) == 0) {
        const char *text = reinterpret_cast<const char *>(value);
        return text == nullptr ? "(null)" : text;
    }
    XrmValue to = {0, nullptr};
    if (XtConvertAndStore(w, resource.resource_type, &from, XtRString, &to))
        return to.addr != nullptr ? to.addr : "";
    char text[32];
    if (resource.resource_size == sizeof(v1))
        snprintf(text, sizeof(text), "%d", static_cast<int>(value & 0xff));
    else if (resource.resource_size == sizeof(v2))
        snprintf(text, sizeof(text), "%d", static_cast<int>(value & 0xffff));
    else if (resource.resource_size == sizeof(v4))
        snprintf(text, sizeof(text), "0x%08x", static_cast<unsigned>(value));
    else
        snprintf(text, sizeof(text), "0x%016lx", static_cast<unsigned long>(value));
    return text;
}

void GetValues(Widget root, const EditresRequest &request, Stream &out)
{
    out.Put16(1);
    Widget w = Named(root, request.widgets.at(0));
    out.PutString(w == nullptr ? std::string(kNoWidget) : ValueText(w, request.name));
}

} // namespace

EditresAnswer EditresFailure(const std::string &message)
{
    Stream out;
    out.PutString(Cut(message));
    return {EditresReplyType::kFailure, out.Take()};
}

EditresAnswer EditresVersionMismatch() { return {EditresReplyType::kProtocolMismatch, {5}}; }

EditresAnswer AnswerEditresRequest(Widget w, const EditresRequest &request)
{
    const Widget root = Root(w);
    Stream out;
    switch (request.command) {
    case EditresCommand::kSendWidgetTree:
        SendWidgetTree(root, out);
        break;
    case EditresCommand::kSetValues:
        SetValues(root, request, out);
        break;
    case EditresCommand::kGetResources:
        EachWidget(root, request, out, PutResources);
        break;
    case EditresCommand::kGetGeometry:
        EachWidget(root, request, out, PutGeometry);
        break;
    case EditresCommand::kFindChild:
        return FindChild(root, request, out);
    case EditresCommand::kGetValues:
        GetValues(root, request, out);
        break;
    }
    return {EditresReplyType::kFormatted, out.Take()};
}

std::vector<unsigned char> EditresReplyBytes(unsigned char serial, const EditresAnswer &answer)
{
    Stream header;
    header.Put8(serial);
    header.Put8(static_cast<unsigned>(answer.type));
    header.Put32(answer.body.size());
    std::vector<unsigned char> reply = header.Take();
    reply.insert(reply.end(), answer.body.begin(), answer.body.end());
    return reply;
}
