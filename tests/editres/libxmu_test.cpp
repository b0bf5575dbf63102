/*
 * The programs' editres answer beside libXmu's, on one widget tree in this
 * process: for every well-formed request where libXmu answers right, the
 * two answers must be the same bytes.  libXmu's handler answers through the
 * protocol (an editres client on a second connection asks it); the
 * programs' answer is asked in process, of the same bytes.  libXmu finds a
 * widget only when its id has its top bit clear and the widget lies in the
 * shell's 4 GiB region: the tree is placed so (Placed.h).  It holds what
 * an answer meets: a composite, the abacus, a rectangle object (no
 * window), an unmanaged composite (realized, not mapped) and a pop-up shell
 * with a child (unrealized).
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <X11/IntrinsicP.h>
#include <X11/RectObj.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xmu/Editres.h>

#include <tallyrod/Abacus.h>

#include "EditresAnswer.h"
#include "EditresClient.h"
#include "EditresRequest.h"
#include "InProcess.h"
#include "Placed.h"
#include "RequestBytes.h"

/* libXmu 1.1.3 loses memory in every answer: blocks of its own, and the
 * request the toolkit fetched for it, which it never frees (allocated while
 * the client waits and the handler runs, the only handler that runs then in
 * this process; the programs' answer runs from the test itself). */
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libXmu.so\n"
           "leak:editres::Client::WaitForEvent\n";
}

namespace {

/* A composite widget that takes objects as children, and nothing more. */
CompositeClassExtensionRec boxTakesObjects = {
    nullptr, NULLQUARK, XtCompositeExtensionVersion, sizeof(CompositeClassExtensionRec), True, False};

CompositeClassRec boxClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&compositeClassRec),
        /* class_name */ "Box",
        /* widget_size */ sizeof(CompositeRec),
        /* class_initialize */ nullptr,
        /* class_part_initialize */ nullptr,
        /* class_inited */ False,
        /* initialize */ nullptr,
        /* initialize_hook */ nullptr,
        /* realize */ XtInheritRealize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ nullptr,
        /* num_resources */ 0,
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ False,
        /* compress_exposure */ False,
        /* compress_enterleave */ False,
        /* visible_interest */ False,
        /* destroy */ nullptr,
        /* resize */ nullptr,
        /* expose */ nullptr,
        /* set_values */ nullptr,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ nullptr,
        /* query_geometry */ XtInheritQueryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ XtInheritGeometryManager,
        /* change_managed */ XtInheritChangeManaged,
        /* insert_child */ XtInheritInsertChild,
        /* delete_child */ XtInheritDeleteChild,
        /* extension */ &boxTakesObjects,
    },
};

const auto boxClass = reinterpret_cast<WidgetClass>(&boxClassRec);

/* Where each widget lies in the shell's region: ids with the top bit clear. */
enum Place : unsigned long {
    kShell = 0x10000000,
    kBox = 0x10004000,
    kAbacus = 0x10008000,
    kRect = 0x1000c000,
    kHidden = 0x10010000,
    kPopup = 0x10014000,
    kPopupChild = 0x10018000,
};

class AnswerBesideLibXmu : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const unsigned long base = MapPlaces({kShell, kBox, kAbacus, kRect, kHidden, kPopup, kPopupChild});
        Display *display = OpenAsTallyrod(&app);
        ASSERT_NE(display, nullptr);
        const auto placed = [&](Place place, WidgetClass widgetClass, const char *name, Widget parent,
                                bool managed, ArgList args = nullptr, Cardinal count = 0) {
            const Placement at(widgetClass, base + place);
            return managed ? XtCreateManagedWidget(name, widgetClass, parent, args, count)
                           : XtCreateWidget(name, widgetClass, parent, args, count);
        };
        Arg size[2];
        XtSetArg(size[0], XtNwidth, 300);
        XtSetArg(size[1], XtNheight, 200);
        {
            const Placement at(applicationShellWidgetClass, base + kShell);
            shell = XtAppCreateShell("tallyrod", "Abacus", applicationShellWidgetClass, display, size, 2);
        }
        box = placed(kBox, boxClass, "box", shell, true, size, 2);
        Arg where[4];
        XtSetArg(where[0], XtNx, 10);
        XtSetArg(where[1], XtNy, 20);
        XtSetArg(where[2], XtNwidth, 150);
        XtSetArg(where[3], XtNheight, 120);
        abacus = placed(kAbacus, abacusWidgetClass, "abacus", box, true, where, 4);
        XtSetArg(where[0], XtNx, 200);
        XtSetArg(where[1], XtNy, 30);
        XtSetArg(where[2], XtNwidth, 40);
        XtSetArg(where[3], XtNheight, 40);
        rect = placed(kRect, rectObjClass, "rect", box, true, where, 4);
        XtSetArg(where[0], XtNx, 200);
        XtSetArg(where[1], XtNy, 100);
        hidden = placed(kHidden, boxClass, "hidden", box, false, where, 4);
        {
            const Placement at(transientShellWidgetClass, base + kPopup);
            popup = XtCreatePopupShell("popup", transientShellWidgetClass, box, size, 2);
        }
        popupChild = placed(kPopupChild, boxClass, "inside", popup, true, size, 2);
        XtAddEventHandler(shell, NoEventMask, True, _XEditResCheckMessages, nullptr);
        XtRealizeWidget(shell);
        XSync(display, False);
    }

    void SetUp() override { AnswerWhileWaiting(client, app); }

    static editres::WidgetPath Path(Widget w)
    {
        editres::WidgetPath path;
        for (; w != nullptr; w = XtParent(w))
            path.insert(path.begin(), static_cast<std::uint32_t>(reinterpret_cast<unsigned long>(w)));
        return path;
    }

    /* Every widget of the tree, and a list that names none. */
    static std::vector<editres::WidgetPath> EveryWidget()
    {
        std::vector<editres::WidgetPath> paths;
        for (Widget w : {shell, box, abacus, rect, hidden, popup, popupChild})
            paths.push_back(Path(w));
        paths.push_back({Path(shell).at(0), 0x1234});
        return paths;
    }

    /* libXmu's answer to the request, through its handler, and the programs' to the same bytes. */
    void ExpectSameAnswer(const std::string &what, unsigned char command, const Body &body)
    {
        ExpectSameAnswer(what, command, body, body);
    }

    /* Only libXmu's answer, for what it leaves behind. */
    void AskLibXmu(unsigned char command, const Body &body)
    {
        ++serial_;
        ASSERT_TRUE(client.Send(XtWindow(shell), Request(serial_, command, body), {serial_}))
            << client.Error();
    }

    /* The same, with the programs asked ours (of the same shape: a new value
     * that the toolkit has not converted yet, where libXmu was given one). */
    void ExpectSameAnswer(const std::string &what, unsigned char command, const Body &libXmuBody,
                          const Body &ourBody)
    {
        SCOPED_TRACE(what);
        const unsigned char serial = ++serial_;
        /* libXmu puts back the shell's upper half in every id once it has sent the tree. */
        ASSERT_TRUE(client.Tree(XtWindow(shell))) << client.Error();
        const auto libXmu = client.Send(XtWindow(shell), Request(serial, command, libXmuBody), {serial});
        ASSERT_TRUE(libXmu) << client.Error();
        const std::vector<unsigned char> ourRequest = Request(serial, command, ourBody);
        const EditresReading reading = ReadEditresRequest(ourRequest.data(), ourRequest.size(), serial);
        ASSERT_EQ(reading.outcome, EditresReading::kRequest);
        const EditresAnswer ours = AnswerEditresRequest(shell, reading.request);
        EXPECT_EQ(static_cast<unsigned>(ours.type), libXmu->type);
        EXPECT_EQ(ours.body, libXmu->body);
    }

    /* The root coordinates of a point of the widget. */
    static std::pair<int, int> Root(Widget w, int x, int y)
    {
        Position rootX = 0, rootY = 0;
        XtTranslateCoords(w, static_cast<Position>(x), static_cast<Position>(y), &rootX, &rootY);
        return {rootX, rootY};
    }

    static XtAppContext app;
    static Widget shell, box, abacus, rect, hidden, popup, popupChild;
    editres::Client client;
    unsigned char serial_ = 0;
};

XtAppContext AnswerBesideLibXmu::app = nullptr;
Widget AnswerBesideLibXmu::shell = nullptr;
Widget AnswerBesideLibXmu::box = nullptr;
Widget AnswerBesideLibXmu::abacus = nullptr;
Widget AnswerBesideLibXmu::rect = nullptr;
Widget AnswerBesideLibXmu::hidden = nullptr;
Widget AnswerBesideLibXmu::popup = nullptr;
Widget AnswerBesideLibXmu::popupChild = nullptr;

TEST_F(AnswerBesideLibXmu, TheTree)
{
    ExpectSameAnswer("the tree", 0, Body());
    /* And the tree is all there: seven widgets, the pop-up's among them. */
    const auto tree = client.Tree(XtWindow(shell));
    ASSERT_TRUE(tree) << client.Error();
    EXPECT_EQ(tree->size(), 7u);
}

TEST_F(AnswerBesideLibXmu, ResourcesAndGeometryOfEveryWidget)
{
    const auto paths = EveryWidget();
    for (const auto &path : paths) {
        ExpectSameAnswer("the resources of one", 2, Body().U16(1).Path(path));
        ExpectSameAnswer("the geometry of one", 3, Body().U16(1).Path(path));
    }
    Body all;
    all.U16(static_cast<unsigned>(paths.size()));
    for (const auto &path : paths)
        all.Path(path);
    ExpectSameAnswer("the resources of all", 2, all);
    ExpectSameAnswer("the geometry of all", 3, all);
}

TEST_F(AnswerBesideLibXmu, ValuesOfEveryKind)
{
    const struct {
        Widget widget;
        const char *name;
    } values[] = {
        {abacus, XtNbars},
        {abacus, XtNwidth},
        {abacus, XtNx},
        {abacus, XtNbeadColor},
        {abacus, XtNselectCallback},
        {abacus, XtNdestroyCallback},
        {abacus, XtNmappedWhenManaged},
        {abacus, "noSuchResource"},
        {abacus, XtNtranslations},
        {shell, XtNtitle},
        {shell, XtNgeometry},
        {shell, XtNiconName},
        {rect, XtNwidth},
        {rect, XtNborderWidth},
        {hidden, XtNx},
        {popup, XtNtitle},
        {popupChild, XtNheight},
        {box, XtNchildren},
        {box, XtNnumChildren},
    };
    for (const auto &v : values)
        ExpectSameAnswer(std::string(XtName(v.widget)) + " " + v.name, 5,
                         Body().Str(v.name).U16(1).Path(Path(v.widget)));
    ExpectSameAnswer("a widget none has", 5, Body().Str(XtNwidth).U16(1).Path({Path(shell).at(0), 0x1234}));
}

/* The toolkit keeps what a conversion gave, a failure too, and warns only
 * the first time: libXmu and the programs are each given a value of their
 * own, with the same messages; a value whose text is in the message is
 * given to libXmu twice, and the programs then meet it converted as
 * libXmu's second answer did. */
TEST_F(AnswerBesideLibXmu, NewValuesAndTheirMessages)
{
    const struct {
        const char *name;
        const char *value;
        const char *ours;
    } values[] = {
        {XtNbars, "6", "6"},           {XtNbars, "4294967301", "4294967302"},
        {XtNbars, "String", "String"}, {XtNbars, "twelve", "thirteen"},
        {"noSuchResource", "1", "1"},  {XtNbeadColor, "no such colour", "no such color"},
        {XtNbeadColor, "red", "red"},  {XtNbars, "12", "12"},
    };
    for (const auto &v : values) {
        const std::string what = std::string(v.name) + " = " + v.value;
        const auto One = [&](const char *value) {
            return std::move(Body().Str(v.name).Str("String").Str(value).U16(1).Path(Path(abacus)));
        };
        const auto Three = [&](const char *value) {
            return std::move(Body()
                                 .Str(v.name)
                                 .Str("String")
                                 .Str(value)
                                 .U16(3)
                                 .Path(Path(abacus))
                                 .Path({0x1234})
                                 .Path(Path(rect)));
        };
        if (std::string(v.value) == v.ours) {
            AskLibXmu(1, One(v.value));
            AskLibXmu(1, Three(v.value));
        }
        ExpectSameAnswer(what + " on the abacus", 1, One(v.value), One(v.ours));
        ExpectSameAnswer(what + " on three", 1, Three(v.value), Three(v.ours));
    }
    ExpectSameAnswer("a title", 1,
                     Body().Str(XtNtitle).Str("String").Str("tallyrod =12").U16(1).Path(Path(shell)));
}

TEST_F(AnswerBesideLibXmu, TheWidgetAtAPoint)
{
    const struct {
        const char *name;
        Widget from;
        std::pair<int, int> point;
    } points[] = {
        {"inside the abacus", shell, Root(abacus, 70, 60)},
        {"inside the rectangle", shell, Root(rect, 20, 20)},
        {"on the box beside its children", shell, Root(box, 280, 5)},
        {"where the unmanaged widget lies", shell, Root(box, 220, 120)},
        {"far outside", shell, {2000, 2000}},
        {"inside the abacus, asked of the box", box, Root(abacus, 70, 60)},
        {"inside the abacus, asked of itself", abacus, Root(abacus, 70, 60)},
        {"inside the rectangle, asked of it", rect, Root(rect, 5, 5)},
    };
    for (const auto &p : points) {
        Body body;
        body.Path(Path(p.from))
            .U16(static_cast<unsigned>(p.point.first))
            .U16(static_cast<unsigned>(p.point.second));
        ExpectSameAnswer(p.name, 4, body);
    }
    ExpectSameAnswer("of a widget none has", 4, Body().Path({0x1234}).U16(10).U16(10));
}

} // namespace
