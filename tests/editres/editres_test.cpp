/*
 * editres against the real programs, through the protocol itself: the tree,
 * the abacus' resource box, a value read, and new values of bars and
 * beadColor that the window then shows.  Whether the program can find a
 * widget from the ids editres sends depends on where the heap lies, which
 * changes from start to start, so every program is started many times and
 * the test says how many of the starts had a shell whose 32-bit id has its
 * top bit set (about half with the C library's heap; none under the
 * sanitizers, whose allocator puts the shell and the abacus in different
 * 4 GiB regions instead).
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Binaries.h"
#include "EditresClient.h"
#include "LeakCheck.h"
#include "Program.h"
#include "Screen.h"

namespace {

constexpr int kStarts = 40;
constexpr std::uint32_t kTopBit = 0x80000000u;

/* The most beads of one colour side by side in a row of the window: with
 * beads in a colour of their own, the number of rails shown. */
int RailsShown(Display *display, Window window, unsigned long bead)
{
    const Snapshot shown(display, window);
    if (!shown.ok())
        return -1;
    int most = 0;
    for (int y = 0; y < shown.height(); y++) {
        int runs = 0;
        bool inBead = false;
        for (int x = 0; x < shown.width(); x++) {
            const bool isBead = shown.At(x, y) == bead;
            runs += isBead && !inBead;
            inBead = isBead;
        }
        most = std::max(most, runs);
    }
    return most;
}

bool WaitForRails(Display *display, Window window, unsigned long bead, int rails, int *shown)
{
    return WaitUntil([&] { return (*shown = RailsShown(display, window, bead)) == rails; });
}

bool HasResource(const editres::Resources &resources, const std::string &name, const std::string &type)
{
    return std::any_of(resources.list.begin(), resources.list.end(), [&](const editres::Resource &r) {
        return r.name == name && r.type == type && !r.constraint;
    });
}

/* libXmu writes an int resource's value in hexadecimal: "0x00000006". */
bool IsNumber(const std::optional<std::string> &value, long number)
{
    char *end = nullptr;
    return value && !value->empty() && strtol(value->c_str(), &end, 0) == number && *end == '\0';
}

/* One start of the program, asked as editres asks: what went wrong first, or nothing. */
std::string EditresFault(const Binary &binary, bool *topBit)
{
    Program program(binary.path, binary.name, {"-bars", "6"});
    const Window shell = program.FindWindow();
    if (shell == 0)
        return "no window";
    XSync(program.display(), False); /* the program's window is watched before it can end */
    editres::Client client;

    const auto tree = client.Tree(shell);
    if (!tree || tree->empty())
        return "no tree: " + client.Error();
    *topBit = (tree->front().path.at(0) & kTopBit) != 0;
    const auto abacus = editres::FindEntry(*tree, "abacus", "Abacus");
    if (!abacus)
        return "no abacus in the tree";
    const editres::WidgetPath &path = abacus->path;

    const auto resources = client.GetResources(shell, path);
    if (!resources)
        return "no resource list: " + client.Error();
    if (!resources->error.empty())
        return "resource list: " + resources->error;
    if (!HasResource(*resources, "bars", "Int") || !HasResource(*resources, "beadColor", "Pixel"))
        return "no bars or beadColor in the resource list";
    const auto bars = client.GetValue(shell, path, "bars");
    if (!IsNumber(bars, 6))
        return "bars read as " + bars.value_or("nothing: " + client.Error());

    /* A new bead colour shows on every rail; then fewer rails show. */
    Display *display = program.display();
    const unsigned long red = NamedPixel(display, "red");
    const std::vector<std::string> done;
    int shown = 0;
    const auto colourSet = client.SetValue(shell, path, "beadColor", "red");
    if (colourSet != done)
        return "beadColor not set: " + (colourSet ? colourSet->front() : client.Error());
    if (!WaitForRails(display, abacus->window, red, 6, &shown))
        return "red beads on " + std::to_string(shown) + " rails, not 6";
    const auto barsSet = client.SetValue(shell, path, "bars", "4");
    if (barsSet != done)
        return "bars not set: " + (barsSet ? barsSet->front() : client.Error());
    if (!WaitForRails(display, abacus->window, red, 4, &shown))
        return "red beads on " + std::to_string(shown) + " rails, not 4";
    const auto newBars = client.GetValue(shell, path, "bars");
    if (!IsNumber(newBars, 4))
        return "new bars read as " + newBars.value_or("nothing: " + client.Error());
    return "";
}

class Editres : public testing::TestWithParam<Binary> {};

TEST_P(Editres, AnswersTreeResourcesValuesAndNewValuesOnEveryStart)
{
    int starts[2] = {0, 0}; /* by the top bit of the shell's id */
    int answered[2] = {0, 0};
    for (int i = 0; i < kStarts; i++) {
        bool topBit = false;
        const std::string fault = EditresFault(GetParam(), &topBit);
        starts[topBit]++;
        answered[topBit] += fault.empty();
        EXPECT_EQ(fault, "") << "start " << i + 1 << ", the shell's id with its top bit "
                             << (topBit ? "set" : "clear");
    }
    printf("%s: %d starts with the shell's top bit set (%d answered), %d with it clear (%d answered)\n",
           GetParam().name.c_str(), starts[1], answered[1], starts[0], answered[0]);
    RecordProperty("top_bit_set", starts[1]);
    RecordProperty("top_bit_clear", starts[0]);
}

/* Each kind of request many times over: the program keeps nothing of them
 * (the sanitizers' leak check at its exit has nothing to say). */
TEST_P(Editres, ManyRequestsLeaveNothingBehind)
{
    const LeakCheck leaks;
    Program program(GetParam().path, GetParam().name, {"-bars", "6"});
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0u) << program.Stderr();
    const Window abacus = program.FindAbacus(GetParam().motif);
    XSync(program.display(), False);
    editres::Client client;
    const auto tree = client.Tree(shell);
    ASSERT_TRUE(tree) << client.Error();
    const auto entry = editres::FindEntry(*tree, "abacus");
    ASSERT_TRUE(entry);
    for (int i = 0; i < 50; i++) {
        ASSERT_TRUE(client.Tree(shell)) << client.Error();
        ASSERT_TRUE(client.GetResources(shell, entry->path)) << client.Error();
        ASSERT_TRUE(IsNumber(client.GetValue(shell, entry->path, "bars"), 6 + i % 2)) << client.Error();
        ASSERT_EQ(client.SetValue(shell, entry->path, "bars", std::to_string(6 + (i + 1) % 2)), std::vector<std::string>{})
            << client.Error();
    }
    user::TypeQuit(program.display(), abacus);
    EXPECT_EQ(program.Wait(), 0) << program.Stderr();
    EXPECT_FALSE(HasSanitizerReport(program.Stderr())) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, Editres, testing::ValuesIn(Binaries()), BinaryName);

/* tallyrodm's value label given a text through editres shows it until the
 * abacus next reports, which puts the value back; another client's exposure
 * of the abacus is enough. */
TEST(EditresValueLabel, ShowsAnotherTextUntilTheNextReport)
{
    const auto binaries = Binaries();
    const auto motif = std::find_if(binaries.begin(), binaries.end(), [](const Binary &b) { return b.motif; });
    if (motif == binaries.end())
        GTEST_SKIP() << "tallyrodm is not built";
    const LeakCheck leaks;
    Program program(motif->path, motif->name, {});
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0u) << program.Stderr();
    const Window abacus = program.FindAbacus(true);
    XSync(program.display(), False);
    editres::Client client;
    const auto tree = client.Tree(shell);
    ASSERT_TRUE(tree) << client.Error();
    /* The value label is named after its first text. */
    const auto label = editres::FindEntry(*tree, "0", "XmLabel");
    ASSERT_TRUE(label);
    Display *display = program.display();
    std::vector<std::string> value;
    ASSERT_TRUE(WaitUntil([&] { return !(value = Ink(display, label->window)).empty(); })) << "the label shows nothing";

    ASSERT_EQ(client.SetValue(shell, label->path, "labelString", "stranger"), std::vector<std::string>{})
        << client.Error();
    std::vector<std::string> shown;
    EXPECT_TRUE(WaitUntil([&] {
        shown = Ink(display, label->window);
        return !shown.empty() && shown != value;
    })) << "the text set through editres never showed";

    XClearArea(display, abacus, 0, 0, 0, 0, True);
    XFlush(display);
    EXPECT_TRUE(WaitUntil([&] { return Ink(display, label->window) == value; }))
        << "the value did not come back at the report";
    user::TypeQuit(display, abacus);
    EXPECT_EQ(program.Wait(), 0) << program.Stderr();
}

} // namespace
