/*
 * barext: the smallest toolkit program, as a yardstick for start-up.
 *
 * An application shell holding one Core widget of the abacus' default size,
 * 400 x 200, and nothing else: what any toolkit program pays before it can
 * draw.
 */
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>

int main(int argc, char **argv)
{
    Widget toplevel = XtInitialize(argv[0], "Barext", nullptr, 0, &argc, argv);
    Arg args[2];
    XtSetArg(args[0], XtNwidth, 400);
    XtSetArg(args[1], XtNheight, 200);
    XtCreateManagedWidget("core", widgetClass, toplevel, args, 2);
    XtRealizeWidget(toplevel);
    XtMainLoop();
    return 0;
}
