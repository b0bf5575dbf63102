/* tallyrodm: an abacus under a Motif panel that shows its value. */
#include <Xm/Xm.h>

#include "Panel.h"
#include "Startup.h"

int main(int argc, char **argv)
{
    Arg shellArgs[1];
    XtSetArg(shellArgs[0], XmNkeyboardFocusPolicy, XmPOINTER);
    Widget toplevel = OpenShell(&argc, argv, "tallyrodm", shellArgs, XtNumber(shellArgs));

    Widget panel = BuildPanel(toplevel);
    Widget abacus = CreateAbacus(panel, ShowValueInLabel);

    RealizeAndGrab(toplevel, abacus);
    XtMainLoop();
    return 0;
}
