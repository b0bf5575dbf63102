/*
 * A widget class built on the installed AbacusP.h alone, for the checks of
 * the library (library_test.sh): Tally, whose superclass is Abacus, adds a
 * resource and a field of its own and overrides expose, counting exposures
 * and chaining to the Abacus' expose to draw.
 *
 *   subclass abacus|tally [toolkit options]
 *
 * creates one widget of that class with the same resources and writes, at
 * each report, "value TEXT" (for a Tally also "mark N exposures N") once the
 * drawing has reached the server.
 */
#include <stdio.h>
#include <string.h>

#include <X11/IntrinsicP.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <tallyrod/AbacusP.h>

/* ---- the class, as a widget writer lays it out (TallyP.h and Tally.c) */

typedef struct {
    int mark;      /* a resource of the subclass */
    int exposures; /* counted by the overriding expose */
} TallyPart;

typedef struct {
    CorePart core;
    AbacusPart abacus;
    TallyPart tally;
} TallyRec, *TallyWidget;

typedef struct {
    int ignore;
} TallyClassPart;

typedef struct {
    CoreClassPart core_class;
    AbacusClassPart abacus_class;
    TallyClassPart tally_class;
} TallyClassRec;

static XtResource tallyResources[] = {
    {"mark", "Mark", XtRInt, sizeof(int), XtOffsetOf(TallyRec, tally.mark), XtRImmediate, (XtPointer)7},
};

static void TallyInitialize(Widget request, Widget renew, ArgList args, Cardinal *numArgs)
{
    (void)request;
    (void)args;
    (void)numArgs;
    ((TallyWidget)renew)->tally.exposures = 0;
}

static TallyClassRec tallyClassRec;

/* Counts, then draws as the superclass does. */
static void TallyExpose(Widget w, XEvent *event, Region region)
{
    ((TallyWidget)w)->tally.exposures++;
    (*tallyClassRec.core_class.superclass->core_class.expose)(w, event, region);
}

static TallyClassRec tallyClassRec = {
    {
        /* superclass */ (WidgetClass)&abacusClassRec,
        /* class_name */ "Tally",
        /* widget_size */ sizeof(TallyRec),
        /* class_initialize */ NULL,
        /* class_part_initialize */ NULL,
        /* class_inited */ False,
        /* initialize */ TallyInitialize,
        /* initialize_hook */ NULL,
        /* realize */ XtInheritRealize,
        /* actions */ NULL,
        /* num_actions */ 0,
        /* resources */ tallyResources,
        /* num_resources */ XtNumber(tallyResources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressSeries,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ NULL,
        /* resize */ XtInheritResize,
        /* expose */ TallyExpose,
        /* set_values */ NULL,
        /* set_values_hook */ NULL,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ NULL,
        /* accept_focus */ NULL,
        /* version */ XtVersion,
        /* callback_private */ NULL,
        /* tm_table */ XtInheritTranslations,
        /* query_geometry */ XtInheritQueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ NULL,
    },
    {/* ignore */ 0},
    {/* ignore */ 0},
};

static WidgetClass tallyWidgetClass = (WidgetClass)&tallyClassRec;

/* ---- the program */

static void Report(Widget w, XtPointer clientData, XtPointer callData)
{
    const AbacusSelectData *data = (const AbacusSelectData *)callData;
    (void)clientData;
    XSync(XtDisplay(w), False);
    printf("value %s\n", data->value);
    if (XtClass(w) == tallyWidgetClass) {
        int mark = 0;
        XtVaGetValues(w, "mark", &mark, NULL);
        printf("mark %d exposures %d\n", mark, ((TallyWidget)w)->tally.exposures);
    }
    fflush(stdout);
}

int main(int argc, char **argv)
{
    XtAppContext app;
    Widget toplevel, abacus;
    WidgetClass widgetClass;

    toplevel =
        XtOpenApplication(&app, "Subclass", NULL, 0, &argc, argv, NULL, applicationShellWidgetClass, NULL, 0);
    if (argc != 2 || (strcmp(argv[1], "abacus") != 0 && strcmp(argv[1], "tally") != 0)) {
        fprintf(stderr, "usage: subclass abacus|tally [toolkit options]\n");
        return 2;
    }
    widgetClass = strcmp(argv[1], "tally") == 0 ? tallyWidgetClass : abacusWidgetClass;
    abacus = XtVaCreateManagedWidget("abacus", widgetClass, toplevel, XtNwidth, 360, XtNheight, 220, XtNbars,
                                     5, XtNdelay, 0, NULL);
    XtAddCallback(abacus, XtNselectCallback, Report, NULL);
    XtRealizeWidget(toplevel);
    XtAppMainLoop(app);
    return 1; /* the quit action exits */
}
