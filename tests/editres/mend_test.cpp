/*
 * The programs' reading of editres widget lists (common/libfix/EditresIds.cpp)
 * in process, on a widget tree laid out where the test chooses: the shell's
 * id has its top bit set, and each generation lies in a 4 GiB region of its
 * own (Placed.h), so nothing depends on where the heap lies.  Beside the mend, libXmu's own routine is asked the same:
 * the day it reads these ids right, its tests here fail, and the mend can go
 * (doc/couplings.md).
 */
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <X11/IntrinsicP.h>
#include <X11/ShellP.h>
#include <X11/StringDefs.h>
#include <X11/Xmu/EditresP.h>

#include "Editres.h"
#include "EditresClient.h"
#include "EditresMend.h"
#include "InProcess.h"
#include "Placed.h"

namespace {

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

/* ---- The mended routine, fed ids ---- */

/* A request's bytes as libXmu's reader holds them; it may read one byte
 * past the end it was given, which the C library's reply then holds (0). */
class Stream {
public:
    explicit Stream(std::vector<unsigned char> bytes) : bytes_(std::move(bytes))
    {
        size_ = bytes_.size();
        bytes_.push_back(0);
        stream_.top = stream_.current = stream_.real_top = bytes_.data();
        stream_.size = size_;
        stream_.alloc = size_;
    }
    ProtocolStream *get() { return &stream_; }

private:
    std::vector<unsigned char> bytes_;
    unsigned long size_;
    ProtocolStream stream_ = {};
};

std::vector<unsigned char> List(unsigned count, const std::vector<std::uint32_t> &ids)
{
    std::vector<unsigned char> bytes = {static_cast<unsigned char>(count >> 8), static_cast<unsigned char>(count)};
    for (std::uint32_t id : ids)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<unsigned char>(id >> shift));
    return bytes;
}

struct Read {
    bool ok;
    std::vector<unsigned long> ids;
};

using ReadRoutine = Bool (*)(ProtocolStream *, WidgetInfo *);

Read ReadWith(ReadRoutine routine, std::vector<unsigned char> bytes)
{
    Stream stream(std::move(bytes));
    WidgetInfo info = {};
    const bool ok = routine(stream.get(), &info);
    Read read{ok, {}};
    if (info.ids != nullptr)
        read.ids.assign(info.ids, info.ids + std::max<unsigned>(info.num_widgets, 1));
    XtFree(reinterpret_cast<char *>(info.ids));
    return read;
}

TEST_F(PlacedTree, MendGivesEachIdTheAddressOfTheWidgetItNames)
{
    const EditresTree tree(shell);
    const unsigned long upper = Address(shell) & ~0xffffffffUL;
    const struct {
        const char *name;
        std::vector<unsigned char> bytes;
        Read expected;
    } cases[] = {
        {"the grandchild", List(3, {Id(shell), Id(child), Id(grandchild)}),
         {true, {Address(shell), Address(child), Address(grandchild)}}},
        {"the shell alone", List(1, {Id(shell)}), {true, {Address(shell)}}},
        /* Not found: the upper half of the widget before, which names no widget. */
        {"an id no child has", List(2, {Id(shell), 0x1234}), {true, {Address(shell), upper | 0x1234}}},
        {"the grandchild as the shell's child", List(2, {Id(shell), Id(grandchild)}),
         {true, {Address(shell), upper | kGrandchildLow}}},
        {"a child under a shell of another id", List(2, {0x80001001, Id(child)}),
         {true, {upper | 0x80001001, upper | kChildLow}}},
        /* Nothing readable: no widget, and one id, 0, where libXmu reads the first. */
        {"no count", {}, {false, {0}}},
        {"fewer ids than counted", List(3, {Id(shell), Id(child)}), {false, {0}}},
        {"65535 ids counted, one sent", List(65535, {Id(shell)}), {false, {0}}},
        {"a list of none", List(0, {}), {true, {0}}},
    };
    for (const auto &c : cases) {
        const Read read = ReadWith(_XEditResGetWidgetInfo, c.bytes);
        EXPECT_EQ(read.ok, c.expected.ok) << c.name;
        EXPECT_EQ(read.ids, c.expected.ids) << c.name;
    }
}

TEST_F(PlacedTree, MendOutsideAnyRequestNamesNoWidget)
{
    const Read read = ReadWith(_XEditResGetWidgetInfo, List(1, {Id(shell)}));
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.ids, std::vector<unsigned long>{kShellLow});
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

/* ---- libXmu's own reading: the day these fail, the mend can go ---- */

ReadRoutine LibXmuRoutine()
{
    return reinterpret_cast<ReadRoutine>(dlsym(RTLD_NEXT, "_XEditResGetWidgetInfo"));
}

TEST_F(Asked, LibXmuStillReadsAnIdWithItsTopBitSetAsNegative)
{
    ASSERT_NE(LibXmuRoutine(), nullptr);
    ASSERT_NE(LibXmuRoutine(), &_XEditResGetWidgetInfo);
    /* libXmu puts back the shell's upper half once it has sent the tree. */
    ASSERT_TRUE(client.Tree(XtWindow(shell))) << client.Error();
    const Read read = ReadWith(LibXmuRoutine(), List(1, {Id(shell)}));
    ASSERT_TRUE(read.ok);
    EXPECT_NE(read.ids.at(0), Address(shell))
        << "libXmu now reads an id with its top bit set right: the mend's unsigned reading can go "
           "(doc/couplings.md), its search of the tree stays while the next test passes";
}

TEST_F(Asked, LibXmuStillMissesWidgetsInAnother4GiBRegion)
{
    ASSERT_TRUE(client.Tree(XtWindow(shell))) << client.Error();
    const Read read = ReadWith(LibXmuRoutine(), List(3, {Id(shell), Id(child), Id(grandchild)}));
    ASSERT_TRUE(read.ok);
    EXPECT_NE(read.ids, (std::vector<unsigned long>{Address(shell), Address(child), Address(grandchild)}))
        << "libXmu now finds widgets in another 4 GiB region than the shell's: if it also reads ids with "
           "their top bit set right, _XEditResGetWidgetInfo need no longer be defined (doc/couplings.md)";
}

} // namespace
