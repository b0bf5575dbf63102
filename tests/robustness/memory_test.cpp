/* Resident memory of the real programs over tens of thousands of moves and reports. */
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include "PrivateServer.h"
#include "Process.h"
#include "Program.h"
#include "Binaries.h"

namespace {

class Memory : public testing::TestWithParam<Binary> {};

TEST_P(Memory, ManyMovesLeaveTheResidentSizeFlat)
{
    PrivateServer server;
    /* The sanitizer keeps freed blocks aside for a while; here they must be reused at once. */
    std::optional<AsanOptions> reuse(std::in_place, "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
    Program program(GetParam().path, GetParam().name,
                    {"-delay", "0", "-bead", "red", "-bd", "red", "-geometry", "+0+0"});
    reuse.reset();
    const Window abacus = program.FindAbacus(GetParam().motif);
    ASSERT_NE(abacus, 0u);
    Display *display = program.display();
    const unsigned long red = NamedPixel(display, "red");
    const auto [x3, y3] = BeadCentre({}, DECK_BOTTOM, 0, 3);
    const auto [x1, y1] = BeadCentre({}, DECK_BOTTOM, 0, 1);
    const auto [mx3, my3] = BeadCentre({}, DECK_BOTTOM, 1, 3);
    const auto [mx1, my1] = BeadCentre({}, DECK_BOTTOM, 1, 1);
    ASSERT_TRUE(WaitUntil([&] { return BeadPixel(display, abacus, DECK_BOTTOM, 0, 3) == red; }));

    /* Moves of rail 0 up and down, each reported; then one of rail 1 that shows
     * when the program has handled all of them. */
    int moves = 0;
    long reports = 0; /* title changes seen, for tallyrod */
    auto CountReports = [&] {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            reports += event.type == PropertyNotify && event.xproperty.atom == XA_WM_NAME;
        }
    };
    auto Batch = [&](int pairs) {
        for (int i = 0; i < pairs; i++) {
            user::SendClick(display, abacus, x3, y3);
            user::SendClick(display, abacus, x1, y1);
        }
        user::SendClick(display, abacus, mx3, my3);
        const bool up = WaitUntil([&] { return BeadPixel(display, abacus, DECK_BOTTOM, 1, 1) == red; }, 120);
        user::SendClick(display, abacus, mx1, my1);
        const bool down =
            WaitUntil([&] { return BeadPixel(display, abacus, DECK_BOTTOM, 1, 1) != red; }, 120);
        moves += 2 * pairs + 2;
        XSync(display, False);
        CountReports();
        return up && down;
    };
    /* Small batches keep the queue of events waiting in the program short. */
    for (int i = 0; i < 8; i++)
        ASSERT_TRUE(Batch(250)) << "warm-up " << i;
    const long before = static_cast<long>(StatusField(program.pid(), "VmRSS"));
    const int counted = moves;
    for (int i = 0; i < 40; i++)
        ASSERT_TRUE(Batch(250)) << "batch " << i;
    const long after = static_cast<long>(StatusField(program.pid(), "VmRSS"));
    ASSERT_GT(before, 0);
    RecordProperty("residentKilobytesBefore", std::to_string(before));
    RecordProperty("residentKilobytesAfter", std::to_string(after));
    const int measured = moves - counted;
    ASSERT_GE(measured, 20000);
    /* Less than 10 bytes a move (a lost block of any size would cost more) leaves room for the allocator only. */
    EXPECT_LT((after - before) * 1024, 10L * measured)
        << before << " kB before, " << after << " kB after " << measured << " moves";
    if (!GetParam().motif) {
        EXPECT_EQ(program.Title(), "tallyrod =0");
        EXPECT_GE(reports, moves) << "every move is reported";
    }
    user::TypeQuit(display, abacus);
    EXPECT_EQ(program.Wait(), 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, Memory, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
