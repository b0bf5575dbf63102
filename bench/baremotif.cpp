/*
 * baremotif: tallyrodm's window without the abacus, as a yardstick for
 * start-up.
 *
 * tallyrodm's own panel, built by its own code (the legend of two texts and
 * two mouse pictures, the value label "0"), the same shell settings, and a
 * Core widget of the abacus' default size, 400 x 200, where the abacus would
 * be.
 */
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <Xm/Xm.h>

#include "Panel.h"

int main(int argc, char **argv)
{
    Widget toplevel = XtInitialize(argv[0], "Baremotif", nullptr, 0, &argc, argv);
    XtVaSetValues(toplevel, XmNkeyboardFocusPolicy, static_cast<XtArgVal>(XmPOINTER), XmNdeleteResponse,
                  static_cast<XtArgVal>(XmDO_NOTHING), nullptr);

    Widget parent = BuildPanel(toplevel, new ValueLabel);
    Arg args[2];
    XtSetArg(args[0], XtNwidth, 400);
    XtSetArg(args[1], XtNheight, 200);
    XtCreateManagedWidget("core", widgetClass, parent, args, 2);
    XtRealizeWidget(toplevel);
    XtMainLoop();
    return 0;
}
