/* Abacus widget: class record, resources, life cycle and validation. */
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

#include <X11/StringDefs.h>

#include "AbacusInt.h"

namespace tallyrod {
namespace {

/* Defaults of the resources that validation repairs, written once for both:
 * the resource list gives them as text for the toolkit to convert, and a
 * repair puts back the same value. */
constexpr char kDefaultBase[] = "10";
constexpr char kDefaultBars[] = "12";
constexpr char kDefaultSpaces[] = "2";
constexpr char kDefaultTopBeads[] = "2";
constexpr char kDefaultBottomBeads[] = "5";
constexpr char kDefaultTopFactor[] = "5";
constexpr char kDefaultBottomFactor[] = "1";

/* The value of a default's decimal text. */
constexpr int Number(std::string_view text)
{
    int n = 0;
    for (char c : text)
        n = n * 10 + (c - '0');
    return n;
}

constexpr int kBase = Number(kDefaultBase);

/* The counter needs bars + 3 bytes, and its size is kept in an int; each deck
 * needs bars ints, which a 32-bit size_t cannot count beyond SIZE_MAX / 4. */
constexpr int kMaxBars = static_cast<int>(std::min<unsigned long long>(INT_MAX - 3, SIZE_MAX / sizeof(int)));
/* Both decks' slot counts, beads + spaces, are added in an int by the layout. */
constexpr int kMaxSpaces = (INT_MAX - 2 * kBase) / 2;

/* A default as the resource list holds it: the toolkit never writes to it. */
constexpr XtPointer ResourceDefault(const char *text) { return const_cast<char *>(text); }

/* One entry a resource: name, class and type, then where it lies and its default. */
// clang-format off
#define offset(field) XtOffsetOf(AbacusRec, field)
XtResource resources[] = {
    {XtNwidth, XtCWidth, XtRDimension, sizeof(Dimension), offset(core.width),
     XtRString, ResourceDefault("400")},
    {XtNheight, XtCHeight, XtRDimension, sizeof(Dimension), offset(core.height),
     XtRString, ResourceDefault("200")},
    {XtNbars, XtCBars, XtRInt, sizeof(int), offset(abacus.bars),
     XtRString, ResourceDefault(kDefaultBars)},
    {XtNbase, XtCBase, XtRInt, sizeof(int), offset(abacus.base),
     XtRString, ResourceDefault(kDefaultBase)},
    {XtNspaces, XtCSpaces, XtRInt, sizeof(int), offset(abacus.spaces),
     XtRString, ResourceDefault(kDefaultSpaces)},
    {XtNforeground, XtCForeground, XtRPixel, sizeof(Pixel), offset(abacus.foreground),
     XtRString, ResourceDefault(XtDefaultForeground)},
    {XtNbeadColor, XtCForeground, XtRPixel, sizeof(Pixel), offset(abacus.beadColor),
     XtRString, ResourceDefault(XtDefaultForeground)},
    {XtNbeadBorder, XtCForeground, XtRPixel, sizeof(Pixel), offset(abacus.beadBorder),
     XtRString, ResourceDefault(XtDefaultForeground)},
    {XtNtopNumber, XtCTopNumber, XtRInt, sizeof(int), offset(abacus.decks[DECK_TOP].beads),
     XtRString, ResourceDefault(kDefaultTopBeads)},
    {XtNbottomNumber, XtCBottomNumber, XtRInt, sizeof(int), offset(abacus.decks[DECK_BOTTOM].beads),
     XtRString, ResourceDefault(kDefaultBottomBeads)},
    {XtNtopFactor, XtCTopFactor, XtRInt, sizeof(int), offset(abacus.decks[DECK_TOP].factor),
     XtRString, ResourceDefault(kDefaultTopFactor)},
    {XtNbottomFactor, XtCBottomFactor, XtRInt, sizeof(int), offset(abacus.decks[DECK_BOTTOM].factor),
     XtRString, ResourceDefault(kDefaultBottomFactor)},
    {XtNtopOrient, XtCTopOrient, XtRBoolean, sizeof(Boolean), offset(abacus.decks[DECK_TOP].orient),
     XtRString, ResourceDefault("FALSE")},
    {XtNbottomOrient, XtCBottomOrient, XtRBoolean, sizeof(Boolean), offset(abacus.decks[DECK_BOTTOM].orient),
     XtRString, ResourceDefault("FALSE")},
    {XtNdelay, XtCDelay, XtRInt, sizeof(int), offset(abacus.delay),
     XtRString, ResourceDefault("100")},
    {XtNselectCallback, XtCCallback, XtRCallback, sizeof(XtCallbackList), offset(abacus.select),
     XtRCallback, nullptr},
};
#undef offset
// clang-format on

/* The actions the translations below name, with their procedures in
 * Actions.cpp.  A button press starts there: see the map at the top of
 * that file. */
XtActionsRec actions[] = {
    {"quit", QuitAbacus},
    {"select", SelectAbacus},
    {"release", ReleaseAbacus},
    {"clear", ClearAbacus},
};

/* Button 1 down highlights the bead under the pointer (select), up moves it
 * (release); button 3 or c clears every rail. */
constexpr char defaultTranslations[] =
    "<KeyPress>q: quit()\n"
    "   Ctrl<KeyPress>C: quit()\n"
    "   <Btn1Down>: select()\n"
    "   <Btn1Up>: release()\n"
    "   <KeyPress>c: clear()\n"
    "   <Btn3Down>: clear()";

void ClassInitialize();
void Initialize(Widget request, Widget renew, ArgList args, Cardinal *numArgs);
void Destroy(Widget w);
Boolean SetValues(Widget current, Widget request, Widget renew, ArgList args, Cardinal *numArgs);
void Deallocate(Widget w, XtPointer moreBytes);

/* The records are the toolkit's own allocation; only their release is the
 * widget's (Deallocate). */
ObjectClassExtensionRec objectExtension = {
    /* next_extension */ nullptr,
    /* record_type */ NULLQUARK,
    /* version */ XtObjectExtensionVersion,
    /* record_size */ sizeof(ObjectClassExtensionRec),
    /* allocate */ nullptr,
    /* deallocate */ Deallocate,
};

} // namespace
} // namespace tallyrod

AbacusClassRec abacusClassRec = {
    {
        /* superclass */ &widgetClassRec,
        /* class_name */ "Abacus",
        /* widget_size */ sizeof(AbacusRec),
        /* class_initialize */ tallyrod::ClassInitialize,
        /* class_part_initialize */ nullptr,
        /* class_inited */ FALSE,
        /* initialize */ tallyrod::Initialize,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ tallyrod::actions,
        /* num_actions */ XtNumber(tallyrod::actions),
        /* resources */ tallyrod::resources,
        /* num_resources */ XtNumber(tallyrod::resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ TRUE,
        /* compress_exposure */ XtExposeCompressSeries,
        /* compress_enterleave */ TRUE,
        /* visible_interest */ TRUE,
        /* destroy */ tallyrod::Destroy,
        /* resize */ tallyrod::Resize,
        /* expose */ tallyrod::Redisplay,
        /* set_values */ tallyrod::SetValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ tallyrod::defaultTranslations,
        /* query_geometry */ nullptr,
        /* display_accelerator */ nullptr,
        /* extension */ &tallyrod::objectExtension,
    },
    {
        /* ignore */ 0,
    },
};

WidgetClass abacusWidgetClass = reinterpret_cast<WidgetClass>(&abacusClassRec);

namespace tallyrod {
namespace {

/*
 * The text of an int resource as the toolkit reads it: blanks and tabs
 * around it, one sign, then decimal digits; nothing at all, or a sign
 * alone, is 0.  Unlike the toolkit's own reading, a number that an int
 * cannot hold is no number: the toolkit's would wrap it round silently
 * (4294967301 as 5).
 */
std::optional<int> IntegerText(const char *text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (blank(*text))
        text++;
    bool negative = false;
    if (*text == '-' || *text == '+')
        negative = *text++ == '-';
    const unsigned long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    unsigned long long magnitude = 0;
    bool digits = false;
    for (; *text >= '0' && *text <= '9'; text++) {
        magnitude = magnitude * 10 + static_cast<unsigned>(*text - '0');
        if (magnitude > limit)
            return std::nullopt;
        digits = true;
    }
    if (digits)
        while (blank(*text))
            text++;
    if (*text != '\0')
        return std::nullopt;
    return static_cast<int>(negative ? -static_cast<long long>(magnitude)
                                     : static_cast<long long>(magnitude));
}

/* The String to Int conversion of every int resource, with the toolkit's
 * warning and failure for a text that is no int. */
Boolean CvtStringToInt(Display *display, XrmValue *, Cardinal *numArgs, XrmValue *from, XrmValue *to,
                       XtPointer *)
{
    if (*numArgs != 0)
        XtAppWarningMsg(XtDisplayToApplicationContext(display), "wrongParameters", "cvtStringToInt",
                        "XtToolkitError", "String to Integer conversion needs no extra arguments", nullptr,
                        nullptr);
    const char *text = reinterpret_cast<const char *>(from->addr);
    const std::optional<int> value = IntegerText(text);
    if (!value) {
        XtDisplayStringConversionWarning(display, text, XtRInt);
        return False;
    }
    if (to->addr != nullptr) {
        if (to->size < sizeof(int)) {
            to->size = sizeof(int);
            return False;
        }
        *reinterpret_cast<int *>(to->addr) = *value;
    } else {
        static int result;
        result = *value;
        to->addr = reinterpret_cast<XPointer>(&result);
    }
    to->size = sizeof(int);
    return True;
}

/* The conversion goes to every application context of the process, those
 * made later included: a host that makes the abacus gets it for all its
 * int resources. */
void ClassInitialize()
{
    XtSetTypeConverter(XtRString, XtRInt, CvtStringToInt, nullptr, 0, XtCacheAll, nullptr);
}

GC GetColorGC(AbacusWidget w, Pixel foreground)
{
    XGCValues values;
    values.foreground = foreground;
    values.background = w->core.background_pixel;
    return XtGetGC(AsWidget(w), GCForeground | GCBackground, &values);
}

void Initialize(Widget, Widget renew, ArgList, Cardinal *)
{
    AbacusWidget w = AsAbacus(renew);
    AbacusPart &a = w->abacus;

    a.decks[DECK_BOTTOM].counted = nullptr;
    a.decks[DECK_TOP].counted = nullptr;
    a.digits = nullptr;
    /* malloc and a placement new, not operator new: the library links no C++
     * runtime. */
    void *priv = malloc(sizeof(AbacusPrivate));
    if (priv == nullptr)
        AbacusOutOfMemory();
    a.priv = new (priv) AbacusPrivate();
    ValidateResources(w);
    RebuildBeads(w);
    a.frameGC = GetColorGC(w, a.foreground);
    a.beadGC = GetColorGC(w, a.beadColor);
    a.borderGC = GetColorGC(w, a.beadBorder);
    a.eraseGC = GetColorGC(w, w->core.background_pixel);
    Resize(renew);
}

/* Whether the records of a class are released by Deallocate. */
bool DeallocatesItself(WidgetClass c)
{
    const auto ext = static_cast<ObjectClassExtension>(
        XtGetClassExtension(c, XtOffsetOf(ObjectClassRec, object_class.extension), NULLQUARK,
                            XtObjectExtensionVersion, sizeof(ObjectClassExtensionRec)));
    return ext != nullptr && ext->deallocate == Deallocate;
}

void Destroy(Widget widget)
{
    AbacusWidget w = AsAbacus(widget);
    AbacusPart &a = w->abacus;

    /* A destroy from a procedure the widget called: the widget, back from
     * the call, touches nothing.  Inside set_values the record and the state
     * behind it stay until the toolkit is done with them, where the class's
     * deallocation is the widget's (subclasses inherit it unless they give
     * one of their own). */
    const bool keep = CallOutsDestroyed(w) && DeallocatesItself(XtClass(widget));
    XtReleaseGC(widget, a.beadGC);
    XtReleaseGC(widget, a.borderGC);
    XtReleaseGC(widget, a.frameGC);
    XtReleaseGC(widget, a.eraseGC);
    XtRemoveAllCallbacks(widget, XtNselectCallback);
    for (BeadDeck &deck : a.decks) {
        free(deck.counted);
        deck.counted = nullptr;
    }
    free(a.digits);
    a.digits = nullptr;
    if (!keep) {
        a.priv->~AbacusPrivate();
        free(a.priv);
        a.priv = nullptr;
    }
}

/*
 * A record destroyed by a procedure the widget called inside set_values,
 * kept until XtSetValues is back: the toolkit reads the record (and its
 * constraints) once set_values returns.  It goes at the next timeout the
 * event loop handles, or when its display closes, whichever comes first.
 */
struct KeptRecord {
    Widget record;
    XtIntervalId timer;
    Widget hooks; /* the display's hook object: its destroy comes as the display closes */
};

void FreeKept(KeptRecord *kept)
{
    AbacusPrivate *priv = AsAbacus(kept->record)->abacus.priv;
    priv->~AbacusPrivate();
    free(priv);
    XtFree(reinterpret_cast<char *>(kept->record));
    free(kept);
}

void FreeKeptDisplayClosed(Widget, XtPointer client, XtPointer);

void FreeKeptAtTimeout(XtPointer client, XtIntervalId *)
{
    auto *kept = static_cast<KeptRecord *>(client);
    XtRemoveCallback(kept->hooks, XtNdestroyCallback, FreeKeptDisplayClosed, kept);
    FreeKept(kept);
}

void FreeKeptDisplayClosed(Widget, XtPointer client, XtPointer)
{
    auto *kept = static_cast<KeptRecord *>(client);
    XtRemoveTimeOut(kept->timer);
    FreeKept(kept);
}

void Deallocate(Widget w, XtPointer)
{
    if (AsAbacus(w)->abacus.priv == nullptr) {
        XtFree(reinterpret_cast<char *>(w));
        return;
    }
    auto *kept = static_cast<KeptRecord *>(malloc(sizeof(KeptRecord)));
    if (kept == nullptr)
        AbacusOutOfMemory();
    kept->record = w;
    kept->hooks = XtHooksOfDisplay(XtDisplay(w));
    kept->timer = XtAppAddTimeOut(XtWidgetToApplicationContext(w), 0, FreeKeptAtTimeout, kept);
    XtAddCallback(kept->hooks, XtNdestroyCallback, FreeKeptDisplayClosed, kept);
}

void RenewGC(AbacusWidget w, GC &gc, Pixel foreground)
{
    XtReleaseGC(AsWidget(w), gc);
    gc = GetColorGC(w, foreground);
}

bool BeadGroupDiffers(const AbacusPart &c, const AbacusPart &n)
{
    return c.bars != n.bars || c.decks[DECK_BOTTOM].orient != n.decks[DECK_BOTTOM].orient ||
           c.decks[DECK_TOP].orient != n.decks[DECK_TOP].orient ||
           c.decks[DECK_BOTTOM].beads != n.decks[DECK_BOTTOM].beads ||
           c.decks[DECK_TOP].beads != n.decks[DECK_TOP].beads ||
           c.decks[DECK_BOTTOM].factor != n.decks[DECK_BOTTOM].factor ||
           c.decks[DECK_TOP].factor != n.decks[DECK_TOP].factor || c.spaces != n.spaces || c.base != n.base;
}

Boolean SetValues(Widget current, Widget, Widget renew, ArgList, Cardinal *)
{
    AbacusWidget cw = AsAbacus(current);
    AbacusWidget w = AsAbacus(renew);
    AbacusPart &a = w->abacus;
    bool redisplay = false;
    bool repaint = false;

    ValidateResources(w);

    const bool backgroundChanged = cw->core.background_pixel != w->core.background_pixel;
    if (cw->abacus.beadColor != a.beadColor || cw->abacus.beadBorder != a.beadBorder || backgroundChanged) {
        RenewGC(w, a.beadGC, a.beadColor);
        RenewGC(w, a.borderGC, a.beadBorder);
        RenewGC(w, a.eraseGC, w->core.background_pixel);
        repaint = true;
    }
    /* The frame follows its colour too, so that a new foreground shows at once. */
    if (cw->abacus.foreground != a.foreground || backgroundChanged) {
        RenewGC(w, a.frameGC, a.foreground);
        repaint = true;
    }

    if (BeadGroupDiffers(cw->abacus, a)) {
        RebuildBeads(w);
        /* New rail or slot counts need a new layout before the redisplay.  It
         * is made for the size the widget has now: a new size asked for in the
         * same call brings its own resize if the parent grants it, and leaves
         * the size as it is if refused. */
        StoreLayout(w, cw->core.width, cw->core.height);
        redisplay = true;
    }

    /* A new colour is painted at once, with the beads where they are: the
     * picture is erased and drawn again, and each pass reports the value (see
     * PaintAllBeads).  A new bead group waits for the redisplay instead.  A
     * procedure called at the first report may have destroyed the widget; one
     * that changed it is drawn by the second pass as it is now. */
    if (repaint && !redisplay && XtIsRealized(renew) && w->core.visible) {
        AbacusCall call;
        BeginCallOut(w, call, true);
        PaintFrame(w, a.eraseGC);
        PaintAllBeads(w, a.eraseGC, a.eraseGC);
        if (!EndCallOut(w, call))
            return False;
        BeginCallOut(w, call, true);
        PaintFrame(w, a.frameGC);
        PaintAllBeads(w, a.beadGC, a.borderGC);
        EndCallOut(w, call);
    }
    return redisplay;
}

/*
 * One check of the resources: a value outside low..high is warned about and
 * replaced.  A %d in a warning stands for high.
 */
struct Check {
    int &value;
    int low, high;
    const char *warning;            /* the warning for a value out of bounds, */
    const char *tooLarge;           /* or when not null, for one above high */
    std::optional<int> replacement; /* none: the value without its sign */
};

void Repair(const Check &c)
{
    if (c.value >= c.low && c.value <= c.high)
        return;
    char message[128];
    snprintf(message, sizeof message, c.value > c.high && c.tooLarge ? c.tooLarge : c.warning, c.high);
    XtWarning(message);
    if (c.replacement)
        c.value = *c.replacement;
    else /* the most negative int has no positive counterpart: it becomes the largest */
        c.value = c.value == INT_MIN ? INT_MAX : -c.value;
}

} // namespace

void AbacusOutOfMemory()
{
    XtError("Not enough memory, exiting.");
    abort(); /* XtError does not come back */
}

void ValidateResources(AbacusWidget w)
{
    AbacusPart &a = w->abacus;
    BeadDeck &top = a.decks[DECK_TOP], &bottom = a.decks[DECK_BOTTOM];
    /* Walked in this order, which is the order of the warnings. */
    const Check checks[] = {
        {a.base, kBase, kBase, "Base in this version must be 10", nullptr, kBase},
        {a.bars, 1, kMaxBars, "Number of Bars out of bounds, use 1..MAXINT",
         "Number of Bars too large for the counter, use 1..%d", Number(kDefaultBars)},
        {top.beads, 1, kBase, "Number of Top Beads out of bounds, use 1..%d", nullptr,
         Number(kDefaultTopBeads)},
        {bottom.beads, 1, kBase, "Number of Bottom Beads out of bounds, use 1..%d", nullptr,
         Number(kDefaultBottomBeads)},
        {a.spaces, 1, kMaxSpaces, "Number of Spaces out of bounds, use 1..MAXINT",
         "Number of Spaces too large for the layout, use 1..%d", Number(kDefaultSpaces)},
        {top.factor, 1, kBase, "Factor of Top Beads out of bounds, use 1..%d", nullptr,
         Number(kDefaultTopFactor)},
        {bottom.factor, 1, kBase, "Factor of Bottom Beads out of bounds, use 1..%d", nullptr,
         Number(kDefaultBottomFactor)},
        {a.delay, 0, INT_MAX, "Delay out of bounds, use 0..MAXINT", nullptr, std::nullopt},
    };
    for (const Check &c : checks)
        Repair(c);
}

void RebuildBeads(AbacusWidget w)
{
    AbacusPart &a = w->abacus;

    a.pressDeck = -1;
    /* Counted for those who look; the widget itself no longer reads it. */
    a.priv->rebuilds++;
    a.digitCount = a.bars + 3;
    for (BeadDeck &deck : a.decks) {
        free(deck.counted);
        deck.counted = static_cast<int *>(malloc(sizeof(int) * static_cast<size_t>(a.bars)));
        if (deck.counted == nullptr)
            AbacusOutOfMemory();
    }
    free(a.digits);
    a.digits = static_cast<char *>(malloc(static_cast<size_t>(a.digitCount)));
    if (a.digits == nullptr)
        AbacusOutOfMemory();
    a.decks[DECK_TOP].slots = a.decks[DECK_TOP].beads + a.spaces;
    a.decks[DECK_BOTTOM].slots = a.decks[DECK_BOTTOM].beads + a.spaces;
    for (int rail = 0; rail < a.bars; rail++)
        for (BeadDeck &deck : a.decks)
            deck.counted[rail] = deck.orient ? deck.beads : 0;
    for (int i = 0; i < a.digitCount - 1; i++)
        a.digits[i] = '0';
    a.digits[a.digitCount - 1] = '\0';
}

} // namespace tallyrod
