/*
 * The names a window manager shows, for programs started under names beyond
 * ASCII (through a symbolic link, as a user renames a program) in the
 * locales a user has: WM_NAME and WM_ICON_NAME in the locale's encoding
 * with their types, _NET_WM_NAME and _NET_WM_ICON_NAME in UTF-8.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "Binaries.h"
#include "Program.h"

extern char **environ;

namespace {

/* A text property as the server holds it. */
struct Named {
    std::string type; /* "STRING", "COMPOUND_TEXT", "UTF8_STRING"; empty when there is none */
    std::string bytes;
    std::string text; /* read back through Xlib, in UTF-8 */
};

Named ReadName(Display *display, Window window, const char *property)
{
    Named named;
    XTextProperty value{};
    if (!XGetTextProperty(display, window, &value, XInternAtom(display, property, False)) || value.value == nullptr)
        return named;
    char *type = XGetAtomName(display, value.encoding);
    named.type = type;
    XFree(type);
    named.bytes.assign(reinterpret_cast<char *>(value.value), value.nitems);
    char **list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(display, &value, &list, &count) >= Success && count == 1)
        named.text = list[0];
    if (list != nullptr)
        XFreeStringList(list);
    XFree(value.value);
    return named;
}

/* A program started by a path of the test's choosing (no -name: the name a
 * window manager shows comes from that path), in a locale; its standard
 * error goes to a file, read before it ends. */
class Started {
public:
    Started(const std::string &path, const std::string &locale, const std::vector<std::string> &args)
        : errors_(std::filesystem::temp_directory_path() / ("title-test-" + std::to_string(getpid()) + ".err"))
    {
        std::vector<std::string> words = {path};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> env;
        for (char **e = environ; *e != nullptr; e++)
            if (std::string(*e).rfind("LC_ALL=", 0) != 0)
                env.emplace_back(*e);
        env.push_back("LC_ALL=" + locale);
        std::vector<char *> envp;
        for (std::string &e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&pid_, path.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Started()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove(errors_);
    }
    Started(const Started &) = delete;
    Started &operator=(const Started &) = delete;

    std::string Stderr() const
    {
        std::ifstream in(errors_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::filesystem::path errors_;
    pid_t pid_ = -1;
};

struct NameCase {
    const char *kind;   /* for test names */
    const char *name;   /* in UTF-8 */
    const char *latin1; /* the same in ISO 8859-1, as WM_NAME of type STRING holds it; null: beyond Latin-1 */
    bool ascii;
};

const NameCase kNames[] = {
    {"ascii", "abacus", "abacus", true},
    {"latin1", "z\xc3\xa4hler", "z\xe4hler", false},       /* zähler */
    {"cjk", "\xe7\xae\x97\xe7\x9b\xa4", nullptr, false}, /* 算盤 */
};

/* The locales a user may have: C, UTF-8 ones, one the C library has and
 * Xlib lacks, and one neither has; in each the name, typed in UTF-8,
 * shows as typed. */
const char *const kLocales[] = {"C", "C.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8", "aa_DJ.utf8", "xx_YY.UTF-8"};

struct TitleCase {
    Binary binary;
    NameCase name;
    std::string locale;
};

std::vector<TitleCase> AllCases()
{
    std::vector<TitleCase> cases;
    for (const Binary &binary : Binaries())
        for (const NameCase &name : kNames)
            for (const char *locale : kLocales)
                cases.push_back({binary, name, locale});
    return cases;
}

std::string CaseName(const testing::TestParamInfo<TitleCase> &info)
{
    std::string locale;
    for (char c : info.param.locale)
        locale += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return info.param.binary.name + "_" + info.param.name.kind + "_" + locale;
}

/* Until the shell of an ended program has gone, so that the next case
 * under the same name finds its own. */
void WaitUntilGone(Display *display, Window shell)
{
    WaitUntil([&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display, shell, &attributes) == 0;
    });
}

/* A window that has gone while the test looked at it. */
int IgnoreErrors(Display *, XErrorEvent *) { return 0; }

void PrintTo(const TitleCase &c, std::ostream *out) { *out << c.binary.name << " " << c.name.kind << " " << c.locale; }

class NamesOnScreen : public testing::Test {
protected:
    void SetUp() override
    {
        /* Xlib reads compound text back through the test's own locale. */
        ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr);
        XSetErrorHandler(IgnoreErrors);
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        dir = std::filesystem::temp_directory_path() / ("titles-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        if (display != nullptr)
            XCloseDisplay(display);
        std::filesystem::remove_all(dir);
    }

    /* The shell of the program whose WM_CLASS name is name, once it shows. */
    Window FindShell(const std::string &name)
    {
        Window shell = 0;
        WaitUntil([&] { return (shell = ViewableWindowNamed(display, name)) != 0; });
        return shell;
    }

    Display *display = nullptr;
    std::filesystem::path dir;
};

class TitleInLocale : public NamesOnScreen, public testing::WithParamInterface<TitleCase> {};

TEST_P(TitleInLocale, ShowsTheNameAsTyped)
{
    const TitleCase &c = GetParam();
    const std::filesystem::path link = dir / c.name.name;
    std::filesystem::create_symlink(c.binary.path, link);
    std::optional<Started> program(std::in_place, link.string(), c.locale, std::vector<std::string>{"-delay", "0"});
    const Window shell = FindShell(c.name.name);
    ASSERT_NE(shell, 0U);
    struct Gone {
        Display *display;
        std::optional<Started> &program;
        Window shell;
        ~Gone()
        {
            program.reset();
            WaitUntilGone(display, shell);
        }
    } gone{display, program, shell};

    /* tallyrod's title is the path it was started by and the value; tallyrodm's the name. */
    const std::string utf8Title = c.binary.motif ? std::string(c.name.name) : link.string() + " =0";
    ASSERT_TRUE(WaitUntil([&] { return ReadName(display, shell, "WM_NAME").text == utf8Title; }))
        << "WM_NAME reads " << ReadName(display, shell, "WM_NAME").text;

    /* The UTF-8 copies follow the realize, the icon name's last. */
    if (!c.name.ascii) {
        ASSERT_TRUE(WaitUntil([&] { return !ReadName(display, shell, "_NET_WM_ICON_NAME").type.empty(); }));
    }
    for (const char *property : {"WM_NAME", "WM_ICON_NAME"}) {
        SCOPED_TRACE(property);
        const std::string expected = std::string(property) == "WM_NAME" ? utf8Title : c.name.name;
        const Named named = ReadName(display, shell, property);
        EXPECT_EQ(named.text, expected);
        if (c.name.latin1 != nullptr) {
            EXPECT_EQ(named.type, "STRING");
            const std::string latin1 = c.binary.motif || std::string(property) == "WM_ICON_NAME"
                                           ? std::string(c.name.latin1)
                                           : (dir / c.name.latin1).string() + " =0";
            EXPECT_EQ(named.bytes, latin1);
        } else {
            EXPECT_EQ(named.type, "COMPOUND_TEXT");
        }
        const Named net = ReadName(display, shell, (std::string("_NET_") + property).c_str());
        if (c.name.ascii) {
            EXPECT_EQ(net.type, "") << "no UTF-8 copy of an ASCII name";
        } else {
            EXPECT_EQ(net.type, "UTF8_STRING");
            EXPECT_EQ(net.bytes, expected);
        }
    }

    if (!c.binary.motif) {
        /* The copy follows the title. */
        const Window abacus = FirstChild(display, shell);
        const auto [x, y] = BeadCentre({}, DECK_BOTTOM, 0, 3);
        user::Click(display, abacus, static_cast<int>(x), static_cast<int>(y));
        const std::string moved = link.string() + " =1";
        EXPECT_TRUE(WaitUntil([&] { return ReadName(display, shell, "WM_NAME").text == moved; }));
        if (!c.name.ascii) {
            EXPECT_TRUE(WaitUntil([&] { return ReadName(display, shell, "_NET_WM_NAME").bytes == moved; }));
        }
    }
    EXPECT_EQ(program->Stderr(), "");
}

/* A shell named beyond ASCII whose title becomes ASCII: the UTF-8 copy of
 * its first title, the shell's name, goes with it, that of its icon name stays. */
TEST_F(NamesOnScreen, AnAsciiTitleAfterAnotherTakesItsCopyAway)
{
    const std::string name = "z\xc3\xa4hler";
    const Binary tallyrod = Binaries().front();
    std::optional<Started> program(std::in_place, tallyrod.path, "C.UTF-8",
                                   std::vector<std::string>{"-name", name});
    const Window shell = FindShell(name);
    ASSERT_NE(shell, 0U);
    const std::string title = tallyrod.path + " =0";
    ASSERT_TRUE(WaitUntil([&] { return ReadName(display, shell, "WM_NAME").text == title; }));
    EXPECT_TRUE(WaitUntil([&] { return ReadName(display, shell, "_NET_WM_NAME").type.empty(); }));
    EXPECT_EQ(ReadName(display, shell, "_NET_WM_ICON_NAME").bytes, name);
    EXPECT_EQ(program->Stderr(), "");
}

/* Motif draws the legend and the value label through the locale's font
 * set: in every locale they show as in C, without a warning. */
TEST(MotifPanelInLocale, ShowsAsInCWithoutAWarning)
{
    const std::vector<Binary> binaries = Binaries();
    if (!binaries.back().motif)
        GTEST_SKIP() << "tallyrodm is not built";
    /* The legend and the value label are drawn at exposures of their own,
     * one maybe well after the other on a loaded machine: the picture is
     * taken once both show ink, and again until it shows what is expected
     * (in C, until two in a row are the same). */
    auto panelPixels = [&](const char *locale, std::string &errors, const std::vector<unsigned long> *expected) {
        setenv("LC_ALL", locale, 1);
        Program program(binaries.back().path, "tallyrodm", {});
        unsetenv("LC_ALL");
        std::vector<unsigned long> pixels;
        if (!program.WaitForFirstReport(true))
            return pixels;
        Display *display = program.display();
        const MotifPanes panes = FindMotifPanes(display, program.Shell());
        WaitUntil([&] { return !Ink(display, panes.rowcol).empty() && !Ink(display, panes.valueLabel).empty(); });
        pixels = Snapshot(display, panes.panel2).Pixels();
        WaitUntil([&] {
            std::vector<unsigned long> now = Snapshot(display, panes.panel2).Pixels();
            const bool done = now == (expected != nullptr ? *expected : pixels);
            pixels = std::move(now);
            return done;
        });
        errors = program.Stderr();
        return pixels;
    };
    std::string errors;
    const std::vector<unsigned long> inC = panelPixels("C", errors, nullptr);
    ASSERT_FALSE(inC.empty());
    EXPECT_EQ(errors, "");
    for (const char *locale : {"C.UTF-8", "de_DE.UTF-8", "ja_JP.UTF-8"}) {
        SCOPED_TRACE(locale);
        EXPECT_EQ(panelPixels(locale, errors, &inC), inC);
        EXPECT_EQ(errors, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Names, TitleInLocale, testing::ValuesIn(AllCases()), CaseName);

} // namespace
