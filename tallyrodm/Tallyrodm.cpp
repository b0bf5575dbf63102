/* tallyrodm: an abacus under a Motif panel that shows its value. */
#include "Tallyrodm.h"

#include <Xm/Xm.h>

#include "MotifFix.h"
#include "Panel.h"
#include "Startup.h"
#include "WindowName.h"

int RunTallyrodm(int argc, char **argv)
{
    /* The window manager's close is answered by the common start-up, as in
     * tallyrod, not by Motif's shell. */
    Arg shellArgs[2];
    XtSetArg(shellArgs[0], XmNkeyboardFocusPolicy, XmPOINTER);
    XtSetArg(shellArgs[1], XmNdeleteResponse, XmDO_NOTHING);
    Widget toplevel = OpenShell(&argc, argv, "tallyrodm", shellArgs, XtNumber(shellArgs));

    /* The value label's, deleted with it. */
    auto *value = new ValueLabel;
    Widget panel = BuildPanel(toplevel, value);
    Widget abacus = CreateAbacus(panel, ShowValueInLabel, value);
    AbacusTakesTheRest(abacus);
    PanelKeysToTheAbacus(panel, abacus);

    /* editres is answered as in tallyrod, not by Motif's shell. */
    AnswerEditresInsteadOfMotif(toplevel);

    RealizeAndGrab(toplevel, abacus);
    Utf8Names names;
    ShowNamesInUtf8(toplevel, names);
    RunMainLoop(toplevel);
    return 0;
}
