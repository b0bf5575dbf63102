/*
 * Neither program takes text, so neither opens an input method: an input
 * method server that has stopped answering (XMODIFIERS names a server that
 * owns its selection on the display and never replies, as a frozen one
 * does) cannot hold up the window, and no Compose table is read (a Compose
 * file that would block whoever opens it, a named pipe with no writer,
 * cannot either), in the C locale and in a UTF-8 one.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "Binaries.h"
#include "Program.h"

namespace {

/*
 * An input method server that never answers, for as long as it lives: its
 * own connection owns the selection "@server=NAME" and is listed in the
 * root window's XIM_SERVERS, and it never reads a request.  The root's list
 * is put back as it was at its end.
 */
class FrozenInputMethod {
public:
    explicit FrozenInputMethod(const char *name)
    {
        display_ = XOpenDisplay(nullptr);
        if (display_ == nullptr)
            return;
        const Window root = DefaultRootWindow(display_);
        servers_ = XInternAtom(display_, "XIM_SERVERS", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display_, root, servers_, 0, 1024, False, XA_ATOM, &type, &format, &count,
                               &after, &data) == Success &&
            type == XA_ATOM && format == 32) {
            had_ = true;
            const auto *atoms = reinterpret_cast<const Atom *>(data);
            before_.assign(atoms, atoms + count);
        }
        if (data != nullptr)
            XFree(data);
        window_ = XCreateSimpleWindow(display_, root, 0, 0, 1, 1, 0, 0, 0);
        /* The targets a client asks a server for first: Xlib asks only when they exist. */
        XInternAtom(display_, "LOCALES", False);
        XInternAtom(display_, "TRANSPORT", False);
        const Atom selection = XInternAtom(display_, (std::string("@server=") + name).c_str(), False);
        XSetSelectionOwner(display_, selection, window_, CurrentTime);
        std::vector<Atom> listed = before_;
        listed.insert(listed.begin(), selection);
        XChangeProperty(display_, root, servers_, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(listed.data()),
                        static_cast<int>(listed.size()));
        XSync(display_, False);
        owned_ = XGetSelectionOwner(display_, selection) == window_;
    }
    ~FrozenInputMethod()
    {
        if (display_ == nullptr)
            return;
        const Window root = DefaultRootWindow(display_);
        if (had_)
            XChangeProperty(display_, root, servers_, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(before_.data()),
                            static_cast<int>(before_.size()));
        else
            XDeleteProperty(display_, root, servers_);
        /* The selection goes with the window and the connection. */
        XCloseDisplay(display_);
    }
    FrozenInputMethod(const FrozenInputMethod &) = delete;
    FrozenInputMethod &operator=(const FrozenInputMethod &) = delete;

    bool owned() const { return owned_; }

private:
    Display *display_ = nullptr;
    Atom servers_ = None;
    Window window_ = 0;
    bool had_ = false;
    bool owned_ = false;
    std::vector<Atom> before_;
};

/* A named pipe no one writes to: opening it for reading waits for ever. */
class BlockingFile {
public:
    BlockingFile()
        : path_(std::filesystem::temp_directory_path() / ("compose-" + std::to_string(getpid()) + ".fifo"))
    {
        std::filesystem::remove(path_);
        made_ = mkfifo(path_.c_str(), 0600) == 0;
    }
    ~BlockingFile() { std::filesystem::remove(path_); }
    BlockingFile(const BlockingFile &) = delete;
    BlockingFile &operator=(const BlockingFile &) = delete;

    bool made() const { return made_; }
    std::string path() const { return path_.string(); }

private:
    std::filesystem::path path_;
    bool made_ = false;
};

enum class Hazard { FrozenServer, BlockingCompose };

struct InputMethodCase {
    Binary binary;
    Hazard hazard;
    const char *locale;
};

std::vector<InputMethodCase> AllCases()
{
    std::vector<InputMethodCase> cases;
    for (const Binary &binary : Binaries())
        for (Hazard hazard : {Hazard::FrozenServer, Hazard::BlockingCompose})
            for (const char *locale : {"C", "C.UTF-8", "de_DE.UTF-8"})
                cases.push_back({binary, hazard, locale});
    return cases;
}

std::string CaseName(const testing::TestParamInfo<InputMethodCase> &info)
{
    std::string locale;
    for (char c : std::string(info.param.locale))
        locale += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return info.param.binary.name +
           (info.param.hazard == Hazard::FrozenServer ? "_frozen_server_" : "_blocking_compose_") + locale;
}

void PrintTo(const InputMethodCase &c, std::ostream *out) { *out << CaseName({c, 0}); }

class NoInputMethod : public testing::TestWithParam<InputMethodCase> {};

TEST_P(NoInputMethod, TheWindowShowsWhateverTheInputMethodDoes)
{
    const InputMethodCase &c = GetParam();
    std::vector<std::string> environment = {"LC_ALL=" + std::string(c.locale), "XMODIFIERS", "XCOMPOSEFILE"};
    std::optional<FrozenInputMethod> server;
    std::optional<BlockingFile> compose;
    if (c.hazard == Hazard::FrozenServer) {
        server.emplace("frozen");
        ASSERT_TRUE(server->owned()) << "the stand-in server owns its selection";
        environment.push_back("XMODIFIERS=@im=frozen");
    } else {
        compose.emplace();
        ASSERT_TRUE(compose->made());
        environment.push_back("XCOMPOSEFILE=" + compose->path());
    }
    const std::string argv0 = c.binary.motif ? "tallyrodm" : "tallyrod";
    Program program(c.binary.path, argv0, {"-delay", "0"}, {}, environment);
    ASSERT_NE(program.FindWindow(), 0U) << "the window shows";
    EXPECT_TRUE(program.WaitForFirstReport(c.binary.motif)) << "and its value";
    const Window abacus = program.FindAbacus(c.binary.motif);
    ASSERT_NE(abacus, 0U);
    user::TypeQuit(program.display(), abacus);
    EXPECT_EQ(program.Wait(), 0);
    EXPECT_EQ(program.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Hazards, NoInputMethod, testing::ValuesIn(AllCases()), CaseName);

} // namespace
