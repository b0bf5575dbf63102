/*
 * The real programs against what others do to them: a shell that closed
 * standard descriptors before starting them, another client that sends the
 * shell a made-up ConfigureNotify or destroys the shell's window, and a
 * user's memory limit that a report runs into.
 */
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>

#include <gtest/gtest.h>

#include "PrivateServer.h"
#include "Process.h"
#include "Program.h"
#include "Binaries.h"

namespace {

/* Waits until the program has reported 0 after its first exposure. */
bool ShowsZero(Program &program, const Binary &binary)
{
    if (!program.WaitForFirstReport(binary.motif))
        return false;
    return binary.motif || program.WaitForTitle(binary.name + " =0");
}

/* Waits until a click on the first lower bead of rail 0 has been counted:
 * tallyrod's title reads 1, tallyrodm's value label shows another text. */
bool CountsAClick(Program &program, const Binary &binary, Window abacus, bool synthetic = false)
{
    Display *display = program.display();
    std::vector<std::string> label;
    Window valueLabel = 0;
    if (binary.motif) {
        valueLabel = FindMotifPanes(display, program.Shell()).valueLabel;
        label = Ink(display, valueLabel);
        if (label.empty())
            return false;
    }
    if (synthetic) {
        const auto [x, y] = BeadCentre({}, DECK_BOTTOM, 0, 3);
        user::SendClick(display, abacus, static_cast<int>(x), static_cast<int>(y));
    } else {
        user::ClickBead(display, abacus, DECK_BOTTOM, 0, 3);
    }
    if (!binary.motif)
        return program.WaitForTitle(binary.name + " =1");
    return WaitUntil([&] {
        const std::vector<std::string> now = Ink(display, valueLabel);
        return !now.empty() && now != label;
    });
}

/* ---- Standard descriptors closed ---- */

struct ClosedCase {
    const char *name;
    std::vector<int> closed;
};

class ClosedDescriptors : public testing::TestWithParam<std::tuple<Binary, ClosedCase>> {};

TEST_P(ClosedDescriptors, ProgramRunsAndItsWarningsStayOffTheConnection)
{
    const auto &[binary, c] = GetParam();
    PrivateServer server;
    /* -bars 0 makes the widget warn at start-up, before the window is made. */
    Program program(binary.path, binary.name, {"-bars", "0", "-delay", "0"}, c.closed);
    const Window abacus = program.FindAbacus(binary.motif);
    ASSERT_NE(abacus, 0u) << program.Stderr();
    EXPECT_TRUE(ShowsZero(program, binary));
    const Placed place = PlaceOf(program.display(), abacus);
    EXPECT_EQ(place.width, 400) << place.width << "x" << place.height;
    EXPECT_EQ(place.height, 200);
    EXPECT_TRUE(CountsAClick(program, binary, abacus));
    /* What the descriptors the shell closed are now, as ls -l /proc/PID/fd shows them. */
    for (int fd : c.closed) {
        char target[256] = {};
        const std::string link = "/proc/" + std::to_string(program.pid()) + "/fd/" + std::to_string(fd);
        EXPECT_GT(readlink(link.c_str(), target, sizeof target - 1), 0) << link;
        EXPECT_STREQ(target, "/dev/null") << link;
    }
    user::TypeQuit(program.display(), abacus);
    EXPECT_EQ(program.Wait(), 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, ClosedDescriptors,
    testing::Combine(testing::ValuesIn(Binaries()),
                     testing::Values(ClosedCase{"stdin", {0}}, ClosedCase{"stdout", {1}},
                                     ClosedCase{"stderr", {2}}, ClosedCase{"all", {0, 1, 2}})),
    [](const auto &info) { return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name; });

/* ---- Another client's events and requests ---- */

class AnotherClient : public testing::TestWithParam<Binary> {};

TEST_P(AnotherClient, MadeUpConfigureNotifyLeavesTheSizesAlone)
{
    const Binary &binary = GetParam();
    PrivateServer server;
    Program program(binary.path, binary.name, {"-delay", "0"});
    const Window abacus = program.FindAbacus(binary.motif);
    ASSERT_NE(abacus, 0u);
    ASSERT_TRUE(ShowsZero(program, binary));
    Display *display = program.display();
    const Window shell = program.Shell();
    const Placed shellBefore = PlaceOf(display, shell), abacusBefore = PlaceOf(display, abacus);

    /* Sizes the window never had, each in an event as a window manager sends one. */
    const std::pair<int, int> sizes[] = {{0, 0}, {1, 1}, {37, 11}, {3000, 2000}, {400, 0}};
    for (const auto &[width, height] : sizes) {
        XEvent event{};
        XConfigureEvent &configure = event.xconfigure;
        configure.type = ConfigureNotify;
        configure.event = shell;
        configure.window = shell;
        configure.x = 10;
        configure.y = 20;
        configure.width = width;
        configure.height = height;
        XSendEvent(display, shell, False, StructureNotifyMask, &event);
    }
    /* The click is handled after the events sent before it. */
    EXPECT_TRUE(CountsAClick(program, binary, abacus, true)) << program.Stderr();
    EXPECT_EQ(PlaceOf(display, shell), shellBefore);
    EXPECT_EQ(PlaceOf(display, abacus), abacusBefore);
    user::TypeQuit(display, abacus);
    EXPECT_EQ(program.Wait(), 0) << program.Stderr();
}

struct DestroyCase {
    const char *name;
    bool windowManager;
};

class ShellDestroyed : public testing::TestWithParam<std::tuple<Binary, DestroyCase>> {};

TEST_P(ShellDestroyed, EndsTheProgramAsTheLossOfTheServerDoes)
{
    const auto &[binary, c] = GetParam();
    PrivateServer server(c.windowManager);
    Program program(binary.path, binary.name, {});
    const Window abacus = program.FindAbacus(binary.motif);
    ASSERT_NE(abacus, 0u);
    ASSERT_TRUE(ShowsZero(program, binary));
    Display *display = program.display();
    /* Under a window manager the client destroys the frame, and the shell with it. */
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(XQueryTree(display, program.Shell(), &root, &parent, &children, &count));
    XFree(children);
    XDestroyWindow(display, c.windowManager ? parent : program.Shell());
    XSync(display, False);
    const auto status = program.Wait();
    ASSERT_TRUE(status.has_value()) << "no hang, no signal (signal " << program.signal() << ")";
    EXPECT_EQ(*status, 1);
    const std::string err = program.Stderr();
    EXPECT_NE(err.find("window destroyed by another client on X server \"" + server.name() + "\""),
              std::string::npos)
        << err;
    EXPECT_FALSE(HasSanitizerReport(err)) << err;
}

INSTANTIATE_TEST_SUITE_P(Programs, AnotherClient, testing::ValuesIn(Binaries()), BinaryName);
INSTANTIATE_TEST_SUITE_P(
    Cases, ShellDestroyed,
    testing::Combine(testing::ValuesIn(Binaries()),
                     testing::Values(DestroyCase{"bare", false}, DestroyCase{"underTwm", true})),
    [](const auto &info) { return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name; });

/* ---- A memory limit at a report ---- */

long VirtualBytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word)
        if (word == "VmSize:") {
            long kilobytes = -1;
            status >> kilobytes;
            return kilobytes * 1024;
        }
    return -1;
}

constexpr long kMegabyte = 1024 * 1024;

#if defined(TALLYROD_SANITIZED) && SIZE_MAX == UINT32_MAX
/* The sanitizer's allocator on a 32-bit system maps a region of its own for
 * each size of block it first meets, where the 64-bit one reserved all its
 * space at the start. */
constexpr long kAllocatorRoom = 8 * kMegabyte;
#else
constexpr long kAllocatorRoom = 0;
#endif

struct LimitCase {
    const char *name;
    long headroom; /* address space left to the program at the click */
    bool shows;    /* whether the value is shown, or the program runs out of memory */
};

class MemoryLimit : public testing::TestWithParam<std::tuple<Binary, LimitCase>> {};

/*
 * Four million rails, and a click on a rail in the middle of the frame (the
 * window shows its middle) makes a value of two million digits.  The widget
 * hands the program a copy of it; the program shows its first 60000 digits,
 * and needs no more memory than that.  With too little room for the
 * widget's copy the program ends with the toolkit's error.
 */
TEST_P(MemoryLimit, AReportNeedsNoMoreThanWhatItShows)
{
    const auto &[binary, c] = GetParam();
    if (const std::string fault = AddressSpaceLimitFault(); !fault.empty())
        GTEST_SKIP() << fault;
    PrivateServer server;
    /* The sanitizer's allocator then answers a failed malloc with null, as the C library's does. */
    AsanOptions nullOnFailure("allocator_may_return_null=1");
    Program program(binary.path, binary.name, {"-bars", "4000000", "-delay", "0"});
    const Window abacus = program.FindAbacus(binary.motif, 60);
    ASSERT_NE(abacus, 0u) << program.Stderr();
    ASSERT_TRUE(program.WaitForFirstReport(binary.motif, 60));
    Display *display = program.display();
    const long used = VirtualBytes(program.pid());
    ASSERT_GT(used, 0);
    /* The soft limit, as "ulimit -S -v" sets it; the hard one stays, so that it can be lifted again. */
    rlimit unlimited{};
    ASSERT_EQ(prlimit(program.pid(), RLIMIT_AS, nullptr, &unlimited), 0);
    const rlimit limit = {static_cast<rlim_t>(used + c.headroom), unlimited.rlim_max};
    ASSERT_EQ(prlimit(program.pid(), RLIMIT_AS, &limit, nullptr), 0);

    std::vector<std::string> label;
    Window valueLabel = 0;
    if (binary.motif) {
        valueLabel = FindMotifPanes(display, program.Shell()).valueLabel;
        label = Ink(display, valueLabel);
    }
    user::Click(display, abacus, 200, 180);
    if (c.shows) {
        if (!binary.motif) {
            /* The title shows the first digits and the length. */
            EXPECT_TRUE(WaitUntil([&] { return program.Title().find(" digits)") != std::string::npos; }, 60))
                << program.Title().substr(0, 40) << "\n"
                << program.Stderr();
        } else {
            EXPECT_TRUE(WaitUntil([&] { return Ink(display, valueLabel) != label; }, 60)) << program.Stderr();
        }
        /* Its end needs room of its own under the sanitizers (the leak check's stack). */
        ASSERT_EQ(prlimit(program.pid(), RLIMIT_AS, &unlimited, nullptr), 0);
        user::TypeQuit(display, abacus);
        EXPECT_EQ(program.Wait(60), 0) << program.Stderr();
    } else {
        const auto status = program.Wait(60);
        ASSERT_TRUE(status.has_value()) << "no abort (signal " << program.signal() << ")\n"
                                        << program.Stderr();
        EXPECT_EQ(*status, 1);
        EXPECT_NE(program.Stderr().find("Error: Not enough memory, exiting."), std::string::npos)
            << program.Stderr();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MemoryLimit,
    testing::Combine(testing::ValuesIn(Binaries()),
                     /* The widget's copy takes 2 MB; what the program shows, a few 60 kB texts. */
                     testing::Values(LimitCase{"roomForTheCopy", 3 * kMegabyte + kAllocatorRoom, true},
                                     LimitCase{"noRoomForTheCopy", kMegabyte, false})),
    [](const auto &info) { return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name; });

} // namespace
