/* tallyrod: an abacus whose value shows in the window title. */
#include <string>

#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <tallyrod/Abacus.h>
#include "Editres.h"
#include "ShownValue.h"
#include "Startup.h"

namespace {

/* "argv[0] =", then "argv[0] =value"; both grow with what they hold. */
std::string titlePrefix;
std::string titleText;

void ShowValueInTitle(Widget w, XtPointer, XtPointer callData)
{
    const auto *data = static_cast<const AbacusSelectData *>(callData);
    titleText = titlePrefix + ShownValue(data->value);
    Arg arg;
    XtSetArg(arg, XtNtitle, titleText.c_str());
    XtSetValues(XtParent(w), &arg, 1);
}

} // namespace

int main(int argc, char **argv)
{
    titlePrefix = std::string(argv[0] != nullptr ? argv[0] : "tallyrod") + " =";

    Arg shellArgs[1];
    XtSetArg(shellArgs[0], XtNinput, True);
    Widget toplevel = OpenShell(&argc, argv, "tallyrod", shellArgs, XtNumber(shellArgs));

    Widget abacus = CreateAbacus(toplevel, ShowValueInTitle);

    /* Lets editres inspect and change the running widget tree. */
    AnswerEditres(toplevel);

    RealizeAndGrab(toplevel, abacus);
    RunMainLoop(toplevel);
    return 0;
}
