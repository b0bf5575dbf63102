/*
 * Runs an abacus widget inside the test process, on an application context and display connection
 * of its own. A host installs the warning handlers and fills the resource database before it
 * creates the widget, since the widget reads its resources, and warns about them, at creation.
 * Warnings collect in static lists that outlive a host, so a test clears them before the step it
 * checks. Reports collect in the host itself.
 */
#include "XTestEnv.h"

#include <cstdlib>
#include <stdexcept>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xutil.h>

#include "Screen.h"

std::vector<std::string> &WarningLog::Messages()
{
    static std::vector<std::string> messages;
    return messages;
}

std::vector<std::string> &WarningLog::Named()
{
    static std::vector<std::string> named;
    return named;
}

namespace {

void RecordWarning(String message) { WarningLog::Messages().emplace_back(message); }

void RecordNamedWarning(String name, String, String, String, String *params, Cardinal *count)
{
    // The parameters follow the name, each after a space: "conversionError" with abc and Int
    // becomes "conversionError abc Int". Without a list or a count the name stands alone.
    std::string text = name;
    for (Cardinal i = 0; params != nullptr && count != nullptr && i < *count; i++)
        text += std::string(" ") + params[i];
    WarningLog::Named().push_back(text);
}

void RecordReport(Widget, XtPointer client, XtPointer call)
{
    auto host = static_cast<AbacusHost *>(client);
    host->reports.emplace_back(static_cast<AbacusSelectData *>(call)->value);
}

/* Forgets a widget of the host once the toolkit destroys it. */
void Forget(Widget, XtPointer client, XtPointer) { *static_cast<Widget *>(client) = nullptr; }

} // namespace

AbacusHost::AbacusHost(const std::vector<std::string> &resourceLines, int width, int height, bool realize)
{
    XtToolkitInitialize();
    app_ = XtCreateApplicationContext();
    XtAppSetWarningHandler(app_, RecordWarning);
    XtAppSetWarningMsgHandler(app_, RecordNamedWarning);
    int argc = 1;
    char name[] = "abacustest";
    char *argv[] = {name, nullptr};
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the test display");
    XtDisplayInitialize(app_, display_, "abacustest", "Abacus", nullptr, 0, &argc, argv);
    XrmDatabase db = XtDatabase(display_);
    /* Distinct colours, so that every GC of the widget can be told apart. */
    for (const char *line : {"*abacus.foreground: black", "*abacus.beadColor: red",
                             "*abacus.beadBorder: blue", "*abacus.background: white"})
        XrmPutLineResource(&db, line);
    // These come after the defaults above, so a line with the same specifier replaces the default.
    for (const std::string &line : resourceLines)
        XrmPutLineResource(&db, line.c_str());

    shell_ = XtAppCreateShell("abacustest", "Abacus", applicationShellWidgetClass, display_, nullptr, 0);
    Arg args[2];
    XtSetArg(args[0], XtNwidth, width);
    XtSetArg(args[1], XtNheight, height);
    widget_ = XtCreateManagedWidget("abacus", abacusWidgetClass, shell_, args, 2);
    XtAddCallback(widget_, XtNselectCallback, RecordReport, this);
    XtAddCallback(widget_, XtNdestroyCallback, Forget, &widget_);
    XtAddCallback(shell_, XtNdestroyCallback, Forget, &shell_);
    if (realize)
        XtRealizeWidget(shell_);
}

AbacusHost::~AbacusHost()
{
    // A test may have destroyed the shell already; Forget then left it null, and it must not be
    // destroyed twice.
    if (shell_ != nullptr)
        XtDestroyWidget(shell_);
    // This closes the display as well, so there is no XCloseDisplay.
    XtDestroyApplicationContext(app_);
}

void HandlePendingEvents(XtAppContext app, Display *display)
{
    /* After the round trip every event the server has sent is in the queue. */
    XSync(display, False);
    // Timers are masked out: with only a timer pending, asking for an X event would block.
    while (XtAppPending(app) & XtIMXEvent)
        XtAppProcessEvent(app, XtIMXEvent);
}

void AbacusHost::Flush() { HandlePendingEvents(app_, display_); }

void AbacusHost::WaitForFirstReport()
{
    // Each poll handles new events first. A report already in the list ends the wait at once, so
    // clear reports before waiting for another.
    if (!WaitUntil([&] {
            Flush();
            return !reports.empty();
        }))
        throw std::runtime_error("the abacus was never exposed");
}

unsigned long AbacusHost::PixelAt(int x, int y) { return PixelOf(display_, XtWindow(widget_), x, y); }

std::vector<unsigned long> AbacusHost::Pixels() { return Snapshot(display_, XtWindow(widget_)).Pixels(); }

Pixel AbacusHost::Foreground(GC gc)
{
    XGCValues values;
    XGetGCValues(display_, gc, GCForeground, &values);
    return values.foreground;
}

Pixel AbacusHost::Color(const char *name) { return NamedPixel(display_, name); }

void CallAction(Widget abacus, const char *name, int type, int x, int y)
{
    // Fields not set here, such as button and state, stay 0. The action runs before the call
    // returns, past the event queue and the translations.
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = XtDisplay(abacus);
    event.xbutton.window = XtWindow(abacus);
    event.xbutton.x = x;
    event.xbutton.y = y;
    XtCallActionProc(abacus, name, &event, nullptr, 0);
}
