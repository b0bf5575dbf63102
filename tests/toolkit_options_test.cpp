/*
 * The toolkit's own options and their sources, as a user gives them to both
 * programs: the display by -display (or a unique prefix of it) or by
 * DISPLAY, the application name by -name, RESOURCE_NAME or the program's
 * file name, resources by -xrm, and the toolkit's message when no display
 * can be opened.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include "Binaries.h"
#include "Program.h"

namespace {

class ToolkitOptions : public testing::TestWithParam<Binary> {
protected:
    const Binary &binary = GetParam();
    /* The test server's name, as a user would give it. */
    const std::string display = DisplayString(Tester());

    static Display *Tester()
    {
        static Display *tester = XOpenDisplay(nullptr);
        return tester;
    }
};

/* The shell's WM_CLASS, "name/class". */
std::string ClassOf(Display *display, Window shell)
{
    XClassHint hint{};
    if (!XGetClassHint(display, shell, &hint))
        return "";
    const std::string both = std::string(hint.res_name) + "/" + hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return both;
}

/* The shell's WM_COMMAND, the command line the toolkit saved. */
std::vector<std::string> CommandOf(Display *display, Window shell)
{
    char **words = nullptr;
    int count = 0;
    std::vector<std::string> command;
    if (XGetCommand(display, shell, &words, &count)) {
        command.assign(words, words + count);
        XFreeStringList(words);
    }
    return command;
}

} // namespace

TEST_P(ToolkitOptions, DisplayComesFromTheOptionOrFromDisplay)
{
    const struct {
        const char *what;
        std::vector<std::string> args, environment;
    } cases[] = {
        {"-display", {"-display", display}, {"DISPLAY"}},
        {"a unique prefix of -display", {"-disp", display}, {"DISPLAY"}},
        {"DISPLAY", {}, {"DISPLAY=" + display}},
        {"-display over DISPLAY", {"-display", display}, {"DISPLAY=:9999"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = {"-name", "toolkitdisplay", "-delay", "0"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Program program(binary.path, binary.name, args, {}, c.environment, "toolkitdisplay");
        ASSERT_NE(program.FindWindow(), 0U) << program.Stderr();
        EXPECT_TRUE(program.WaitForFirstReport(binary.motif));
        /* The shell keeps the command line as it was given. */
        std::vector<std::string> command = {binary.name};
        command.insert(command.end(), args.begin(), args.end());
        EXPECT_EQ(CommandOf(program.display(), program.Shell()), command);
        EXPECT_EQ(ClassOf(program.display(), program.Shell()), "toolkitdisplay/Abacus");
    }
}

TEST_P(ToolkitOptions, NameChoosesTheResourcesAndTheClassStaysAbacus)
{
    /* By the name the abacus' background is red, over the class's green; by
     * the class its beads are blue; by the program's usual name it would
     * have 3 rails, and keeps 12. */
    const std::vector<std::string> resources = {"-xrm", "Abacus*abacus.background: green",
                                                "-xrm", "Abacus*abacus.beadColor: blue",
                                                "-xrm", binary.name + "*abacus.bars: 3"};
    const struct {
        const char *what;
        std::string argv0;
        std::vector<std::string> args, environment;
        std::string name;
    } cases[] = {
        {"-name", binary.name, {"-name", "toolkitname"}, {"RESOURCE_NAME"}, "toolkitname"},
        {"a unique prefix of -name", binary.name, {"-nam", "toolkitprefix"}, {"RESOURCE_NAME"}, "toolkitprefix"},
        {"-name over RESOURCE_NAME", binary.name, {"-name", "toolkitover"}, {"RESOURCE_NAME=other"},
         "toolkitover"},
        {"RESOURCE_NAME", binary.name, {}, {"RESOURCE_NAME=toolkitenv"}, "toolkitenv"},
        {"the file name of argv[0]", "some/directory/toolkitfile", {}, {"RESOURCE_NAME"}, "toolkitfile"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), resources.begin(), resources.end());
        args.insert(args.end(), {"-xrm", c.name + "*abacus.background: red"});
        Program program(binary.path, c.argv0, args, {}, c.environment, c.name);
        ASSERT_NE(program.FindWindow(), 0U) << program.Stderr();
        ASSERT_TRUE(program.WaitForFirstReport(binary.motif));
        Display *d = program.display();
        EXPECT_EQ(ClassOf(d, program.Shell()), c.name + "/Abacus");
        const Window abacus = AbacusWindow(d, program.Shell(), binary.motif);
        EXPECT_TRUE(WaitUntil([&] { return PixelOf(d, abacus, 1, 1) == NamedPixel(d, "red"); }));
        EXPECT_TRUE(WaitUntil([&] { return BeadPixel(d, abacus, DECK_BOTTOM, 11, 7) == NamedPixel(d, "blue"); }))
            << "no bead of 12 rails in the beads' colour";
    }
}

TEST_P(ToolkitOptions, DisplayThatCannotBeOpenedEndsWithTheToolkitsMessage)
{
    const struct {
        const char *what;
        std::vector<std::string> args, environment;
        const char *message;
    } cases[] = {
        {"-display", {"-display", ":9999"}, {}, "Error: Can't open display: :9999\n"},
        {"a unique prefix of -display", {"-dis", ":9998.0"}, {}, "Error: Can't open display: :9998.0\n"},
        {"DISPLAY", {}, {"DISPLAY=:9997"}, "Error: Can't open display: :9997\n"},
        {"none at all", {}, {"DISPLAY"}, "Error: Can't open display: \n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Program program(binary.path, binary.name, c.args, {}, c.environment);
        EXPECT_EQ(program.Wait(), 1);
        const std::string err = program.Stderr();
        EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.message) << err;
    }
}

TEST_P(ToolkitOptions, AmbiguousOrUnknownOptionsGiveTheUsage)
{
    /* "-d" begins -display and -delay; "-n" -name and -notorient. */
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"-d", "0"}, {"-n", "x"}, {"-displayx", ":0"}, {"-xrm"}}) {
        SCOPED_TRACE(args.front());
        Program program(binary.path, binary.name, args);
        EXPECT_EQ(program.Wait(), 1);
        EXPECT_EQ(program.Stderr(), UsageText(binary.name));
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ToolkitOptions, testing::ValuesIn(Binaries()), BinaryName);
