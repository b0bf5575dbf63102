/*
 * A program that uses the installed libtallyrod as any C program would, for
 * the checks of the library (library_test.sh).  It creates an abacus with
 * resources of its own and writes to standard output, one line each:
 *
 *   resources bars=4 ...   the resources read back with XtGetValues
 *   value TEXT             each report of selectCallback, once the drawing
 *                          before it has reached the server
 *
 * The widget's own translations end it (q).
 */
#include <stdio.h>

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <tallyrod/Abacus.h>

static void Report(Widget w, XtPointer clientData, XtPointer callData)
{
    const AbacusSelectData *data = (const AbacusSelectData *)callData;
    (void)clientData;
    XSync(XtDisplay(w), False);
    printf("value %s\n", data->value);
    fflush(stdout);
}

int main(int argc, char **argv)
{
    XtAppContext app;
    Widget toplevel, abacus;
    int bars = 0, spaces = 0, topNumber = 0, bottomNumber = 0, delay = -1;
    Boolean topOrient = False;
    Dimension width = 0, height = 0;
    Pixel bead = 0;
    XColor colour;

    toplevel =
        XtOpenApplication(&app, "Consumer", NULL, 0, &argc, argv, NULL, applicationShellWidgetClass, NULL, 0);
    abacus =
        XtVaCreateManagedWidget("abacus", abacusWidgetClass, toplevel, XtNwidth, 320, XtNheight, 240, XtNbars,
                                4, XtNspaces, 3, XtNtopNumber, 1, XtNbottomNumber, 4, XtNtopOrient, True,
                                XtNdelay, 0, XtVaTypedArg, XtNbeadColor, XtRString, "red", 4, NULL);
    XtAddCallback(abacus, XtNselectCallback, Report, NULL);

    XtVaGetValues(abacus, XtNwidth, &width, XtNheight, &height, XtNbars, &bars, XtNspaces, &spaces,
                  XtNtopNumber, &topNumber, XtNbottomNumber, &bottomNumber, XtNtopOrient, &topOrient,
                  XtNdelay, &delay, XtNbeadColor, &bead, NULL);
    colour.pixel = bead;
    XQueryColor(XtDisplay(abacus), DefaultColormapOfScreen(XtScreen(abacus)), &colour);
    printf(
        "resources width=%u height=%u bars=%d spaces=%d topNumber=%d bottomNumber=%d"
        " topOrient=%d delay=%d beadColor=#%02x%02x%02x\n",
        (unsigned)width, (unsigned)height, bars, spaces, topNumber, bottomNumber, (int)topOrient, delay,
        colour.red >> 8, colour.green >> 8, colour.blue >> 8);
    fflush(stdout);

    XtRealizeWidget(toplevel);
    XtAppMainLoop(app);
    return 1; /* the quit action exits */
}
