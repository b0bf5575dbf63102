/*
 * Integers through editres.  A number that does not fit an int, set through
 * editres: the program answers that it could not convert it and keeps the
 * value it has, where the toolkit's own conversion would have set the number
 * wrapped round to 32 bits.  A value read: the toolkit has no converter from
 * an integer, a pixel or a callback list to a string, so libXmu writes such
 * a value in hexadecimal, as wide as the resource, and the toolkit warns at
 * every value read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Binaries.h"
#include "EditresClient.h"
#include "Program.h"

#include <X11/Xutil.h>

namespace {

/* libXmu writes an int's value in hexadecimal; nothing when it is not an int. */
std::optional<long> Number(const std::optional<std::string> &value)
{
    char *end = nullptr;
    if (!value || value->empty())
        return std::nullopt;
    const long number = strtol(value->c_str(), &end, 0);
    return *end == '\0' ? std::optional<long>(number) : std::nullopt;
}

/* A program on the test server once it has shown its value, and its abacus
 * as editres names it (nothing when editres found none: client.Error()). */
struct OnEditres {
    Program program;
    Window shell = 0;
    editres::Client client;
    std::optional<editres::TreeEntry> abacus;
    OnEditres(const Binary &binary, const std::vector<std::string> &args) : program(binary.path, binary.name, args)
    {
        shell = program.FindWindow();
        if (shell == 0 || !program.WaitForFirstReport(binary.motif))
            return;
        const auto tree = client.Tree(shell);
        if (!tree)
            return;
        abacus = editres::FindEntry(*tree, "abacus");
    }
};

class EditresIntegers : public testing::TestWithParam<Binary> {};

TEST_P(EditresIntegers, ANumberBeyondAnIntIsRefusedAndTheValueStays)
{
    OnEditres run(GetParam(), {"-bars", "6", "-bead", "red"});
    ASSERT_TRUE(run.abacus) << run.client.Error();
    Program &program = run.program;
    const Window shell = run.shell;
    editres::Client &client = run.client;
    const auto &abacus = run.abacus;

    /* 2^32 + 5, 2^32 + 3 and 2^33 - 8, which wrap round to values the checks would pass. */
    for (const char *text : {"4294967301", "4294967299", "8589934584", "-4294967295"}) {
        const auto messages = client.SetValue(shell, abacus->path, "bars", text);
        ASSERT_TRUE(messages) << client.Error();
        /* libXmu answers the toolkit's conversion warning with a message of its own. */
        EXPECT_NE(std::find(messages->begin(), messages->end(), "Could not convert the `bars' resource."),
                  messages->end())
            << text << ": " << testing::PrintToString(*messages);
        EXPECT_EQ(Number(client.GetValue(shell, abacus->path, "bars")), 6) << text;
    }
    /* A number that fits is still set, and shows. */
    EXPECT_EQ(client.SetValue(shell, abacus->path, "bars", " +4 "), std::vector<std::string>{});
    EXPECT_EQ(Number(client.GetValue(shell, abacus->path, "bars")), 4);
    const AbacusShape four{4};
    const unsigned long red = NamedPixel(program.display(), "red");
    EXPECT_TRUE(WaitUntil(
        [&] { return BeadPixel(program.display(), abacus->window, DECK_BOTTOM, 3, 3, four) == red; }));
    EXPECT_FALSE(program.Wait(0).has_value()) << program.Stderr();
}

int Count(const std::string &text, const std::string &part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        count++;
    return count;
}

TEST_P(EditresIntegers, ShowInHexadecimalWithAWarningAtEveryRead)
{
    OnEditres run(GetParam(), {"-bead", "#0000ff"});
    ASSERT_TRUE(run.abacus) << run.client.Error();
    Program &program = run.program;
    const Window shell = run.shell;
    editres::Client &client = run.client;
    const auto &abacus = run.abacus;

    const std::string intWarning = "No type converter registered for 'Int' to 'String' conversion.";
    const std::string pixelWarning = "No type converter registered for 'Pixel' to 'String' conversion.";
    for (int read = 1; read <= 2; read++) {
        SCOPED_TRACE(read);
        EXPECT_EQ(client.GetValue(shell, abacus->path, "bars"), "0x0000000c");
        EXPECT_EQ(client.GetValue(shell, abacus->path, "delay"), "0x00000064");
        /* A pixel is an unsigned long; blue is 0x0000ff on a TrueColor screen of 24 bits. */
        EXPECT_EQ(client.GetValue(shell, abacus->path, "beadColor"),
                  sizeof(Pixel) == 8 ? "0x00000000000000ff" : "0x000000ff");
        ASSERT_TRUE(WaitUntil([&] { return Count(program.Stderr(), pixelWarning) == read; })) << program.Stderr();
        EXPECT_EQ(Count(program.Stderr(), intWarning), 2 * read) << program.Stderr();
    }
}

/* The top-level windows whose WM_CLASS names the program. */
int WindowsNamed(Display *display, const std::string &name)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    int named = 0;
    XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; i++) {
        XClassHint hint{};
        if (XGetClassHint(display, children[i], &hint)) {
            named += hint.res_name != nullptr && name == hint.res_name;
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
    }
    if (children != nullptr)
        XFree(children);
    return named;
}

/* Motif's colour object is a second window of the program's class, which
 * editres cannot talk to; without useColorObj there is none. */
TEST(MotifColourObject, IsASecondWindowOfTheClassUnlessUseColorObjIsFalse)
{
    const Binary binary = Binaries().back();
    if (!binary.motif)
        GTEST_SKIP() << "tallyrodm is not built";
    for (const bool useColorObj : {true, false}) {
        SCOPED_TRACE(useColorObj);
        const std::vector<std::string> args = {"-name", "colourobject", "-xrm",
                                               useColorObj ? "*useColorObj: True" : "*useColorObj: False"};
        Program program(binary.path, binary.name, args);
        ASSERT_TRUE(WaitUntil([&] { return ViewableWindowNamed(program.display(), "colourobject") != 0; }));
        EXPECT_EQ(WindowsNamed(program.display(), "colourobject"), useColorObj ? 2 : 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, EditresIntegers, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
