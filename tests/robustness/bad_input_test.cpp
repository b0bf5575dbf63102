/*
 * Bad input through the real programs: values that do not convert or lie
 * out of range, given as options, through -xrm and in a resource file; and
 * command lines that leave words over.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "PrivateServer.h"
#include "Program.h"
#include "Binaries.h"
#include "Limits.h"

namespace {

/* A resource with a bad value, and the option that reaches it (if any). */
struct Setting {
    const char *resource; /* of the abacus, or a specifier of its own ("*Background") */
    const char *option;   /* null: no option for it */
    const char *value;
};

struct BadValues {
    const char *name;
    std::vector<Setting> settings;
    /* Texts that standard error shows, in this order. */
    std::vector<std::string> warnings;
};

std::string IntWarning(const char *value)
{
    return std::string("Cannot convert string \"") + value + "\" to type Int";
}

const BadValues kBadValues[] = {
    {"nonNumeric",
     {{"bars", "-bars", "x1"},
      {"spaces", "-spaces", "12y"},
      {"topNumber", "-tnumber", "two"},
      {"bottomNumber", "-bnumber", "0x5"},
      {"topFactor", "-tfactor", "5.5"},
      {"bottomFactor", "-bfactor", "--1"},
      {"delay", "-delay", "soon"},
      {"base", nullptr, "ten"},
      {"foreground", "-fg", "nosuchcolour"},
      {"beadColor", "-bead", "#12345"},
      {"beadBorder", "-bd", "rgb:zz/00/00"},
      {"topOrient", nullptr, "maybe"}},
     /* The toolkit converts the resources in the order of the widget's list. */
     {IntWarning("x1"), IntWarning("ten"), IntWarning("12y"), "Color name \"nosuchcolour\" is not defined",
      "Color name \"#12345\" is not defined", "Color name \"rgb:zz/00/00\" is not defined", IntWarning("two"),
      IntWarning("0x5"), IntWarning("5.5"), IntWarning("--1"),
      "Cannot convert string \"maybe\" to type Boolean", IntWarning("soon")}},
    {"nonNumericSynonyms",
     {{"*Background", "-background", "nosuchpaper"},
      {"*abacus.Foreground", "-foreground", "nosuchink"},
      {"beadBorder", "-border", "#1234567"},
      {"bottomOrient", nullptr, "2"}},
     /* The shell's background first: it is made before the abacus. */
     {"Color name \"nosuchpaper\" is not defined", "Color name \"nosuchink\" is not defined",
      "Color name \"#1234567\" is not defined", "Cannot convert string \"2\" to type Boolean"}},
    {"tooSmall",
     {{"bars", "-bars", "0"},
      {"spaces", "-spaces", "-3"},
      {"topNumber", "-tnumber", "0"},
      {"bottomNumber", "-bnumber", "-2147483648"},
      {"topFactor", "-tfactor", "0"},
      {"bottomFactor", "-bfactor", "-1"},
      {"delay", "-delay", "-2147483647"},
      {"base", nullptr, "-10"}},
     {"Base in this version must be 10", "Number of Bars out of bounds, use 1..MAXINT",
      "Number of Top Beads out of bounds, use 1..10", "Number of Bottom Beads out of bounds, use 1..10",
      "Number of Spaces out of bounds, use 1..MAXINT", "Factor of Top Beads out of bounds, use 1..10",
      "Factor of Bottom Beads out of bounds, use 1..10", "Delay out of bounds, use 0..MAXINT"}},
    {"tooLarge",
     {{"bars", "-bars", "2147483645"},
      {"spaces", "-spaces", "1073741814"},
      {"topNumber", "-tnumber", "11"},
      {"bottomNumber", "-bnumber", "2147483647"},
      {"topFactor", "-tfactor", "11"},
      {"bottomFactor", "-bfactor", "100"},
      {"delay", "-delay", "-2147483648"},
      {"base", nullptr, "16"}},
     {"Base in this version must be 10", limits::kHere.barsTooLarge, "Number of Top Beads out of bounds, use 1..10",
      "Number of Bottom Beads out of bounds, use 1..10", limits::kHere.spacesTooLarge,
      "Factor of Top Beads out of bounds, use 1..10", "Factor of Bottom Beads out of bounds, use 1..10",
      "Delay out of bounds, use 0..MAXINT"}},
    /* Numbers an int cannot hold; wrapped round to 32 bits most would be
     * values that pass the checks (4294967301 is 5, 4294967306 is 10). */
    {"beyondInt",
     {{"bars", "-bars", "4294967301"},
      {"spaces", "-spaces", "99999999999999999999"},
      {"topNumber", "-tnumber", "-4294967294"},
      {"bottomNumber", "-bnumber", "2147483648"},
      {"topFactor", "-tfactor", "-2147483649"},
      {"bottomFactor", "-bfactor", "+4294967297"},
      {"delay", "-delay", "4294967396"},
      {"base", nullptr, "4294967306"}},
     /* Refused by the conversion, in the order of the widget's list; the defaults need no repair. */
     {IntWarning("4294967301"), IntWarning("4294967306"), IntWarning("99999999999999999999"),
      IntWarning("-4294967294"), IntWarning("2147483648"), IntWarning("-2147483649"),
      IntWarning("+4294967297"), IntWarning("4294967396")}},
};

enum class Channel { option, xrm, file };

struct BadCase {
    Binary binary;
    const BadValues *values;
    Channel channel;
};

std::string Line(const Setting &s)
{
    const std::string specifier = s.resource[0] == '*' ? s.resource : std::string("*abacus.") + s.resource;
    return specifier + ": " + s.value;
}

class WrongValue : public testing::TestWithParam<BadCase> {};

TEST_P(WrongValue, IsWarnedAndTheDefaultAbacusShows)
{
    const BadCase &c = GetParam();
    PrivateServer server;
    std::vector<std::string> args;
    std::string file;
    for (const Setting &s : c.values->settings) {
        if (c.channel == Channel::option && s.option != nullptr) {
            args.push_back(s.option);
            args.push_back(s.value);
        } else if (c.channel == Channel::xrm || (c.channel == Channel::option && s.option == nullptr)) {
            args.push_back("-xrm");
            args.push_back(Line(s));
        } else if (c.channel == Channel::file) {
            file += Line(s) + "\n";
        }
    }
    char path[] = "/tmp/tallyrod-resources-XXXXXX";
    if (c.channel == Channel::file) {
        const int fd = mkstemp(path);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, file.data(), file.size()), static_cast<ssize_t>(file.size()));
        close(fd);
        setenv("XENVIRONMENT", path, 1);
    }
    Program program(c.binary.path, c.binary.name, args);
    if (c.channel == Channel::file) {
        unsetenv("XENVIRONMENT");
    }
    const Window abacus = program.FindAbacus(c.binary.motif);
    if (c.channel == Channel::file)
        unlink(path);
    ASSERT_NE(abacus, 0u) << program.Stderr();
    Display *display = program.display();
    EXPECT_TRUE(program.WaitForFirstReport(c.binary.motif));
    if (!c.binary.motif) {
        EXPECT_EQ(program.Title(), "tallyrod =0");
    }

    /* Every repaired value is the default: 12 rails in black on white, the first upper bead in slot 3. */
    const unsigned long black = NamedPixel(display, "black"), white = NamedPixel(display, "white");
    EXPECT_TRUE(WaitUntil([&] { return PixelOf(display, abacus, 4, 3) == black; })) << "frame corner";
    EXPECT_EQ(PixelOf(display, abacus, 24, 20), black) << "leftmost rail";
    EXPECT_EQ(PixelOf(display, abacus, 24 + 32 * 11, 20), black) << "rightmost rail";
    EXPECT_EQ(BeadPixel(display, abacus, DECK_TOP, 0, 3), black) << "upper bead, rail 0, slot 3";
    EXPECT_EQ(PixelOf(display, abacus, 376, 20), black) << "rail 0 in the gap";
    EXPECT_EQ(PixelOf(display, abacus, 372, 20), white) << "beside rail 0 in the gap";
    EXPECT_EQ(PixelOf(display, abacus, 400 - 4, 100), white) << "right of the frame";

    const std::string err = program.Stderr();
    size_t at = 0;
    for (const std::string &warning : c.values->warnings) {
        const size_t found = err.find(warning, at);
        EXPECT_NE(found, std::string::npos) << "missing or out of order: " << warning << "\n" << err;
        if (found != std::string::npos)
            at = found + warning.size();
    }
    EXPECT_EQ(err.find("X Error"), std::string::npos) << err;
    user::TypeQuit(display, abacus);
    EXPECT_EQ(program.Wait(), 0);
}

/* Every table through the command line; -xrm and a resource file reach the
 * same resource manager, so one table each shows that they arrive. */
std::vector<BadCase> BadCases()
{
    std::vector<BadCase> all;
    for (const Binary &b : Binaries()) {
        for (const BadValues &v : kBadValues)
            all.push_back({b, &v, Channel::option});
        all.push_back({b, &kBadValues[0], Channel::xrm});
        all.push_back({b, &kBadValues[3], Channel::file});
        all.push_back({b, &kBadValues[4], Channel::file});
    }
    return all;
}

std::string BadCaseName(const testing::TestParamInfo<BadCase> &info)
{
    const char *channels[] = {"option", "xrm", "file"};
    return info.param.binary.name + "_" + info.param.values->name + "_" +
           channels[static_cast<int>(info.param.channel)];
}

INSTANTIATE_TEST_SUITE_P(Values, WrongValue, testing::ValuesIn(BadCases()), BadCaseName);

/* ---- Int resources of the shell ---- */

class ShellInteger : public testing::TestWithParam<Binary> {};

/* The smallest width the shell asks of the window manager; 0 when it asks none. */
int SmallestWidth(Program &program)
{
    XSizeHints hints{};
    long supplied = 0;
    if (!XGetWMNormalHints(program.display(), program.Shell(), &hints, &supplied) ||
        !(hints.flags & PMinSize))
        return 0;
    return hints.min_width;
}

/* The shell is made before the abacus: its ints are converted the same way. */
TEST_P(ShellInteger, BeyondAnIntIsRefusedAndTheShellAsksWhatItAsksWithout)
{
    PrivateServer server;
    int plain = 0;
    {
        Program program(GetParam().path, GetParam().name, {});
        ASSERT_TRUE(program.WaitForFirstReport(GetParam().motif));
        plain = SmallestWidth(program);
    }
    /* 2^32 + 500: wrapped round, a smallest width of 500 pixels. */
    Program program(GetParam().path, GetParam().name, {"-xrm", "*minWidth: 4294967796"});
    ASSERT_TRUE(program.WaitForFirstReport(GetParam().motif)) << program.Stderr();
    EXPECT_EQ(SmallestWidth(program), plain);
    EXPECT_NE(program.Stderr().find(IntWarning("4294967796")), std::string::npos) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, ShellInteger, testing::ValuesIn(Binaries()), BinaryName);

/* ---- Command lines with words left over ---- */

struct LeftoverCase {
    const char *name;
    std::vector<std::string> args;
};

class Leftover : public testing::TestWithParam<std::tuple<Binary, LeftoverCase>> {};

TEST_P(Leftover, GivesTheUsageAndStatus1)
{
    const auto &[binary, c] = GetParam();
    PrivateServer server;
    Program program(binary.path, binary.name, c.args);
    EXPECT_EQ(program.Wait(), 1);
    EXPECT_EQ(program.Stderr(), UsageText(binary.name));
}

std::vector<LeftoverCase> LeftoverCases()
{
    std::vector<LeftoverCase> all = {
        {"operand", {"abacus.txt"}},
        {"unknownOption", {"-bars", "5", "-nosuchoption"}},
        {"base", {"-base", "8"}},
        {"doubleDash", {"--", "-bars", "5"}},
        {"xrmWithoutValue", {"-bars", "5", "-xrm"}},
        {"onlyAnOptionWithoutValue", {"-bars"}},
        {"empty", {""}},
    };
    /* Every option that takes a value, last on the line with none. */
    static const char *const separated[] = {"fg",      "bg",      "foreground", "background", "bead",
                                            "border",  "bd",      "bars",       "spaces",     "tnumber",
                                            "bnumber", "tfactor", "bfactor",    "delay"};
    for (const char *option : separated)
        all.push_back({option, {"-bars", "3", std::string("-") + option}});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Lines, Leftover,
                         testing::Combine(testing::ValuesIn(Binaries()), testing::ValuesIn(LeftoverCases())),
                         [](const auto &info) {
                             return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

/* ---- A very long program name ---- */

class LongName : public testing::TestWithParam<Binary> {};

TEST_P(LongName, RunsAndShowsItInTheTitle)
{
    PrivateServer server;
    const std::string name = std::string(5000 - GetParam().name.size(), 'n') + GetParam().name;
    ASSERT_EQ(name.size(), 5000u);
    Program program(GetParam().path, name, {"-delay", "0"});
    const Window abacus = program.FindAbacus(GetParam().motif);
    ASSERT_NE(abacus, 0u) << program.Stderr();
    if (!GetParam().motif) {
        EXPECT_TRUE(program.WaitForTitle(name + " =0"));
        user::ClickBead(program.display(), abacus, DECK_BOTTOM, 0, 3);
        EXPECT_TRUE(program.WaitForTitle(name + " =1")) << program.Title().substr(4980);
    }
    user::TypeQuit(program.display(), abacus);
    EXPECT_EQ(program.Wait(), 0) << program.Stderr();
}

TEST_P(LongName, UsageKeepsItsShortName)
{
    PrivateServer server;
    Program program(GetParam().path, std::string(5000, 'n'), {"stray"});
    EXPECT_EQ(program.Wait(), 1);
    EXPECT_EQ(program.Stderr(), UsageText(GetParam().name));
}

INSTANTIATE_TEST_SUITE_P(Programs, LongName, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
