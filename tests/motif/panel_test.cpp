/*
 * tallyrodm's panel, made by the program's own code (RunTallyrodm, which its
 * main calls) in this process on the test server.  It runs once per
 * process; the toolkit's create hook and the pixmap calls are recorded from
 * the moment the program's shell is made, so the order of everything the
 * program makes can be checked.  The application's exit flag is set as the
 * shell is made, so that the program comes back from its main loop and the
 * tests handle the events.
 */
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/StringDefs.h>
#include <Xm/Xm.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/PanedW.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/SashP.h>
#include <Xm/SeparatoG.h>
#include <Xm/VirtKeys.h>
#include <Xm/XmP.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <tallyrod/AbacusP.h>
#include "Panel.h"
#include "Screen.h"
#include "Tallyrodm.h"
#include "ServerState.h"
#include "TestNames.h"
#include "XTestEnv.h"

#if defined(__SANITIZE_ADDRESS__)
#define TALLYROD_ASAN 1
/* AddressSanitizer's count of the heap bytes in use. */
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

/* ---- What the start-up makes, recorded as it makes it ---- */

namespace {

struct PixmapCall {
    Screen *screen;
    std::vector<unsigned char> data;
    unsigned width, height;
    unsigned long foreground, background;
    unsigned depth;
    Pixmap made;
};

/* One thing made: a widget with the arguments it was made with, or (widget
 * null) a pixmap. */
struct Made {
    Widget widget;
    std::vector<std::string> args;
};

std::vector<Made> made;
std::vector<PixmapCall> pixmapCalls;
/* What the start-up made, before any test made more. */
std::vector<Made> madeAtStart;

std::string Text(XmString string)
{
    char *text = static_cast<char *>(
        XmStringUnparse(string, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
    std::string result = text != nullptr ? text : "";
    XtFree(text);
    return result;
}

std::string LabelText(Widget label)
{
    XmString string = nullptr;
    XtVaGetValues(label, XmNlabelString, &string, nullptr);
    std::string text = Text(string);
    XmStringFree(string);
    return text;
}

/* "name=value": a label string as its text, a mouse pixmap by the number of its making. */
std::string ArgText(const Arg &arg)
{
    const std::string name = arg.name;
    if (name == XmNlabelString)
        return name + "=" + Text(reinterpret_cast<XmString>(arg.value));
    if (name == XmNlabelPixmap)
        for (std::size_t i = 0; i < pixmapCalls.size(); i++)
            if (static_cast<XtArgVal>(pixmapCalls[i].made) == arg.value)
                return name + "=pixmap " + std::to_string(i);
    return name + "=" + std::to_string(arg.value);
}

/* The toolkit's create hook sees each widget with its arguments, typed ones converted. */
void RecordCreation(Widget, XtPointer, XtPointer callData)
{
    const auto *data = static_cast<XtCreateHookData>(callData);
    std::vector<std::string> args;
    for (Cardinal i = 0; i < data->num_args; i++)
        args.push_back(ArgText(data->args[i]));
    made.push_back({data->widget, args});
}

} // namespace

extern "C" {
Widget __real_XtOpenApplication(XtAppContext *, const char *, XrmOptionDescList, Cardinal, int *, char **,
                                String *, WidgetClass, ArgList, Cardinal);
Boolean __real_XmInstallImage(XImage *, char *);
Pixmap __real_XmGetPixmapByDepth(Screen *, char *, Pixel, Pixel, int);

/* The shell the program's toolkit initialisation made. */
Widget initialisedShell = nullptr;

/* The first application opened is the program's. */
Widget __wrap_XtOpenApplication(XtAppContext *app, const char *appClass, XrmOptionDescList options,
                                Cardinal optionCount, int *argc, char **argv, String *fallback,
                                WidgetClass widgetClass, ArgList args, Cardinal count)
{
    Widget toplevel = __real_XtOpenApplication(app, appClass, options, optionCount, argc, argv, fallback,
                                               widgetClass, args, count);
    if (initialisedShell != nullptr)
        return toplevel;
    XtAddCallback(XtHooksOfDisplay(XtDisplay(toplevel)), XtNcreateHook, RecordCreation, nullptr);
    XtAppSetExitFlag(XtWidgetToApplicationContext(toplevel));
    initialisedShell = toplevel;
    return toplevel;
}

/* The images installed in Motif's image cache, by name. */
std::vector<std::pair<std::string, const XImage *>> installed;

Boolean __wrap_XmInstallImage(XImage *image, char *name)
{
    installed.emplace_back(name, image);
    return __real_XmInstallImage(image, name);
}

Pixmap __wrap_XmGetPixmapByDepth(Screen *screen, char *name, Pixel foreground, Pixel background, int depth)
{
    const Pixmap pixmap = __real_XmGetPixmapByDepth(screen, name, foreground, background, depth);
    PixmapCall call{screen, {}, 0, 0, foreground, background, static_cast<unsigned>(depth), pixmap};
    for (const auto &[installedName, image] : installed)
        if (installedName == name) {
            const auto *bytes = reinterpret_cast<const unsigned char *>(image->data);
            call.data.assign(bytes, bytes + image->bytes_per_line * image->height);
            call.width = static_cast<unsigned>(image->width);
            call.height = static_cast<unsigned>(image->height);
        }
    pixmapCalls.push_back(call);
    made.push_back({nullptr, {}});
    return pixmap;
}
}

/* Every drawable whose geometry is asked of the server, by any library of
 * the process: defined here, this XGetGeometry is the one libXm calls. */
std::vector<Drawable> geometryAsked;

extern "C" Status XGetGeometry(Display *display, Drawable drawable, Window *root, int *x, int *y,
                               unsigned *width, unsigned *height, unsigned *border, unsigned *depth)
{
    using Real = Status (*)(Display *, Drawable, Window *, int *, int *, unsigned *, unsigned *, unsigned *,
                            unsigned *);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XGetGeometry"));
    geometryAsked.push_back(drawable);
    return real(display, drawable, root, x, y, width, height, border, depth);
}

/* How often each window was cleared with exposures by this process (a Motif
 * label given a new string clears itself so, and redraws at the Expose). */
std::map<Window, long> clearedWithExposures;

extern "C" int XClearArea(Display *display, Window window, int x, int y, unsigned width, unsigned height,
                          Bool exposures)
{
    using Real = int (*)(Display *, Window, int, int, unsigned, unsigned, Bool);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XClearArea"));
    if (exposures)
        clearedWithExposures[window]++;
    return real(display, window, x, y, width, height, exposures);
}

/* ---- The program, started once ---- */

namespace {

/* A report as the user sees it: the value reported and the label's text just after. */
struct Shown {
    std::string value, label;
    bool operator==(const Shown &) const = default;
};

struct Motif {
    Widget abacus;
    Widget toplevel;
    XtAppContext app;
    std::vector<Shown> shown;
    /* The program's first report, and its latest, whatever tests ran before. */
    std::optional<Shown> first, latest;
    bool record = true;

    AbacusPart &part() const { return reinterpret_cast<AbacusWidget>(abacus)->abacus; }
    Widget Child(const char *path) const { return XtNameToWidget(toplevel, path); }
    Widget Label() const { return Child("panel.panel2.0"); }
};

/* Registered after the program's own select procedure, so it sees the label as just set. */
void RecordShown(Widget, XtPointer client, XtPointer callData)
{
    auto *app = static_cast<Motif *>(client);
    const Shown now = {static_cast<AbacusSelectData *>(callData)->value, LabelText(app->Label())};
    if (!app->first)
        app->first = now;
    app->latest = now;
    if (app->record)
        app->shown.push_back(now);
}

Motif &App()
{
    static Motif *app = [] {
        static char words[][16] = {"tallyrodm", "-delay", "0"};
        static char *argv[] = {words[0], words[1], words[2], nullptr};
        int argc = 3;
        auto *m = new Motif;
        EXPECT_EQ(RunTallyrodm(argc, argv), 0);
        m->toplevel = initialisedShell;
        m->abacus = XtNameToWidget(m->toplevel, "panel.abacus");
        m->app = XtWidgetToApplicationContext(m->toplevel);
        XtAddCallback(m->abacus, XtNselectCallback, RecordShown, m);
        madeAtStart = made;
        return m;
    }();
    return *app;
}

/* Handles every event the server has sent so far. */
void Settle() { HandlePendingEvents(App().app, XtDisplay(App().abacus)); }

void WaitForFirstReport()
{
    ASSERT_TRUE(WaitUntil([] {
        Settle();
        return App().first.has_value();
    })) << "the abacus was never exposed";
}

void Action(const char *name, int type, int x = 0, int y = 0) { CallAction(App().abacus, name, type, x, y); }

/* Button 1 pressed and released on a bead, as the widget's translations call the actions. */
void PressBead(int deck, int rail, int slot)
{
    const auto [x, y] = CellCentre(App().part(), deck, rail, slot);
    Action("select", ButtonPress, x, y);
    Action("release", ButtonRelease, x, y);
}

/* An abacus at rest, with the reports so far forgotten. */
void StartFromZero()
{
    WaitForFirstReport();
    Action("clear", ButtonPress);
    Settle();
    App().shown.clear();
}

} // namespace

/* ---- The widget tree ---- */

TEST(MotifPanel, IsBuiltInOrderWithItsResources)
{
    Motif &m = App();
    struct Expected {
        const char *name; /* null: a mouse pixmap */
        WidgetClass widgetClass;
        Widget parent;
        std::vector<std::string> args;
    };
    Widget panel = m.Child("panel"), panel2 = m.Child("panel.panel2"),
           rowcol = m.Child("panel.panel2.Rowcol");
    ASSERT_TRUE(panel && panel2 && rowcol);
    const std::string pixmapLabel = "labelType=" + std::to_string(XmPIXMAP);
    const std::vector<Expected> expected = {
        {"panel", xmPanedWindowWidgetClass, m.toplevel, {}},
        {"panel2", xmPanedWindowWidgetClass, panel, {"separatorOn=0", "sashWidth=1", "sashHeight=1"}},
        {"Rowcol",
         xmRowColumnWidgetClass,
         panel2,
         {"numColumns=4", "packing=" + std::to_string(XmPACK_COLUMN)}},
        {nullptr, nullptr, nullptr, {}},
        {nullptr, nullptr, nullptr, {}},
        {"mouseLeftText", xmLabelWidgetClass, rowcol, {"labelString=Move bead"}},
        {"mouseLeft", xmLabelWidgetClass, rowcol, {pixmapLabel, "labelPixmap=pixmap 0"}},
        {"mouseRightText", xmLabelWidgetClass, rowcol, {"labelString=    Clear"}},
        {"mouseRight", xmLabelWidgetClass, rowcol, {pixmapLabel, "labelPixmap=pixmap 1"}},
        {"0", xmLabelWidgetClass, panel2, {}},
        {"abacus", abacusWidgetClass, panel, {}},
    };

    /* Motif makes objects of its own: a drop-site manager outside the tree,
     * and in the paned windows a sash and a separator for each pane. */
    const auto motifs = [&m](Widget w) {
        Widget top = w;
        while (top != nullptr && top != m.toplevel)
            top = XtParent(top);
        return top == nullptr || XtIsSubclass(w, xmSashWidgetClass) ||
               XtIsSubclass(w, xmSeparatorGadgetClass);
    };
    std::vector<Made> ours;
    for (const Made &thing : madeAtStart)
        if (thing.widget == nullptr || !motifs(thing.widget))
            ours.push_back(thing);
    ASSERT_EQ(ours.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); i++) {
        SCOPED_TRACE("made #" + std::to_string(i + 1));
        const Widget w = ours[i].widget;
        if (expected[i].name == nullptr) {
            EXPECT_EQ(w, nullptr) << "a pixmap expected, made " << XtName(w);
            continue;
        }
        ASSERT_NE(w, nullptr) << "a pixmap made where " << expected[i].name << " belongs";
        EXPECT_STREQ(XtName(w), expected[i].name);
        EXPECT_EQ(XtClass(w), expected[i].widgetClass);
        EXPECT_EQ(XtParent(w), expected[i].parent);
        EXPECT_EQ(ours[i].args, expected[i].args);
        EXPECT_TRUE(XtIsManaged(w));
    }

    /* The select procedure is told its label by its client data. */
    XtCallbackList reports = nullptr;
    XtVaGetValues(m.abacus, XtNselectCallback, &reports, nullptr);
    ASSERT_NE(reports, nullptr);
    ASSERT_EQ(reports[0].callback, ShowValueInLabel);
    ASSERT_NE(reports[0].closure, nullptr);
    EXPECT_EQ(static_cast<ValueLabel *>(reports[0].closure)->label, m.Label());

    unsigned char focusPolicy = 0;
    XtVaGetValues(m.toplevel, XmNkeyboardFocusPolicy, &focusPolicy, nullptr);
    EXPECT_EQ(focusPolicy, XmPOINTER);

    Boolean separatorOn = True;
    Dimension sashWidth = 0, sashHeight = 0;
    XtVaGetValues(panel2, XmNseparatorOn, &separatorOn, XmNsashWidth, &sashWidth, XmNsashHeight, &sashHeight,
                  nullptr);
    EXPECT_FALSE(separatorOn);
    EXPECT_EQ(sashWidth, 1);
    EXPECT_EQ(sashHeight, 1);

    short columns = 0;
    unsigned char packing = 0;
    XtVaGetValues(rowcol, XmNnumColumns, &columns, XmNpacking, &packing, nullptr);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(packing, XmPACK_COLUMN);

    EXPECT_EQ(LabelText(m.Child("*mouseLeftText")), "Move bead");
    EXPECT_EQ(LabelText(m.Child("*mouseRightText")), "    Clear");
    ASSERT_EQ(pixmapCalls.size(), 2U);
    const struct {
        const char *name;
        Pixmap picture;
    } pictures[] = {{"*mouseLeft", pixmapCalls[0].made}, {"*mouseRight", pixmapCalls[1].made}};
    for (const auto &picture : pictures) {
        SCOPED_TRACE(picture.name);
        unsigned char type = 0;
        Pixmap shownPixmap = 0;
        XtVaGetValues(m.Child(picture.name), XmNlabelType, &type, XmNlabelPixmap, &shownPixmap, nullptr);
        EXPECT_EQ(type, XmPIXMAP);
        EXPECT_EQ(shownPixmap, picture.picture);
    }
}

/* ---- What the start-up leaves out ---- */

TEST(MotifPanel, LabelsKnowTheirPicturesWithoutAskingTheServer)
{
    Motif &m = App();
    ASSERT_EQ(pixmapCalls.size(), 2U);
    for (const PixmapCall &call : pixmapCalls) {
        EXPECT_EQ(std::count(geometryAsked.begin(), geometryAsked.end(), call.made), 0);
        /* Motif's pixmap cache holds them as their labels read them. */
        int depth = 0;
        unsigned width = 0, height = 0;
        EXPECT_TRUE(XmeGetPixmapData(XtScreen(m.toplevel), call.made, nullptr, &depth, nullptr, nullptr,
                                     nullptr, nullptr, &width, &height));
        EXPECT_EQ(width, 16U);
        EXPECT_EQ(height, 16U);
        EXPECT_EQ(depth, DefaultDepthOfScreen(XtScreen(m.toplevel)));
    }
}

/* ---- Motif's virtual key bindings, from each of their sources ---- */

namespace {

/* A key with the modifiers held, and the keysym Motif's translation of keys
 * makes of it: a virtual one (osfDown) where a binding names that key. */
struct Translated {
    KeySym key;
    Modifiers held;
    KeySym made;
};

struct BindingSource {
    const char *what;
    const char *resource;     /* -xrm, or null */
    const char *rootBindings; /* _MOTIF_BINDINGS on the root, as xmbind sets it, or null */
    const char *motifbind;    /* ~/.motifbind, or null */
    std::vector<Translated> keys;
};

/* Runs the program's start-up on bindings from source and checks how its
 * keys translate; exits with status 0 if every key does as expected. */
[[noreturn]] void TranslateWithBindings(const BindingSource &source)
{
    Display *other = XOpenDisplay(nullptr);
    const Window root = DefaultRootWindow(other);
    const Atom bindings = XInternAtom(other, "_MOTIF_BINDINGS", False);
    /* A Motif program that finds no bindings on the root leaves those it took there. */
    XDeleteProperty(other, root, bindings);
    XDeleteProperty(other, root, XInternAtom(other, "_MOTIF_DEFAULT_BINDINGS", False));
    if (source.rootBindings != nullptr)
        XChangeProperty(other, root, bindings, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(source.rootBindings),
                        static_cast<int>(strlen(source.rootBindings)));
    XSync(other, False);
    char home[] = "/tmp/tallyrod-bindings-XXXXXX";
    if (mkdtemp(home) == nullptr)
        _exit(2);
    const std::string motifbind = std::string(home) + "/.motifbind";
    if (source.motifbind != nullptr) {
        FILE *file = fopen(motifbind.c_str(), "w");
        fputs(source.motifbind, file);
        fclose(file);
    }
    setenv("HOME", home, 1);

    std::vector<std::string> words = {"tallyrodm"};
    if (source.resource != nullptr)
        words.insert(words.end(), {"-xrm", source.resource});
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    RunTallyrodm(static_cast<int>(words.size()), argv.data());
    unlink(motifbind.c_str());
    rmdir(home);

    Display *display = XtDisplay(initialisedShell);
    bool all = true;
    for (const Translated &t : source.keys) {
        Modifiers used = 0;
        KeySym made = NoSymbol;
        XtTranslateKeycode(display, XKeysymToKeycode(display, t.key), t.held, &used, &made);
        if (made != t.made) {
            fprintf(stderr, "%s with modifiers %#x made %#lx, not %#lx\n", XKeysymToString(t.key), t.held,
                    made, t.made);
            all = false;
        }
    }
    _exit(all ? 0 : 1);
}

class MotifBindings : public testing::TestWithParam<BindingSource> {};

void PrintTo(const BindingSource &source, std::ostream *out) { *out << source.what; }

} // namespace

/* Motif's widgets see the keys through this translation: a binding taken
 * wrongly (the modifier a keysym needs on its key above all) shows in it. */
TEST_P(MotifBindings, TranslateTheBoundKeys)
{
    /* The child changes the root's bindings; they are put back here. */
    MotifBindingsKept kept;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(TranslateWithBindings(GetParam()), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MotifBindings,
    testing::Values(
        BindingSource{"Motif's own", nullptr, nullptr, nullptr,
                      {{XK_Down, 0, osfXK_Down}, {XK_Up, 0, osfXK_Up}, {XK_Escape, 0, osfXK_Cancel}}},
        /* plus lies on the key of equal, with Shift: the binding is Shift and that key. */
        BindingSource{"defaultVirtualBindings",
                      "*defaultVirtualBindings: osfDown: <Key>plus\\nosfUp: <Key>k",
                      nullptr,
                      nullptr,
                      {{XK_equal, ShiftMask, osfXK_Down},
                       {XK_equal, 0, XK_equal},
                       {XK_k, 0, osfXK_Up},
                       {XK_Down, 0, XK_Down}}},
        BindingSource{"_MOTIF_BINDINGS, as xmbind sets it",
                      nullptr,
                      "osfDown: <Key>j\nosfUp: <Key>k",
                      nullptr,
                      {{XK_j, 0, osfXK_Down}, {XK_k, 0, osfXK_Up}, {XK_Down, 0, XK_Down}}},
        BindingSource{"~/.motifbind",
                      nullptr,
                      nullptr,
                      "osfDown: <Key>J\nosfUp: <Key>u\n",
                      {{XK_j, ShiftMask, osfXK_Down}, {XK_j, 0, XK_j}, {XK_u, 0, osfXK_Up}}}),
    [](const testing::TestParamInfo<BindingSource> &info) { return AlphanumericName(info.param.what); });

/* ---- The mouse pictures ---- */

namespace {

/* The pictures as drawn: '#' a set bit, '.' a clear one. */
const char *const kLeftMouse[kMouseSize] = {
    "...##########...", "..############..", "..##..##.##.##..", "..##..##.##.##..",
    "..##..##.##.##..", "..##..##.##.##..", "..##..##.##.##..", "..##..##.##.##..",
    "..############..", "..############..", "..############..", "..############..",
    "..############..", "..########...#..", "..############..", "...##########...",
};
const char *const kRightMouse[kMouseSize] = {
    "...##########...", "..############..", "..##.##.##..##..", "..##.##.##..##..",
    "..##.##.##..##..", "..##.##.##..##..", "..##.##.##..##..", "..##.##.##..##..",
    "..############..", "..############..", "..############..", "..############..",
    "..############..", "..########...#..", "..############..", "...##########...",
};

bool BitOf(const MouseBitmap &bits, int row, int column)
{
    return (bits[static_cast<unsigned>(row * 2 + column / 8)] >> (column % 8)) & 1U;
}

} // namespace

TEST(MotifPanel, MousePicturesAreMadeInTheRowColumnsColours)
{
    Motif &m = App();
    Widget rowcol = m.Child("*Rowcol");
    Display *display = XtDisplay(rowcol);
    Screen *screen = XtScreen(rowcol);
    Pixel foreground = 0, background = 0;
    XtVaGetValues(rowcol, XmNforeground, &foreground, XmNbackground, &background, nullptr);
    ASSERT_NE(foreground, background);
    ASSERT_EQ(pixmapCalls.size(), 2U);

    const struct {
        const char *name;
        const MouseBitmap &bits;
        const char *const *drawing;
        const PixmapCall &call;
    } cases[] = {{"left", mouseLeftBitmap, kLeftMouse, pixmapCalls[0]},
                 {"right", mouseRightBitmap, kRightMouse, pixmapCalls[1]}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call.screen, screen);
        EXPECT_EQ(c.call.width, 16U);
        EXPECT_EQ(c.call.height, 16U);
        EXPECT_EQ(c.call.depth, static_cast<unsigned>(DefaultDepthOfScreen(screen)));
        EXPECT_EQ(c.call.foreground, foreground);
        EXPECT_EQ(c.call.background, background);
        EXPECT_TRUE(std::equal(c.bits.begin(), c.bits.end(), c.call.data.begin(), c.call.data.end()));

        XImage *image = XGetImage(display, c.call.made, 0, 0, 16, 16, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        for (int row = 0; row < kMouseSize; row++)
            for (int column = 0; column < kMouseSize; column++) {
                const bool set = c.drawing[row][column] == '#';
                EXPECT_EQ(BitOf(c.bits, row, column), set) << "bit at row " << row << ", column " << column;
                EXPECT_EQ(XGetPixel(image, column, row), set ? foreground : background)
                    << "pixel at row " << row << ", column " << column;
            }
        XDestroyImage(image);
    }
}

/* ---- The value label ---- */

TEST(MotifLabel, ShowsZeroAtTheFirstExposure)
{
    WaitForFirstReport();
    ASSERT_TRUE(App().first && App().latest);
    EXPECT_EQ(*App().first, (Shown{"0", "0"}));
    /* And the label still shows the latest value reported. */
    EXPECT_EQ(LabelText(App().Label()), App().latest->value);
}

TEST(MotifLabel, FollowsEveryMoveAndAClearToZero)
{
    StartFromZero();
    /* Lower beads worth one each: 1 on the thousands, 2 on the hundreds, ... */
    const struct {
        int rail, beads;
    } moves[] = {{3, 1}, {2, 2}, {1, 3}, {0, 4}};
    const int spaces = App().part().spaces;
    for (const auto &move : moves)
        PressBead(DECK_BOTTOM, move.rail, spaces + move.beads);
    EXPECT_EQ(App().shown,
              (std::vector<Shown>{{"1000", "1000"}, {"1200", "1200"}, {"1230", "1230"}, {"1234", "1234"}}));
    Settle();
    EXPECT_EQ(LabelText(App().Label()), "1234");

    /* The clear moves the rails back one at a time, units first. */
    App().shown.clear();
    Action("clear", ButtonPress);
    EXPECT_EQ(App().shown,
              (std::vector<Shown>{{"1230", "1230"}, {"1200", "1200"}, {"1000", "1000"}, {"0", "0"}}));
    Settle();
    EXPECT_EQ(LabelText(App().Label()), "0");
}

namespace {

/* Exposes the whole abacus, as a window that covered it would, and waits for its report. */
void ExposeAbacus()
{
    const std::size_t reports = App().shown.size();
    XClearArea(XtDisplay(App().abacus), XtWindow(App().abacus), 0, 0, 0, 0, True);
    ASSERT_TRUE(WaitUntil([&] {
        Settle();
        return App().shown.size() > reports;
    })) << "no report after an exposure";
}

/* How often the value label has cleared itself with exposures so far. */
long LabelClears()
{
    return clearedWithExposures[XtWindow(App().Label())];
}

} // namespace

TEST(MotifLabel, IsSetOnlyWhenItsTextChanges)
{
    StartFromZero();
    const int spaces = App().part().spaces;
    struct Step {
        const char *what;
        std::function<void()> act;
        const char *shown;
        long clears; /* of the label, by the step */
    };
    const Step steps[] = {
        {"a move", [&] { PressBead(DECK_BOTTOM, 1, spaces + 1); }, "10", 1},
        {"an exposure", ExposeAbacus, "10", 0},
        {"another exposure", ExposeAbacus, "10", 0},
        {"a move on the rail of units", [&] { PressBead(DECK_BOTTOM, 0, spaces + 1); }, "11", 1},
        {"a move back", [&] { PressBead(DECK_BOTTOM, 0, 1); }, "10", 1},
        {"an exposure after it", ExposeAbacus, "10", 0},
        {"a clear", [] { Action("clear", ButtonPress); }, "0", 1},
        {"an exposure of the cleared abacus", ExposeAbacus, "0", 0},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        const long before = LabelClears();
        step.act();
        Settle();
        ASSERT_FALSE(App().shown.empty());
        EXPECT_EQ(App().shown.back(), (Shown{step.shown, step.shown}));
        EXPECT_EQ(LabelText(App().Label()), step.shown);
        EXPECT_EQ(LabelClears() - before, step.clears);
    }
}

TEST(MotifLabel, TakesTheValueBackFromAStringSetByAnotherHand)
{
    StartFromZero();
    PressBead(DECK_BOTTOM, 2, App().part().spaces + 1);
    Settle();
    ASSERT_EQ(LabelText(App().Label()), "100");
    const Widget label = App().Label();
    /* As another part of the program or editres would set it (editres gives
     * a typed value, converted by the toolkit); a change of another resource
     * leaves the value shown as it is. */
    const struct {
        const char *what;
        std::function<void()> set;
        long clears; /* by the program at the next report */
    } hands[] = {
        {"another text", [&] { motif_printf(label, "stranger"); }, 1},
        {"a string of the same text", [&] { motif_printf(label, "100"); }, 1},
        {"a typed value, as editres sets it",
         [&] {
             XtVaSetValues(label, XtVaTypedArg, XmNlabelString, XmRString, "editres", sizeof "editres", nullptr);
         },
         1},
        {"another resource and the string among others",
         [&] {
             XmString string = XmStringCreateLocalized(const_cast<char *>("both"));
             XtVaSetValues(label, XmNalignment, static_cast<XtArgVal>(XmALIGNMENT_BEGINNING), XmNlabelString,
                           string, nullptr);
             XmStringFree(string);
         },
         1},
        {"another resource alone",
         [&] { XtVaSetValues(label, XmNalignment, static_cast<XtArgVal>(XmALIGNMENT_CENTER), nullptr); }, 0},
    };
    for (const auto &hand : hands) {
        SCOPED_TRACE(hand.what);
        hand.set();
        Settle();
        const long before = LabelClears();
        ExposeAbacus();
        EXPECT_EQ(App().shown.back(), (Shown{"100", "100"}));
        EXPECT_EQ(LabelText(label), "100");
        EXPECT_EQ(LabelClears() - before, hand.clears);
        /* And from then on it is the program's again. */
        ExposeAbacus();
        EXPECT_EQ(LabelClears() - before, hand.clears);
    }
}

TEST(MotifLabel, PrintsIntoAnyLabelWidget)
{
    Motif &m = App();
    Widget shell =
        XtAppCreateShell("other", "Abacus", topLevelShellWidgetClass, XtDisplay(m.toplevel), nullptr, 0);
    const struct {
        const char *what;
        Widget label;
    } labels[] = {
        {"label", XmCreateLabel(shell, const_cast<char *>("label"), nullptr, 0)},
        {"push button, a kind of label", XmCreatePushButton(shell, const_cast<char *>("button"), nullptr, 0)},
    };
    for (const auto &l : labels) {
        SCOPED_TRACE(l.what);
        for (const char *text : {"42", "0", "98765432109876543210"}) {
            motif_printf(l.label, text);
            EXPECT_EQ(LabelText(l.label), text);
        }
    }
    XtDestroyWidget(shell);
}

TEST(MotifLabelDeathTest, NonLabelIsAFatalError)
{
    Motif &m = App();
    Widget gadget = XmCreateLabelGadget(m.Child("*Rowcol"), const_cast<char *>("gadget"), nullptr, 0);
    const struct {
        const char *what;
        Widget w;
    } cases[] = {
        {"paned window", m.Child("panel")},
        {"row-column", m.Child("*Rowcol")},
        {"abacus", m.abacus},
        {"label gadget", gadget},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(motif_printf(c.w, "1"), testing::ExitedWithCode(1),
                    "motif_printf\\(\\) requires a Label Widget");
    }
    XtDestroyWidget(gadget);
}

/* ---- Memory ---- */

namespace {

/* Heap in use under AddressSanitizer, whose quarantine makes the resident
 * size grow with any churn; the resident size otherwise. */
long MemoryInUse()
{
#ifdef TALLYROD_ASAN
    return static_cast<long>(__sanitizer_get_current_allocated_bytes());
#else
    long pages = 0, resident = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm != nullptr) {
        if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
#endif
}

/* Moves a bead worth a million up and back, times over: reports "1000000" and "0". */
void ReportMany(int times)
{
    const int spaces = App().part().spaces;
    for (int i = 0; i < times; i++) {
        PressBead(DECK_BOTTOM, 6, spaces + 1);
        PressBead(DECK_BOTTOM, 6, 1);
        if (i % 100 == 0)
            Settle();
    }
    Settle();
}

} // namespace

TEST(MotifLabel, ManyReportsLeaveMemoryUnchanged)
{
    StartFromZero();
    App().record = false;
    /* The first reports let Motif, the toolkit and malloc make their caches and pools. */
    ReportMany(5000);
    EXPECT_EQ(LabelText(App().Label()), "0");
    const long before = MemoryInUse();
    ReportMany(10000);
    const long after = MemoryInUse();
    App().record = true;
    EXPECT_EQ(LabelText(App().Label()), "0");
    ASSERT_GT(before, 0);
    /* 20000 reports: a leak of 8 bytes a report would already pass this bound. */
    EXPECT_LE(after - before, 128 * 1024) << "before " << before << ", after " << after;
}
