/*
 * What editres shows of the abacus' values and what the program writes
 * meanwhile: the toolkit has no converter from an integer, a pixel or a
 * callback list to a string, so libXmu writes such a value in hexadecimal,
 * as wide as the resource, and the toolkit warns at every value read.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Binaries.h"
#include "EditresClient.h"
#include "Program.h"

#include <X11/Xutil.h>

namespace {

int Count(const std::string &text, const std::string &part)
{
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        count++;
    return count;
}

class EditresValues : public testing::TestWithParam<Binary> {};

TEST_P(EditresValues, ShowInHexadecimalWithAWarningAtEveryRead)
{
    Program program(GetParam().path, GetParam().name, {"-bead", "#0000ff"});
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0U);
    ASSERT_TRUE(program.WaitForFirstReport(GetParam().motif));
    editres::Client client;
    const auto tree = client.Tree(shell);
    ASSERT_TRUE(tree) << client.Error();
    const auto abacus = std::find_if(tree->begin(), tree->end(),
                                     [](const editres::TreeEntry &e) { return e.name == "abacus"; });
    ASSERT_NE(abacus, tree->end());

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

INSTANTIATE_TEST_SUITE_P(Programs, EditresValues, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
