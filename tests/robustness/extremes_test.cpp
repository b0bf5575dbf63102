/*
 * Extreme but legal configurations through the real programs: layouts far
 * larger than the 16-bit range of the protocol, very long counters, the
 * smallest and largest windows, delays beyond 32 bits of microseconds, and
 * a rail count whose allocations the system refuses.
 */
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "PrivateServer.h"
#include "Process.h"
#include "Program.h"
#include "Binaries.h"
#include "Limits.h"

namespace {

const std::vector<std::string> kColours = {"-fg", "blue",  "-bead",  "green", "-bd",       "red",
                                           "-bg", "white", "-delay", "0",     "-geometry", "+0+0"};

std::vector<std::string> With(std::vector<std::string> args)
{
    args.insert(args.end(), kColours.begin(), kColours.end());
    return args;
}

/* The pixels of a program's 400 x 200 abacus once its first exposure is drawn. */
std::vector<unsigned long> Picture(Program &program, bool motif)
{
    const Window abacus = program.FindAbacus(motif);
    EXPECT_TRUE(program.WaitForFirstReport(motif));
    const Snapshot picture(program.display(), abacus, 0, 0, 400, 200);
    EXPECT_TRUE(picture.ok());
    return picture.Pixels();
}

/* ---- A picture far larger than the window ---- */

struct HugeCase {
    const char *name;
    std::vector<std::string> huge;
    /* A small abacus with the same pitch, whose inside looks the same. */
    std::vector<std::string> small;
    int dx;          /* small column = huge column + dx */
    int left, right; /* huge columns compared */
    int top, bottom; /* rows compared */
};

/*
 * With more than 49 rails in 400 pixels the pitch is the smallest, 8, and the
 * window shows the middle of the frame: rails 8 columns apart, at x = 4 mod 8
 * for 5000, 1000000 and 2^20 rails alike.  49 rails fill the window with rails
 * at x = 0 mod 8.  Likewise 100000, 65536 and 40 spaces all give a slot pitch
 * of 2 and put the upper box's bottom edge at row 95.  With 2^20 rails or 2^16
 * spaces, a frame edge or a rail whose position and length were cut to 16 bits
 * would cover only a few pixels of the window.
 */
const HugeCase kHugeCases[] = {
    {"bars5000", {"-bars", "5000"}, {"-bars", "49"}, 4, 0, 390, 0, 199},
    {"bars1000000", {"-bars", "1000000"}, {"-bars", "49"}, 4, 0, 390, 0, 199},
    {"bars1048576", {"-bars", "1048576"}, {"-bars", "49"}, 4, 0, 390, 0, 199},
    {"spaces100000", {"-spaces", "100000"}, {"-spaces", "40"}, 0, 0, 399, 11, 179},
    {"spaces65536", {"-spaces", "65536"}, {"-spaces", "40"}, 0, 0, 399, 11, 179},
};

class HugeLayout : public testing::TestWithParam<std::tuple<Binary, HugeCase>> {};

TEST_P(HugeLayout, WindowShowsTheMiddleOfThePicture)
{
    const auto &[binary, c] = GetParam();
    PrivateServer server;
    std::vector<unsigned long> small;
    {
        Program program(binary.path, binary.name, With(c.small));
        small = Picture(program, binary.motif);
    }
    Program program(binary.path, binary.name, With(c.huge));
    if (!binary.motif) {
        ASSERT_NE(program.FindWindow(), 0u);
        EXPECT_TRUE(program.WaitForTitle("tallyrod =0")) << program.Title().substr(0, 80);
    }
    const std::vector<unsigned long> huge = Picture(program, binary.motif);
    ASSERT_EQ(huge.size(), small.size());
    ASSERT_EQ(huge.size(), 400u * 200u);
    int differing = 0;
    for (int y = c.top; y <= c.bottom; y++)
        for (int x = c.left; x <= c.right; x++)
            differing +=
                huge[static_cast<size_t>(y * 400 + x)] != small[static_cast<size_t>(y * 400 + x + c.dx)];
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(program.Stderr(), "");
    user::TypeQuit(program.display(), program.FindAbacus(binary.motif));
    EXPECT_EQ(program.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, HugeLayout,
                         testing::Combine(testing::ValuesIn(Binaries()), testing::ValuesIn(kHugeCases)),
                         [](const auto &info) {
                             return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

/* ---- A move in the middle of a very long counter ---- */

struct LongCounterCase {
    const char *name;
    int bars;
};

/*
 * The rail in the middle of the window, under x = 204, is rail bars / 2 - 1: a
 * move of one lower bead there makes a value of bars / 2 digits.  40 million
 * rails give a value too long for one request to the server.
 */
const LongCounterCase kLongCounters[] = {
    {"bars5000", 5000}, {"bars1000000", 1000000}, {"bars40000000", 40000000}};

class LongCounter : public testing::TestWithParam<std::tuple<Binary, LongCounterCase>> {};

/* Whether tallyrodm's value label, which centres its text, shows a value wider
 * than itself that has zeros where it shows: whole zeros as the label drew its
 * "0" at the start, evenly spaced, from one edge of the label to the other. */
bool ShowsZerosAcross(const std::vector<std::string> &zero, const std::vector<std::string> &shown,
                      int labelWidth)
{
    if (zero.empty() || shown.size() != zero.size())
        return false;
    const std::size_t glyph = zero[0].size();
    std::vector<std::size_t> at;
    for (std::size_t x = 0; x + glyph <= shown[0].size(); x++) {
        bool whole = true;
        for (std::size_t row = 0; row < zero.size() && whole; row++)
            whole = shown[row].compare(x, glyph, zero[row]) == 0;
        if (whole)
            at.push_back(x);
    }
    if (at.size() < 2)
        return false;
    const std::size_t pitch = at[1] - at[0];
    for (std::size_t i = 0; i < at.size(); i++)
        if (at[i] != at[0] + i * pitch)
            return false;
    /* A zero cut by an edge may show at either end. */
    return static_cast<int>((at.size() + 2) * pitch) >= labelWidth;
}

TEST_P(LongCounter, MoveShowsTheValueCutToALength)
{
    const auto &[binary, c] = GetParam();
    PrivateServer server;
    Program program(binary.path, binary.name, With({"-bars", std::to_string(c.bars)}));
    const Window abacus = program.FindAbacus(binary.motif);
    ASSERT_NE(abacus, 0u);
    Display *display = program.display();
    ASSERT_TRUE(program.WaitForFirstReport(binary.motif, 60));
    const Window label = binary.motif ? FindMotifPanes(display, program.Shell()).valueLabel : 0;
    const std::vector<std::string> zero = binary.motif ? Ink(display, label) : std::vector<std::string>{};
    const unsigned long red = NamedPixel(display, "red"), blue = NamedPixel(display, "blue");
    /* Beads are one column wide, drawn in their outline colour, over the rail of the middle. */
    AbacusShape shape;
    shape.bars = c.bars;
    const int middle = c.bars / 2 - 1;
    auto Slot = [&](int rail, int slot) {
        return BeadPixel(display, abacus, DECK_BOTTOM, rail, slot, shape);
    };
    ASSERT_EQ(BeadCentre(shape, DECK_BOTTOM, middle, 3).first, 204);
    ASSERT_TRUE(WaitUntil([&] { return Slot(middle, 3) == red; }, 60));
    EXPECT_EQ(Slot(middle, 1), blue) << "slot 1 is in the gap";
    user::ClickBead(display, abacus, DECK_BOTTOM, middle, 3, shape);
    EXPECT_TRUE(WaitUntil([&] { return Slot(middle, 1) == red; }, 60)) << "bead in slot 1";
    EXPECT_EQ(Slot(middle, 3), blue) << "slot 3 is in the gap";
    EXPECT_EQ(Slot(middle + 1, 1), blue) << "the rail to the left stays at rest";

    const size_t digits = static_cast<size_t>(c.bars / 2);
    std::string value = "1" + std::string(digits - 1, '0');
    if (digits > 60000)
        value = value.substr(0, 60000) + "...(" + std::to_string(digits) + " digits)";
    if (binary.motif) {
        std::vector<std::string> shown;
        EXPECT_TRUE(WaitUntil(
            [&] {
                return ShowsZerosAcross(zero, shown = Ink(display, label), PlaceOf(display, label).width);
            },
            60))
            << "the value label shows\n"
            << testing::PrintToString(shown) << "\nwhere at the start\n"
            << testing::PrintToString(zero);
    } else {
        EXPECT_TRUE(program.WaitForTitle("tallyrod =" + value, 60)) << program.Title().substr(0, 80);
    }
    EXPECT_EQ(program.Stderr(), "");
    user::TypeQuit(display, abacus);
    EXPECT_EQ(program.Wait(60), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongCounter,
                         testing::Combine(testing::ValuesIn(Binaries()), testing::ValuesIn(kLongCounters)),
                         [](const auto &info) {
                             return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

/* ---- The smallest and the largest window ---- */

class WindowSize : public testing::TestWithParam<Binary> {};

TEST_P(WindowSize, OneByOneAndTheLargestKeepTheProgramWorking)
{
    const Binary &binary = GetParam();
    PrivateServer server;
    Program program(binary.path, binary.name, With({}));
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0u);
    Display *display = program.display();
    const Window abacus = AbacusWindow(display, shell, binary.motif);
    ASSERT_TRUE(program.WaitForFirstReport(binary.motif));
    XWindowAttributes initial;
    XGetWindowAttributes(display, shell, &initial);
    const unsigned long blue = NamedPixel(display, "blue"), white = NamedPixel(display, "white");
    auto Size = [&](Window w) {
        XWindowAttributes a;
        XGetWindowAttributes(display, w, &a);
        return std::pair<int, int>(a.width, a.height);
    };
    /* The server's word that the shell had a size (the toolkit may ask for another at once). */
    XSelectInput(display, shell, StructureNotifyMask | PropertyChangeMask);
    auto Configured = [&](int width, int height) {
        return WaitUntil([&] {
            XEvent event;
            while (XCheckTypedWindowEvent(display, shell, ConfigureNotify, &event))
                if (event.xconfigure.width == width && event.xconfigure.height == height)
                    return true;
            return false;
        });
    };

    /* The program has taken a size once the shell's child has it; tallyrod then
     * reports the exposure the size brings in its title. */
    auto Taken = [&](int width, int height) {
        if (!WaitUntil(
                [&] { return Size(FirstChild(display, shell)) == std::pair<int, int>(width, height); }))
            return false;
        return binary.motif || program.TitlesUntil("tallyrod =0") == std::vector<std::string>{"tallyrod =0"};
    };

    program.ForgetTitles();
    XResizeWindow(display, shell, 1, 1);
    ASSERT_TRUE(Configured(1, 1));
    ASSERT_TRUE(Taken(1, 1));

    /* The server takes windows up to 65535 pixels a side; the protocol's coordinates reach 32767. */
    program.ForgetTitles();
    XMoveResizeWindow(display, shell, -2000, 0, 65535, 65535);
    ASSERT_TRUE(Configured(65535, 65535));
    ASSERT_TRUE(Taken(65535, 65535));
    if (!binary.motif) {
        /* pitch (5460, 5957), origin (3, 1); the first rail at x = 3 + 8 + 5452 / 2. */
        ASSERT_TRUE(WaitUntil([&] { return PixelOf(display, abacus, 2737, 500) == blue; })) << "first rail";
        EXPECT_EQ(PixelOf(display, abacus, 2736, 500), white);
        EXPECT_EQ(PixelOf(display, abacus, 2738, 500), white);
        EXPECT_EQ(PixelOf(display, abacus, 2500, 1), blue) << "top edge";
        EXPECT_EQ(PixelOf(display, abacus, 2500, 0), white) << "above the frame";
        EXPECT_EQ(PixelOf(display, abacus, 2500, 2), white) << "inside the upper box";
    }

    XMoveResizeWindow(display, shell, 0, 0, static_cast<unsigned>(initial.width),
                      static_cast<unsigned>(initial.height));
    ASSERT_TRUE(WaitUntil([&] { return Size(shell) == std::pair<int, int>(initial.width, initial.height); }));
    if (!binary.motif) {
        ASSERT_TRUE(WaitUntil([&] { return Size(abacus) == std::pair<int, int>(400, 200); }))
            << Size(abacus).first << " x " << Size(abacus).second;
        /* The default picture again, and it still answers the pointer. */
        const auto [x, y] = BeadCentre({}, DECK_BOTTOM, 0, 3);
        EXPECT_TRUE(WaitUntil([&] { return PixelOf(display, abacus, 4, 3) == blue; })) << "frame corner";
        EXPECT_TRUE(
            WaitUntil([&] { return PixelOf(display, abacus, x, y) == NamedPixel(display, "green"); }));
        user::Click(display, abacus, x, y);
        const auto [x1, y1] = BeadCentre({}, DECK_BOTTOM, 0, 1);
        EXPECT_TRUE(
            WaitUntil([&] { return PixelOf(display, abacus, x1, y1) == NamedPixel(display, "green"); }));
        EXPECT_TRUE(program.WaitForTitle("tallyrod =1"));
    }
    /* (tallyrodm's paned window keeps the abacus pane as small as it was made, so its
     * picture is not checked after the 1 x 1 size, and q goes straight to the pane.) */
    EXPECT_EQ(program.Stderr().find("X Error"), std::string::npos) << program.Stderr();
    if (binary.motif)
        user::SendKey(display, abacus, "q");
    else
        user::TypeQuit(display, abacus);
    EXPECT_EQ(program.Wait(), 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowSize, testing::ValuesIn(Binaries()), BinaryName);

/* ---- Started at the edges of the geometry ---- */

struct GeometryCase {
    const char *name;
    const char *geometry;
    int width, height; /* 0: the toolkit refuses the size */
};

class StartGeometry : public testing::TestWithParam<std::tuple<Binary, GeometryCase>> {};

TEST_P(StartGeometry, RunsOrEndsWithTheToolkitsMessage)
{
    const auto &[binary, c] = GetParam();
    PrivateServer server;
    Program program(binary.path, binary.name, {"-geometry", c.geometry});
    if (c.width == 0) {
        EXPECT_EQ(program.Wait(), 1);
        EXPECT_NE(program.Stderr().find("has zero width and/or height"), std::string::npos)
            << program.Stderr();
        return;
    }
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0u) << program.Stderr();
    Display *display = program.display();
    XWindowAttributes a;
    XGetWindowAttributes(display, shell, &a);
    EXPECT_EQ(a.width, c.width);
    EXPECT_EQ(a.height, c.height);
    if (!binary.motif) {
        EXPECT_TRUE(program.WaitForTitle("tallyrod =0"));
    }
    const Window abacus = AbacusWindow(display, shell, binary.motif);
    ASSERT_NE(abacus, 0u);
    user::SendKey(display, abacus, "q");
    EXPECT_EQ(program.Wait(), 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartGeometry,
    testing::Combine(testing::ValuesIn(Binaries()),
                     testing::Values(GeometryCase{"smallest", "1x1", 1, 1},
                                     GeometryCase{"largest", "65535x65535", 65535, 65535},
                                     GeometryCase{"empty", "0x0", 0, 0})),
    [](const auto &info) { return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name; });

/* ---- Pauses beyond 32 bits of microseconds ---- */

struct DelayCase {
    const char *name;
    const char *delay;
    const char *warning; /* null: none */
};

class LongDelay : public testing::TestWithParam<std::tuple<Binary, DelayCase>> {};

TEST_P(LongDelay, MovePausesInWhole)
{
    const auto &[binary, c] = GetParam();
    PrivateServer server;
    std::vector<std::string> args = With({});
    args.insert(args.end(), {"-delay", c.delay});
    Program program(binary.path, binary.name, args);
    const Window abacus = program.FindAbacus(binary.motif);
    ASSERT_NE(abacus, 0u);
    Display *display = program.display();
    const unsigned long green = NamedPixel(display, "green");
    auto Shows = [&](int slot) { return BeadPixel(display, abacus, DECK_BOTTOM, 0, slot) == green; };
    ASSERT_TRUE(WaitUntil([&] { return Shows(3); }));
    user::ClickBead(display, abacus, DECK_BOTTOM, 0, 3);
    /* The first of the two steps shows at once; the second waits for the pause. */
    EXPECT_TRUE(WaitUntil([&] { return Shows(2); }));
    /* Nothing may happen now for 71 minutes and more.  A pause cut to 32 bits of
     * microseconds (704 us for 4294968 ms), cut to nothing or made negative would
     * end the move within milliseconds of its first step, and the second step is
     * drawn by the same pass without waiting for any event: 1.5 s is ample for it
     * to show on a busy machine. */
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(Shows(1)) << "the pause was cut short";
    if (!binary.motif) {
        EXPECT_EQ(program.Title(), "tallyrod =0");
    }
    const std::string err = program.Stderr();
    if (c.warning != nullptr) {
        EXPECT_NE(err.find(c.warning), std::string::npos) << err;
    } else {
        EXPECT_EQ(err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LongDelay,
                         testing::Combine(testing::ValuesIn(Binaries()),
                                          testing::Values(DelayCase{"justBeyond32Bits", "4294968", nullptr},
                                                          DelayCase{"largest", "2147483647", nullptr},
                                                          DelayCase{"mostNegative", "-2147483648",
                                                                    "Delay out of bounds, use 0..MAXINT"})),
                         [](const auto &info) {
                             return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

/* ---- Rails for which the system has no memory ---- */

class NoMemory : public testing::TestWithParam<Binary> {};

TEST_P(NoMemory, EndsWithTheToolkitError)
{
    PrivateServer server;
    /* Each deck keeps an int a rail: for the most rails the widget takes that
     * is 8 GiB a deck (4 GiB on a 32-bit system, all its address space),
     * refused under a 2 GiB address space (for the sanitized programs,
     * through the sanitizer's own allocation limit). */
    std::optional<AsanOptions> sanitizerLimit(std::in_place,
                                              "allocator_may_return_null=1:max_allocation_size_mb=2048");
#ifndef TALLYROD_SANITIZED
    /* Without the limit the program would really take the memory. */
    if (const std::string fault = AddressSpaceLimitFault(); !fault.empty())
        GTEST_SKIP() << fault;
    rlimit previous;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &previous), 0);
    rlimit limited = previous;
    limited.rlim_cur = 2048UL << 20;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    rlimit readBack{};
    getrlimit(RLIMIT_AS, &readBack);
    if (readBack.rlim_cur != limited.rlim_cur) {
        setrlimit(RLIMIT_AS, &previous);
        GTEST_SKIP() << "RLIMIT_AS reads back as " << readBack.rlim_cur << ", not as set";
    }
#endif
    Program program(GetParam().path, GetParam().name, {"-bars", std::to_string(limits::kHere.maxBars)});
#ifndef TALLYROD_SANITIZED
    setrlimit(RLIMIT_AS, &previous);
#endif
    sanitizerLimit.reset();
    const auto status = program.Wait(30);
    ASSERT_TRUE(status.has_value()) << "signal " << program.signal();
    EXPECT_NE(*status, 0);
    EXPECT_NE(program.Stderr().find("Not enough memory, exiting."), std::string::npos) << program.Stderr();
    EXPECT_FALSE(HasSanitizerReport(program.Stderr())) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, NoMemory, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
