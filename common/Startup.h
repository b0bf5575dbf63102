/*
 * Start-up shared by tallyrod and tallyrodm, one routine for each step of a
 * main: open the shell, create the abacus, realize and grab.
 */
#ifndef TALLYROD_STARTUP_H
#define TALLYROD_STARTUP_H

#include <X11/Intrinsic.h>

/*
 * Sets the locale (see UseTheLocale), opens the application with the
 * programs' options (XtOpenApplication) and returns its shell.  Anything
 * left on the command line ends the program with the usage text of
 * programName and status 1.  A close from the window manager
 * (WM_DELETE_WINDOW) will end the program as the abacus' quit does.  The
 * shell gets the icon and then the program's own shell resources, in one
 * XtSetValues.
 */
Widget OpenShell(int *argc, char **argv, const char *programName, const Arg *shellArgs,
                 Cardinal shellArgCount);

/* Creates the managed widget "abacus" under parent, report on its select
 * callback list with clientData. */
Widget CreateAbacus(Widget parent, XtCallbackProc report, XtPointer clientData = nullptr);

/* Realizes the shell, sends the keys that reach the shell to the abacus when
 * the abacus is the shell's child, tells the window manager that the shell takes its close
 * (WM_DELETE_WINDOW, which ends the program with status 0) and puts the
 * crosshair button grab on the abacus window. */
void RealizeAndGrab(Widget toplevel, Widget abacus);

/* Hands the events to the toolkit until the application's exit flag is set;
 * the flag is read after each event (set by a timeout or an input, it takes
 * effect at the next event). */
void RunMainLoop(Widget toplevel);

#endif
