/*
 * Memory under editres: a client that polls a program with tree and
 * GetValues requests costs it nothing that stays.  The resident size is
 * taken after 500 requests of each kind, once the program has made what it
 * keeps, and again after 2,000 more of each: the growth must stay within a
 * few pages, where a request that lost even a small block would cost
 * 2,000 of them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Binaries.h"
#include "EditresClient.h"
#include "Process.h"
#include "Program.h"

namespace {

constexpr int kWarmUp = 500;
constexpr int kMeasured = 2000;
/* Four pages of 4 KiB. */
constexpr long kMostGrowthKiB = 16;

class EditresMemory : public testing::TestWithParam<Binary> {};

TEST_P(EditresMemory, TreeAndValueRequestsLeaveTheResidentSizeFlat)
{
    /* The sanitizer keeps freed blocks aside for a while; here they must be reused at once. */
    std::optional<AsanOptions> reuse(std::in_place, "quarantine_size_mb=0:thread_local_quarantine_size_kb=0");
    Program program(GetParam().path, GetParam().name, {"-bars", "6"});
    reuse.reset();
    const Window abacus = program.FindAbacus(GetParam().motif);
    ASSERT_NE(abacus, 0u) << program.Stderr();
    const Window shell = program.Shell();
    XSync(program.display(), False);
    editres::Client client;
    const auto tree = client.Tree(shell);
    ASSERT_TRUE(tree) << client.Error();
    const auto entry = editres::FindEntry(*tree, "abacus");
    ASSERT_TRUE(entry);
    const auto Requests = [&](int count) {
        for (int i = 0; i < count; i++) {
            if (!client.Tree(shell))
                return false;
            if (client.GetValue(shell, entry->path, "bars") != "0x00000006")
                return false;
            if (i % 100 == 0)
                program.Stderr(); /* the toolkit's warning at every value read: the pipe stays open */
        }
        return true;
    };
    ASSERT_TRUE(Requests(kWarmUp)) << client.Error();
    const long before = static_cast<long>(StatusField(program.pid(), "VmRSS"));
    ASSERT_TRUE(Requests(kMeasured)) << client.Error();
    const long after = static_cast<long>(StatusField(program.pid(), "VmRSS"));
    ASSERT_GT(before, 0);
    RecordProperty("residentKilobytesBefore", std::to_string(before));
    RecordProperty("residentKilobytesAfter", std::to_string(after));
    EXPECT_LE(after - before, kMostGrowthKiB)
        << before << " kB after " << kWarmUp << " requests of each kind, " << after << " kB after "
        << kMeasured << " more";
    user::TypeQuit(program.display(), abacus);
    EXPECT_EQ(program.Wait(), 0) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, EditresMemory, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
