#include "XTestEnv.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xutil.h>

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
    for (const char *line : {"*abacus.foreground: black", "*abacus.beadColor: red", "*abacus.beadBorder: blue",
                             "*abacus.background: white"})
        XrmPutLineResource(&db, line);
    for (const std::string &line : resourceLines)
        XrmPutLineResource(&db, line.c_str());

    shell_ = XtAppCreateShell("abacustest", "Abacus", applicationShellWidgetClass, display_, nullptr, 0);
    Arg args[2];
    XtSetArg(args[0], XtNwidth, width);
    XtSetArg(args[1], XtNheight, height);
    widget_ = XtCreateManagedWidget("abacus", abacusWidgetClass, shell_, args, 2);
    XtAddCallback(widget_, XtNselectCallback, RecordReport, this);
    if (realize)
        XtRealizeWidget(shell_);
}

AbacusHost::~AbacusHost()
{
    XtDestroyWidget(shell_);
    XtDestroyApplicationContext(app_);
}

void AbacusHost::Flush()
{
    XSync(display_, False);
    while (XtAppPending(app_) & XtIMXEvent) {
        XEvent event;
        XtAppNextEvent(app_, &event);
        XtDispatchEvent(&event);
    }
}

void AbacusHost::WaitForFirstReport()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (reports.empty() && std::chrono::steady_clock::now() < deadline) {
        Flush();
        if (reports.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (reports.empty())
        throw std::runtime_error("the abacus was never exposed");
}

unsigned long AbacusHost::PixelAt(int x, int y)
{
    XSync(display_, False);
    XImage *image = XGetImage(display_, XtWindow(widget_), x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

Pixel AbacusHost::Foreground(GC gc)
{
    XGCValues values;
    XGetGCValues(display_, gc, GCForeground, &values);
    return values.foreground;
}

Pixel AbacusHost::Color(const char *name)
{
    XColor exact, screen;
    XAllocNamedColor(display_, DefaultColormap(display_, DefaultScreen(display_)), name, &screen, &exact);
    return screen.pixel;
}

void AbacusHost::CallAction(const char *name, int type, int x, int y)
{
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = display_;
    event.xbutton.window = XtWindow(widget_);
    event.xbutton.x = x;
    event.xbutton.y = y;
    XtCallActionProc(widget_, name, &event, nullptr, 0);
}

std::pair<int, int> CellCentre(const AbacusPart &a, int deck, int rail, int slot)
{
    const int column = a.bars - rail - 1;
    const int top = deck == DECK_TOP ? a.origin.y : a.origin.y + a.decks[DECK_TOP].height;
    const int x = a.origin.x + a.gap.x + column * a.pitch.x;
    const int y = top + a.gap.y + (slot - 1) * a.pitch.y;
    return {x + a.beadSize.x / 2, y + a.beadSize.y / 2};
}
