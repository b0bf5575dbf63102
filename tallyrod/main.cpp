/* tallyrod: an abacus whose value shows in the window title. */
#include <string>

#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <tallyrod/Abacus.h>
#include "Editres.h"
#include "ShownValue.h"
#include "Startup.h"
#include "WindowName.h"

namespace {

/* What the title shows, handed to ShowValueInTitle as its client data. */
struct Title {
    std::string prefix; /* "argv[0] =" */
    std::string text;   /* "argv[0] =value"; grows with what it holds */
    Utf8Names utf8;
};

/* The toolkit's keysym of a key, or its Latin one under a layout whose
 * letters are not Latin, so that q, Ctrl+C and c act under any layout. */
void LatinKeys(Display *display, _XtKeyCode keycode, Modifiers modifiers, Modifiers *modifiersReturn,
               KeySym *keysymReturn)
{
    XtTranslateKey(display, keycode, modifiers, modifiersReturn, keysymReturn);
    *keysymReturn = AbacusLatinKeysym(display, keycode, modifiers, *keysymReturn);
}

void ShowValueInTitle(Widget w, XtPointer clientData, XtPointer callData)
{
    auto *title = static_cast<Title *>(clientData);
    const auto *data = static_cast<const AbacusSelectData *>(callData);
    title->text = title->prefix + ShownValue(data->value);
    SetTitle(XtParent(w), title->text.c_str(), title->utf8);
}

} // namespace

int main(int argc, char **argv)
{
    Title title;
    title.prefix = std::string(argv[0] != nullptr ? argv[0] : "tallyrod") + " =";

    Arg shellArgs[1];
    XtSetArg(shellArgs[0], XtNinput, True);
    OnlyTheNamesNeedTheLocale();
    Widget toplevel = OpenShell(&argc, argv, "tallyrod", shellArgs, XtNumber(shellArgs));
    XtSetKeyTranslator(XtDisplay(toplevel), LatinKeys);

    Widget abacus = CreateAbacus(toplevel, ShowValueInTitle, &title);

    /* Lets editres inspect and change the running widget tree. */
    AnswerEditres(toplevel);

    RealizeAndGrab(toplevel, abacus);
    ShowNamesInUtf8(toplevel, title.utf8);
    RunMainLoop(toplevel);
    return 0;
}
