/* tallyrodm: an abacus under a Motif panel that shows its value. */
#include "Tallyrodm.h"

#include <Xm/Xm.h>
#include <Xm/VirtKeys.h>

#include <tallyrod/Abacus.h>

#include "MotifFix.h"
#include "Panel.h"
#include "Startup.h"
#include "WindowName.h"

namespace {

/*
 * tallyrodm takes no text, yet Motif's shell opens the locale's input
 * method as it is realized, whatever widgets it holds: Xlib's own (the
 * locale's Compose table read and parsed, half a megabyte for UTF-8), or
 * the server XMODIFIERS names, waited for without end when it does not
 * answer.  The shell's inputMethod names the input method it opens (the
 * locale modifier "@im=", ahead of XMODIFIERS'): one that no server
 * registers is looked for among the servers on the display (their names, a
 * round trip), not found and not opened, and Xlib reads no Compose table.
 * No character of the name ends it ('@') or lists another (',').
 */
char kNoInputMethod[] = "tallyrodm-takes-no-text";

/* Motif's keysym of a key (its virtual keys, osfUp and the rest, for the
 * sashes), or its Latin one under a layout whose letters are not Latin, so
 * that q, Ctrl+C and c act under any layout. */
void LatinKeys(Display *display, _XtKeyCode keycode, Modifiers modifiers, Modifiers *modifiersReturn,
               KeySym *keysymReturn)
{
    XmTranslateKey(display, keycode, modifiers, modifiersReturn, keysymReturn);
    *keysymReturn = AbacusLatinKeysym(display, keycode, modifiers, *keysymReturn);
}

} // namespace

int RunTallyrodm(int argc, char **argv)
{
    /* The window manager's close is answered by the common start-up, as in
     * tallyrod, not by Motif's shell. */
    Arg shellArgs[3];
    XtSetArg(shellArgs[0], XmNkeyboardFocusPolicy, XmPOINTER);
    XtSetArg(shellArgs[1], XmNdeleteResponse, XmDO_NOTHING);
    XtSetArg(shellArgs[2], XmNinputMethod, kNoInputMethod);
    Widget toplevel = OpenShell(&argc, argv, "tallyrodm", shellArgs, XtNumber(shellArgs));
    /* In place of Motif's own translator, which its display object set as the shell was made. */
    XtSetKeyTranslator(XtDisplay(toplevel), LatinKeys);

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
