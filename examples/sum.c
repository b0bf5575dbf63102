/*
 * abacus-sum: two abaci side by side and, below them, a label with their
 * sum.  An example of a program that embeds the Abacus widget of
 * libtallyrod among libXaw widgets; start your own from it.  Against the
 * installed library:
 *
 *   cc -o abacus-sum sum.c $(pkg-config --cflags --libs tallyrod xaw7)
 *
 * Each abacus tells its value through its selectCallback: once when it is
 * first shown, then after every move.  Button 1 moves beads, button 3 or c
 * clears an abacus, q quits.  While the window has the keyboard focus the
 * keys go to the abacus the pointer was last over (the left one at first),
 * wherever the pointer is now.
 */
#include <stdint.h>
#include <string.h>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>

#include <tallyrod/Abacus.h>

#define ABACI 2

static Widget sumLabel;
/* Each abacus' last value.  The widget's call data is valid only during
 * the call, so the values are copied. */
static char *values[ABACI];

/* The sum of two decimal numbers of any length, without leading zeros, in
 * storage of its own (XtFree it). */
static char *AddDecimal(const char *a, const char *b)
{
    size_t lengthA = strlen(a), lengthB = strlen(b);
    size_t length = (lengthA > lengthB ? lengthA : lengthB) + 1;
    char *sum = XtMalloc((Cardinal)(length + 1));
    size_t i, zeros = 0;
    int carry = 0;

    sum[length] = '\0';
    for (i = 0; i < length; i++) {
        int digit = carry;
        if (i < lengthA)
            digit += a[lengthA - 1 - i] - '0';
        if (i < lengthB)
            digit += b[lengthB - 1 - i] - '0';
        sum[length - 1 - i] = (char)('0' + digit % 10);
        carry = digit / 10;
    }
    while (zeros + 1 < length && sum[zeros] == '0')
        zeros++;
    memmove(sum, sum + zeros, length - zeros + 1);
    return sum;
}

/* The keys that reach the shell, or any widget in it, go to the abacus the
 * pointer has entered last. */
static void TakeKeys(Widget w, XtPointer clientData, XEvent *event, Boolean *continueToDispatch)
{
    (void)event;
    (void)continueToDispatch;
    XtSetKeyboardFocus((Widget)clientData, w);
}

static void ShowSum(Widget w, XtPointer clientData, XtPointer callData)
{
    const AbacusSelectData *data = (const AbacusSelectData *)callData;
    int which = (int)(intptr_t)clientData;
    char *sum, *text;
    (void)w;

    XtFree(values[which]);
    values[which] = XtNewString(data->value);
    if (values[0] == NULL || values[1] == NULL)
        return; /* the other abacus has not been shown yet */
    sum = AddDecimal(values[0], values[1]);
    text = XtMalloc((Cardinal)(strlen(values[0]) + strlen(values[1]) + strlen(sum) + 7));
    strcpy(text, values[0]);
    strcat(text, " + ");
    strcat(text, values[1]);
    strcat(text, " = ");
    strcat(text, sum);
    XtVaSetValues(sumLabel, XtNlabel, text, NULL); /* the label copies it */
    XtFree(text);
    XtFree(sum);
}

int main(int argc, char **argv)
{
    static const char *const names[ABACI] = {"left", "right"};
    XtAppContext app;
    Widget toplevel, form, abacus = NULL, first = NULL;
    int i;

    /* input: a window manager that gives the focus on a click gives it. */
    toplevel = XtVaOpenApplication(&app, "AbacusSum", NULL, 0, &argc, argv, NULL, applicationShellWidgetClass,
                                   XtNinput, True, NULL);
    form = XtVaCreateManagedWidget("form", formWidgetClass, toplevel, NULL);
    for (i = 0; i < ABACI; i++) {
        /* Resources given here can still be changed from a resource file,
         * as "AbacusSum*right.bars: 9", except those set in code. */
        abacus = XtVaCreateManagedWidget(names[i], abacusWidgetClass, form, XtNwidth, 300, XtNheight, 200,
                                         XtNbars, 6, XtNfromHoriz, abacus, NULL);
        XtAddCallback(abacus, XtNselectCallback, ShowSum, (XtPointer)(intptr_t)i);
        XtAddEventHandler(abacus, EnterWindowMask, False, TakeKeys, (XtPointer)toplevel);
        if (first == NULL)
            first = abacus;
    }
    sumLabel = XtVaCreateManagedWidget("sum", labelWidgetClass, form, XtNfromVert, abacus, XtNlabel,
                                       "0 + 0 = 0", XtNwidth, 600, XtNborderWidth, 0, NULL);
    XtRealizeWidget(toplevel);
    XtSetKeyboardFocus(toplevel, first);
    XtAppMainLoop(app);
    return 0;
}
