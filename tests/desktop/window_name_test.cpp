/*
 * What a title costs on the wire, in process: the requests that setting one
 * sends, counted by Xlib's request numbers.  tallyrod sets its title after
 * every move, so an ASCII title must stay one request, WM_NAME alone; a title
 * beyond ASCII adds its UTF-8 copy, and an ASCII title after one takes the
 * copy away once.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include "WindowName.h"

namespace {

TEST(SetTitle, SendsWmNameAloneForAsciiAndTheUtf8CopyBesideTheRest)
{
    setenv("LC_ALL", "C.UTF-8", 1);
    UseTheLocale();
    char name[] = "windowname";
    char *argv[] = {name, nullptr};
    int argc = 1;
    /* The application lives as long as the test process. */
    XtAppContext app = nullptr;
    Widget shell = XtOpenApplication(&app, "Abacus", nullptr, 0, &argc, argv, nullptr, applicationShellWidgetClass,
                                     nullptr, 0);
    ASSERT_NE(shell, nullptr);
    XtVaSetValues(shell, XtNwidth, 100, XtNheight, 100, nullptr);
    XtRealizeWidget(shell);
    Display *display = XtDisplay(shell);
    Utf8Names names;
    ShowNamesInUtf8(shell, names);
    /* The atoms in Xlib's cache already, as after a program's first such title. */
    for (const char *atom : {"_NET_WM_NAME", "UTF8_STRING", "COMPOUND_TEXT"})
        XInternAtom(display, atom, False);
    XSync(display, False);

    const struct {
        const char *title;
        unsigned long requests;
    } steps[] = {
        {"tallyrod =0", 1},
        {"tallyrod =57", 1},
        {"z\xc3\xa4hler =57", 2},            /* WM_NAME in STRING, _NET_WM_NAME */
        {"\xe7\xae\x97\xe7\x9b\xa4 =57", 2}, /* WM_NAME in COMPOUND_TEXT, _NET_WM_NAME */
        {"tallyrod =58", 2},                 /* WM_NAME, and the stale copy deleted */
        {"tallyrod =59", 1},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.title);
        const unsigned long before = NextRequest(display);
        SetTitle(shell, step.title, names);
        EXPECT_EQ(NextRequest(display) - before, step.requests);
        XSync(display, False);
    }
}

} // namespace
