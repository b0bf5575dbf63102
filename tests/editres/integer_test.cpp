/*
 * A number that does not fit an int, set through editres: the program
 * answers that it could not convert it and keeps the value it has,
 * where the toolkit's own conversion would have set the number wrapped
 * round to 32 bits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "Binaries.h"
#include "EditresClient.h"
#include "Program.h"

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

class EditresIntegers : public testing::TestWithParam<Binary> {};

TEST_P(EditresIntegers, ANumberBeyondAnIntIsRefusedAndTheValueStays)
{
    const Binary &binary = GetParam();
    Program program(binary.path, binary.name, {"-bars", "6", "-bead", "red"});
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0u);
    ASSERT_TRUE(program.WaitForFirstReport(binary.motif));
    editres::Client client;
    const auto tree = client.Tree(shell);
    ASSERT_TRUE(tree) << client.Error();
    const auto abacus = std::find_if(tree->begin(), tree->end(),
                                     [](const editres::TreeEntry &e) { return e.name == "abacus"; });
    ASSERT_NE(abacus, tree->end());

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

INSTANTIATE_TEST_SUITE_P(Programs, EditresIntegers, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
