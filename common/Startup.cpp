/* Start-up shared by tallyrod and tallyrodm: options, usage, icon, shell, grab. */
#include "Startup.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <X11/IntrinsicP.h>
#include <X11/StringDefs.h>
#include <X11/Shell.h>
#include <X11/cursorfont.h>

#include <tallyrod/Abacus.h>
/* The icon: a 64 x 64 abacus with seven rails, beads at rest. */
#include "tallyrod.xbm"
#include "WindowName.h"

namespace {

/* The window manager's close, a WM_PROTOCOLS message naming
 * WM_DELETE_WINDOW: the client data of EndOnClose, for the shell's life. */
struct CloseMessage {
    Atom protocols;
    Atom deleteWindow;
};

/* Xlib's option records predate const; the toolkit only reads them. */
char *OptionText(const char *s) { return const_cast<char *>(s); }

XrmOptionDescRec abacusOptions[] = {
    {OptionText("-fg"), OptionText("*abacus.Foreground"), XrmoptionSepArg, nullptr},
    {OptionText("-bg"), OptionText("*Background"), XrmoptionSepArg, nullptr},
    {OptionText("-foreground"), OptionText("*abacus.Foreground"), XrmoptionSepArg, nullptr},
    {OptionText("-background"), OptionText("*Background"), XrmoptionSepArg, nullptr},
    {OptionText("-bead"), OptionText("*abacus.beadColor"), XrmoptionSepArg, nullptr},
    {OptionText("-border"), OptionText("*abacus.beadBorder"), XrmoptionSepArg, nullptr},
    {OptionText("-bd"), OptionText("*abacus.beadBorder"), XrmoptionSepArg, nullptr},
    {OptionText("-bars"), OptionText("*abacus.bars"), XrmoptionSepArg, nullptr},
    {OptionText("-spaces"), OptionText("*abacus.spaces"), XrmoptionSepArg, nullptr},
    {OptionText("-tnumber"), OptionText("*abacus.topNumber"), XrmoptionSepArg, nullptr},
    {OptionText("-bnumber"), OptionText("*abacus.bottomNumber"), XrmoptionSepArg, nullptr},
    {OptionText("-tfactor"), OptionText("*abacus.topFactor"), XrmoptionSepArg, nullptr},
    {OptionText("-bfactor"), OptionText("*abacus.bottomFactor"), XrmoptionSepArg, nullptr},
    {OptionText("-torient"), OptionText("*abacus.topOrient"), XrmoptionNoArg, OptionText("TRUE")},
    {OptionText("-notorient"), OptionText("*abacus.topOrient"), XrmoptionNoArg, OptionText("FALSE")},
    {OptionText("-borient"), OptionText("*abacus.bottomOrient"), XrmoptionNoArg, OptionText("TRUE")},
    {OptionText("-noborient"), OptionText("*abacus.bottomOrient"), XrmoptionNoArg, OptionText("FALSE")},
    {OptionText("-delay"), OptionText("*abacus.delay"), XrmoptionSepArg, nullptr},
};

/* A close from the window manager ends the program as the abacus' quit does. */
void EndOnClose(Widget w, XtPointer clientData, XEvent *event, Boolean *)
{
    const auto *closeMessage = static_cast<const CloseMessage *>(clientData);
    const XClientMessageEvent &message = event->xclient;
    if (event->type == ClientMessage && message.message_type == closeMessage->protocols &&
        message.format == 32 && static_cast<Atom>(message.data.l[0]) == closeMessage->deleteWindow) {
        XtCloseDisplay(XtDisplay(w));
        exit(0);
    }
}

/*
 * Descriptors 0, 1 and 2 that a caller closed would be the first ones the
 * program opens: the connection to the server would become standard error,
 * and every warning would be written into the protocol.  They are opened on
 * /dev/null first; without it the program cannot run safely at all.
 */
void OpenStandardDescriptors()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        /* The lowest free descriptor is this one. */
        const int opened = open("/dev/null", O_RDWR);
        if (opened != fd)
            _exit(1);
    }
}

/* Whatever a program allocates with new ends as the widget's allocations do
 * when memory runs out: with the toolkit's error, status 1. */
void OutOfMemory() { XtError("Not enough memory, exiting."); }

void ForgetCloseMessage(Widget, XtPointer clientData, XtPointer)
{
    delete static_cast<CloseMessage *>(clientData);
}

/* A window destroyed by another client leaves the program with nothing to
 * show or to take input from: it ends as at the loss of the server.  The
 * client data is the program's name. */
void EndOnDestroy(Widget w, XtPointer clientData, XEvent *event, Boolean *)
{
    if (event->type != DestroyNotify || event->xdestroywindow.window != XtWindow(w))
        return;
    fprintf(stderr, "%s: window destroyed by another client on X server \"%s\"\n",
            static_cast<const char *>(clientData), DisplayString(XtDisplay(w)));
    exit(1);
}

/*
 * The toolkit's shell takes the size of any ConfigureNotify, also of one
 * that another client made up and sent (send_event set), which the window
 * never had: a width of 0 would reach the abacus' window as a request the
 * server refuses.  A synthetic event is meant for the position (a window
 * manager tells a reparented window where it stands); it reaches the
 * toolkit's handler with the size the shell already has.
 */
void SizeOnlyFromTheServer(Widget w, XtPointer, XEvent *event, Boolean *)
{
    XConfigureEvent &configure = event->xconfigure;
    if (event->type != ConfigureNotify || !configure.send_event || configure.window != XtWindow(w))
        return;
    configure.width = w->core.width;
    configure.height = w->core.height;
    configure.border_width = w->core.border_width;
}

/* Writes the usage text of programName and exits with status 1. */
[[noreturn]] void Usage(const char *programName)
{
    fprintf(stderr, "usage: %s\n", programName);
    fprintf(stderr, "\t[-geometry [{width}][x{height}][{+-}{xoff}[{+-}{yoff}]]]\n");
    fprintf(stderr, "\t[-display [{host}]:[{vs}]][-fg {color}] [-bg {color}]\n");
    fprintf(stderr, "\t[-bead {color}] [-{border|bd} {color}] [-bars {int}]\n");
    fprintf(stderr, "\t[-spaces {int}] [-tnumber {int}] [-bnumber {int}] [-tfactor {int}]\n");
    fprintf(stderr, "\t[-bfactor {int}] [-[no]torient] [-[no]borient] [-delay msecs]\n");
    exit(1);
}

} // namespace

Widget OpenShell(int *argc, char **argv, const char *programName, const Arg *shellArgs,
                 Cardinal shellArgCount)
{
    OpenStandardDescriptors();
    std::set_new_handler(OutOfMemory);
    /* A write to a server that has gone away must fail with EPIPE, so that Xlib
     * reports the broken connection and exits, rather than kill us silently. */
    signal(SIGPIPE, SIG_IGN);

    UseTheLocale();
    /* The abacus' class sets the conversion of integer resources (one that
     * refuses a number an int cannot hold); initialized before the toolkit
     * makes the application, it converts every Int of the program, the
     * shell's and Motif's too. */
    XtToolkitInitialize();
    XtInitializeWidgetClass(abacusWidgetClass);
    Widget toplevel = XtOpenApplication(nullptr, "Abacus", abacusOptions, XtNumber(abacusOptions), argc, argv,
                                        nullptr, applicationShellWidgetClass, nullptr, 0);
    if (*argc != 1)
        Usage(programName);

    /* The realize of the shell interns WM_LOCALE_NAME and WM_CLIENT_LEADER
     * one at a time; interned here with the window manager's close in one
     * batch, they are in Xlib's cache when the toolkit asks. */
    const char *atomNames[] = {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_LOCALE_NAME", "WM_CLIENT_LEADER"};
    Atom atoms[XtNumber(atomNames)];
    XInternAtoms(XtDisplay(toplevel), const_cast<char **>(atomNames), XtNumber(atomNames), False, atoms);
    auto *closeMessage = new CloseMessage{atoms[0], atoms[1]};
    XtAddEventHandler(toplevel, NoEventMask, True, EndOnClose, closeMessage);
    XtAddCallback(toplevel, XtNdestroyCallback, ForgetCloseMessage, closeMessage);
    XtAddEventHandler(toplevel, StructureNotifyMask, False, EndOnDestroy, const_cast<char *>(programName));

    Pixmap icon = XCreateBitmapFromData(XtDisplay(toplevel), RootWindowOfScreen(XtScreen(toplevel)),
                                        reinterpret_cast<const char *>(tallyrod_bits), tallyrod_width,
                                        tallyrod_height);
    Arg encodings[2];
    const Cardinal encodingCount = NameEncodings(toplevel, argv[0], encodings);
    std::vector<Arg> args(1 + shellArgCount);
    XtSetArg(args[0], XtNiconPixmap, icon);
    std::copy(shellArgs, shellArgs + shellArgCount, args.begin() + 1);
    args.insert(args.end(), encodings, encodings + encodingCount);
    XtSetValues(toplevel, args.data(), static_cast<Cardinal>(args.size()));
    return toplevel;
}

Widget CreateAbacus(Widget parent, XtCallbackProc report, XtPointer clientData)
{
    Widget abacus = XtCreateManagedWidget("abacus", abacusWidgetClass, parent, nullptr, 0);
    XtAddCallback(abacus, XtNselectCallback, report, clientData);
    return abacus;
}

void RealizeAndGrab(Widget toplevel, Widget abacus)
{
    /* Ahead of every other handler of the shell, the program's own among them. */
    XtInsertEventHandler(toplevel, StructureNotifyMask, False, SizeOnlyFromTheServer, nullptr, XtListHead);
    XtRealizeWidget(toplevel);
    /* The server sends a key to the window under the pointer only while the
     * pointer is inside the focused window; with the pointer elsewhere (a
     * window manager that gives the focus on a click) it goes to the shell.
     * A shell whose child is the abacus hands it every key that reaches the
     * shell.  A window with more widgets than the abacus keeps the toolkit's
     * focus as its toolkit sets it, so that a widget that takes the focus
     * (a sash of tallyrodm's paned windows) keeps its keys; the program
     * gives the others the abacus' keys (tallyrodm/Panel.cpp). */
    if (XtParent(abacus) == toplevel)
        XtSetKeyboardFocus(toplevel, abacus);
    Display *display = XtDisplay(abacus);
    /* Motif's shell writes its own list at the first map, WM_DELETE_WINDOW
     * among them.  The atom is in Xlib's cache since OpenShell. */
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, XtWindow(toplevel), &deleteWindow, 1);
    XGrabButton(display, AnyButton, AnyModifier, XtWindow(abacus), True,
                ButtonPressMask | ButtonReleaseMask | ButtonMotionMask, GrabModeAsync, GrabModeAsync,
                XtWindow(abacus), XCreateFontCursor(display, XC_crosshair));
}

void RunMainLoop(Widget toplevel)
{
    /* XtAppNextEvent waits in one poll for the connection, the timeouts and
     * the alternate inputs, and runs the last two itself (editres takes its
     * selections through the events); XtAppMainLoop asks XtAppPending
     * several times an event, each a read and a poll that find nothing. */
    XtAppContext app = XtWidgetToApplicationContext(toplevel);
    XEvent event;
    while (!XtAppGetExitFlag(app)) {
        XtAppNextEvent(app, &event);
        XtDispatchEvent(&event);
    }
}
