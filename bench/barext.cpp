/*
 * barext: the smallest toolkit program, as a yardstick for start-up.
 *
 *   barext [-prescribed] [toolkit options]
 *
 * An application shell holding one Core widget of the abacus' default size,
 * 400 x 200, and nothing else: what any toolkit program pays before it can
 * draw.  With -prescribed it also does what tallyrod's start-up must do
 * besides the abacus: a 64 x 64 icon bitmap and keyboard input on the shell,
 * and a button grab with the crosshair cursor on the Core widget's window.
 */
#include <cstring>

#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Shell.h>
#include <X11/cursorfont.h>

int main(int argc, char **argv)
{
    const bool prescribed = argc > 1 && strcmp(argv[argc - 1], "-prescribed") == 0;
    if (prescribed)
        argc--;
    Widget toplevel = XtInitialize(argv[0], "Barext", nullptr, 0, &argc, argv);
    if (prescribed) {
        static const char icon[64 * 64 / 8] = {};
        Arg args[2];
        XtSetArg(
            args[0], XtNiconPixmap,
            XCreateBitmapFromData(XtDisplay(toplevel), RootWindowOfScreen(XtScreen(toplevel)), icon, 64, 64));
        XtSetArg(args[1], XtNinput, True);
        XtSetValues(toplevel, args, 2);
    }
    Arg args[2];
    XtSetArg(args[0], XtNwidth, 400);
    XtSetArg(args[1], XtNheight, 200);
    Widget core = XtCreateManagedWidget("core", widgetClass, toplevel, args, 2);
    XtRealizeWidget(toplevel);
    if (prescribed) {
        Display *display = XtDisplay(core);
        XGrabButton(display, AnyButton, AnyModifier, XtWindow(core), True,
                    ButtonPressMask | ButtonReleaseMask | ButtonMotionMask, GrabModeAsync, GrabModeAsync,
                    XtWindow(core), XCreateFontCursor(display, XC_crosshair));
    }
    XtMainLoop();
    return 0;
}
