/*
 * The programs' editres answer in process, on a widget tree laid out where
 * the test chooses: the shell's id has its top bit set, and each generation
 * lies in a 4 GiB region of its own (Placed.h), so nothing depends on where
 * the heap lies.  Every widget must be found from the ids editres sends,
 * wherever it lies, and no other list may name it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <X11/StringDefs.h>

#include "Editres.h"
#include "EditresClient.h"
#include "InProcess.h"
#include "Placed.h"
#include "RequestBytes.h"

namespace {

/* GetGeometry of one widget through the answer: what the answer gives after
 * the widget's list (0 and the geometry, or 1 and a message), or nothing
 * when it is not a formatted answer about that one list. */
std::optional<std::vector<unsigned char>> AskGeometry(editres::Client &client, Window shell,
                                                      const editres::WidgetPath &path)
{
    Body body;
    body.U16(1).Path(path);
    const auto answer = client.Send(shell, Request(1, 3, body), {1});
    if (!answer || answer->type != 0 || answer->body.size() < body.Bytes().size() ||
        !std::equal(body.Bytes().begin(), body.Bytes().end(), answer->body.begin()))
        return std::nullopt;
    return std::vector<unsigned char>(answer->body.begin() + static_cast<long>(body.Bytes().size()),
                                      answer->body.end());
}

/* ---- Widgets where the test puts them ---- */

/* A composite widget and nothing more. */
CompositeClassRec placedClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&compositeClassRec),
        /* class_name */ "Placed",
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
        /* extension */ nullptr,
    },
};

/* The low halves of the three generations, and the upper halves' steps. */
constexpr unsigned long kShellLow = 0x80001000UL;
constexpr unsigned long kChildLow = 0x80002000UL;
constexpr unsigned long kGrandchildLow = 0x00003000UL;
constexpr unsigned long kRegion = 1UL << 32;

/* shell (top bit set) -> child (next region, top bit set) -> grandchild (the region after, top bit clear). */
class PlacedTree : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const unsigned long base = MapPlaces({kShellLow, kRegion + kChildLow, 2 * kRegion + kGrandchildLow});

        Display *display = OpenAsTallyrod(&app);
        ASSERT_NE(display, nullptr);
        Arg size[2];
        XtSetArg(size[0], XtNwidth, 100);
        XtSetArg(size[1], XtNheight, 100);
        const auto composite = reinterpret_cast<WidgetClass>(&placedClassRec);
        {
            const Placement at(applicationShellWidgetClass, base + kShellLow);
            shell = XtAppCreateShell("tallyrod", "Abacus", applicationShellWidgetClass, display, size, 2);
        }
        {
            const Placement at(composite, base + kRegion + kChildLow);
            child = XtCreateManagedWidget("child", composite, shell, size, 2);
        }
        {
            const Placement at(composite, base + 2 * kRegion + kGrandchildLow);
            grandchild = XtCreateManagedWidget("grandchild", composite, child, size, 2);
        }
        AnswerEditres(shell);
        XtRealizeWidget(shell);
    }

    static unsigned long Address(Widget w) { return reinterpret_cast<unsigned long>(w); }
    static std::uint32_t Id(Widget w) { return static_cast<std::uint32_t>(Address(w)); }

    static XtAppContext app;
    static Widget shell, child, grandchild;
};

XtAppContext PlacedTree::app = nullptr;
Widget PlacedTree::shell = nullptr;
Widget PlacedTree::child = nullptr;
Widget PlacedTree::grandchild = nullptr;

TEST_F(PlacedTree, LiesWhereTheTestPutIt)
{
    EXPECT_EQ(Address(shell) & 0xffffffffUL, kShellLow);
    EXPECT_EQ(Address(child) & 0xffffffffUL, kChildLow);
    EXPECT_EQ(Address(grandchild) & 0xffffffffUL, kGrandchildLow);
    EXPECT_EQ(Address(child) >> 32, (Address(shell) >> 32) + 1);
    EXPECT_EQ(Address(grandchild) >> 32, (Address(shell) >> 32) + 2);
}

/* ---- Through the handler, as editres asks ---- */

class Asked : public PlacedTree {
protected:
    void SetUp() override { AnswerWhileWaiting(client, app); }
    editres::Client client;
};

TEST_F(Asked, EveryWidgetIsFoundWhereverItLies)
{
    const auto tree = client.Tree(XtWindow(shell));
    ASSERT_TRUE(tree) << client.Error();
    ASSERT_EQ(tree->size(), 3u);
    EXPECT_EQ(tree->at(2).path, (editres::WidgetPath{Id(shell), Id(child), Id(grandchild)}));
    for (const editres::TreeEntry &entry : *tree) {
        SCOPED_TRACE(entry.name);
        const auto resources = client.GetResources(XtWindow(shell), entry.path);
        ASSERT_TRUE(resources) << client.Error();
        EXPECT_EQ(resources->error, "");
        EXPECT_EQ(client.GetValue(XtWindow(shell), entry.path, "width"), "100") << client.Error();
    }
}

/* A list that names a widget gets its geometry; any other, the message. */
TEST_F(Asked, AListNamesTheWidgetOfEachIdUnderTheOneBefore)
{
    const std::uint32_t shellId = Id(shell), childId = Id(child), grandchildId = Id(grandchild);
    const struct {
        const char *name;
        editres::WidgetPath path;
        bool found;
    } cases[] = {
        {"the grandchild", {shellId, childId, grandchildId}, true},
        {"the child", {shellId, childId}, true},
        {"the shell alone", {shellId}, true},
        {"an id no child has", {shellId, 0x1234}, false},
        {"the grandchild as the shell's child", {shellId, grandchildId}, false},
        {"the child as its own child", {shellId, childId, childId}, false},
        {"a child under a shell of another id", {0x80001001, childId}, false},
        {"the child's id with its top bit clear", {shellId, childId & 0x7fffffffu}, false},
        {"the child beyond the grandchild", {shellId, childId, grandchildId, childId}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto geometry = AskGeometry(client, XtWindow(shell), c.path);
        ASSERT_TRUE(geometry) << client.Error();
        const std::vector<unsigned char> &rest = *geometry;
        if (c.found) {
            /* Shown, 100 x 100. */
            ASSERT_EQ(rest.size(), 12u);
            EXPECT_EQ(rest[0], 0);
            EXPECT_EQ(rest[1], 1);
            EXPECT_EQ(std::vector<unsigned char>(rest.begin() + 6, rest.begin() + 10),
                      (std::vector<unsigned char>{0, 100, 0, 100}));
        } else {
            ASSERT_FALSE(rest.empty());
            EXPECT_EQ(rest[0], 1);
            editres::Answer message{0, {rest.begin() + 1, rest.end()}};
            EXPECT_EQ(message.Text(), "This widget no longer exists in the client.");
        }
    }
}

/* ---- An X error caused by an answer ---- */

std::vector<std::string> warnings;

void Warned(String name, String, String, String, String *, Cardinal *) { warnings.emplace_back(name); }

/* A window destroyed behind the toolkit's back: asking the server about it
 * is refused, and the program writes a warning, answers the failure for
 * that widget and goes on. */
TEST(AnswerOfAWindowGoneBehindTheToolkit, IsAFailureWithAWarningAndTheProgramGoesOn)
{
    XtAppContext app = nullptr;
    Display *display = OpenAsTallyrod(&app);
    ASSERT_NE(display, nullptr);
    const XtErrorMsgHandler previous = XtAppSetWarningMsgHandler(app, Warned);
    warnings.clear();
    Arg size[2];
    XtSetArg(size[0], XtNwidth, 100);
    XtSetArg(size[1], XtNheight, 100);
    const auto composite = reinterpret_cast<WidgetClass>(&placedClassRec);
    Widget shell = XtAppCreateShell("tallyrod", "Abacus", applicationShellWidgetClass, display, size, 2);
    Widget box = XtCreateManagedWidget("box", composite, shell, size, 2);
    /* Realized with its parent, not mapped: only the server knows whether it shows. */
    Widget hidden = XtCreateWidget("hidden", composite, box, size, 2);
    AnswerEditres(shell);
    XtRealizeWidget(shell);
    XSync(display, False); /* the windows are there before another client destroys one */
    {
        editres::Client client;
        AnswerWhileWaiting(client, app);
        XDestroyWindow(client.display(), XtWindow(hidden));
        XSync(client.display(), False);
        const auto Id = [](Widget w) {
            return static_cast<std::uint32_t>(reinterpret_cast<unsigned long>(w));
        };
        const auto geometry = AskGeometry(client, XtWindow(shell), {Id(shell), Id(box), Id(hidden)});
        ASSERT_TRUE(geometry) << client.Error();
        /* 1 and the message. */
        ASSERT_FALSE(geometry->empty());
        EXPECT_EQ(geometry->at(0), 1);
        editres::Answer message{1, {geometry->begin() + 1, geometry->end()}};
        EXPECT_EQ(message.Text(), "XGetWindowAttributes failed.");
        EXPECT_EQ(warnings, std::vector<std::string>{"editresXError"});
        /* And the program still answers. */
        EXPECT_TRUE(client.Tree(XtWindow(shell))) << client.Error();
    }
    /* The windows go; the connection stays, as the placed tree's does (the
     * toolkit would lose what it keeps of the selections the shell took). */
    XtDestroyWidget(shell);
    XSync(display, False);
    XtAppSetWarningMsgHandler(app, previous);
}

} // namespace
