/* Test support: a connection to the test server, and an abacus widget on it. */
#ifndef TALLYROD_TEST_XTESTENV_H
#define TALLYROD_TEST_XTESTENV_H

#include <string>
#include <utility>
#include <vector>

#include <X11/Intrinsic.h>

#include <tallyrod/AbacusP.h>
#include "Beads.h"

/* Toolkit warnings given since the last Clear(). */
struct WarningLog {
    /* Warnings given as plain texts, the widget's own among them. */
    static std::vector<std::string> &Messages();
    /* The toolkit's own warnings by name ("conversionError"), with their parameters. */
    static std::vector<std::string> &Named();
    static void Clear()
    {
        Messages().clear();
        Named().clear();
    }
};

/* Calls an action of an abacus widget with a button event at a position, as
 * its translations would. */
void CallAction(Widget abacus, const char *name, int type, int x = 0, int y = 0);
/* Handles every event the server has sent an application on a display so far. */
void HandlePendingEvents(XtAppContext app, Display *display);

/*
 * An application shell holding one realized abacus, made in this process.
 * Resources are given as resource-file lines ("*abacus.bars: 5"), so they pass
 * through the toolkit's conversions like those of a real program.
 */
class AbacusHost {
public:
    explicit AbacusHost(const std::vector<std::string> &resourceLines = {}, int width = 400, int height = 200,
                        bool realize = true);
    ~AbacusHost();
    AbacusHost(const AbacusHost &) = delete;
    AbacusHost &operator=(const AbacusHost &) = delete;

    AbacusWidget abacus() const { return reinterpret_cast<AbacusWidget>(widget_); }
    /* The abacus and the shell, null once destroyed (by a test, or by a
     * callback it gave the widget). */
    Widget widget() const { return widget_; }
    Widget shell() const { return shell_; }
    XtAppContext app() const { return app_; }
    Display *display() const { return display_; }
    AbacusPart &part() const { return abacus()->abacus; }

    /* Values reported through selectCallback, oldest first. */
    std::vector<std::string> reports;

    /* Handles every event the server has sent so far. */
    void Flush();
    /* Waits until the widget has been exposed and reported. */
    void WaitForFirstReport();
    /* The pixel value at a position of the widget's window. */
    unsigned long PixelAt(int x, int y);
    /* The pixel value of a colour name on the default colormap. */
    Pixel Color(const char *name);
    /* Every pixel of the widget's window. */
    std::vector<unsigned long> Pixels();
    /* The foreground a GC draws in. */
    Pixel Foreground(GC gc);

    /* A button-1 press and release on a position, through the widget's actions. */
    void Press(int x, int y) { CallAction(widget_, "select", ButtonPress, x, y); }
    void Release(int x, int y) { CallAction(widget_, "release", ButtonRelease, x, y); }
    void Click(int x, int y)
    {
        Press(x, y);
        Release(x, y);
    }
    void Action(const char *name, int x = 0, int y = 0) { CallAction(widget_, name, ButtonPress, x, y); }

    /* The counter text as it stands in the widget. */
    std::string Digits() const { return part().digits; }

private:
    XtAppContext app_ = nullptr;
    Display *display_ = nullptr;
    Widget shell_ = nullptr;
    Widget widget_ = nullptr;
};

#endif
