/* One session of each program under valgrind's memcheck: a few moves, a clear, q. */
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "PrivateServer.h"
#include "Program.h"
#include "Binaries.h"

namespace {

/* Valgrind is not made for every architecture: where it is missing, the session is skipped. */
bool ValgrindInstalled()
{
    // An unset PATH gives an empty stream, so no directory is tried and the answer is false. Empty
    // entries, as in "/usr/bin::/bin", are passed over.
    const char *path = getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/valgrind").c_str(), X_OK) == 0)
            return true;
    return false;
}

// The fixture holds no state; its parameter picks the program that valgrind runs.
class UnderValgrind : public testing::TestWithParam<Binary> {};

TEST_P(UnderValgrind, SessionEndsWithStatus0AndNoError)
{
#ifdef TALLYROD_SANITIZED
    GTEST_SKIP() << "valgrind cannot run programs built with the sanitizers";
#endif
    if (!ValgrindInstalled())
        GTEST_SKIP() << "valgrind is not installed";
    // Declared before program, so it is destroyed after it: the child is killed and the display
    // closed while the server object still exists.
    PrivateServer server;
    Program program(VALGRIND_RUN, "valgrind_run",
                    {VALGRIND_SUPPRESSIONS, GetParam().path, "-delay", "0", "-bead", "red", "-bd", "red"});
    const Window abacus = program.FindAbacus(GetParam().motif, 120);
    ASSERT_NE(abacus, 0u) << program.Stderr();
    Display *display = program.display();
    const unsigned long red = NamedPixel(display, "red");
    // Polls for up to 60 seconds, since a program under valgrind draws late. Slots count from 1 at
    // the beam outwards, so a bottom deck at rest has its beads in slots 3 to 7.
    auto Shows = [&](int deck, int rail, int slot) {
        return WaitUntil([&] { return BeadPixel(display, abacus, deck, rail, slot) == red; }, 60);
    };
    auto Click = [&](int deck, int rail, int slot) { user::ClickBead(display, abacus, deck, rail, slot); };
    ASSERT_TRUE(Shows(DECK_BOTTOM, 0, 3));
    // The three clicks add up to the title checked below: one bottom bead on rail 0 is 1, two top
    // beads on rail 1 are 2 * 5 * 10 = 100, and five bottom beads on rail 2 are 500, in all 601.
    Click(DECK_BOTTOM, 0, 3);
    EXPECT_TRUE(Shows(DECK_BOTTOM, 0, 1));
    Click(DECK_TOP, 1, 4);
    EXPECT_TRUE(Shows(DECK_TOP, 1, 2));
    Click(DECK_BOTTOM, 2, 7);
    EXPECT_TRUE(Shows(DECK_BOTTOM, 2, 5));
    if (!GetParam().motif) {
        EXPECT_TRUE(program.WaitForTitle(GetParam().path + " =601", 60)) << program.Title();
    }
    user::MoveTo(display, abacus, 200, 100);
    user::Key(display, "c");
    EXPECT_TRUE(Shows(DECK_BOTTOM, 2, 7));
    if (!GetParam().motif) {
        EXPECT_TRUE(program.WaitForTitle(GetParam().path + " =0", 60)) << program.Title();
    }
    user::TypeQuit(display, abacus);
    // A signal or a timeout makes Wait return nullopt, which compares unequal to 0 and so fails
    // here too.
    EXPECT_EQ(program.Wait(120), 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, UnderValgrind, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
