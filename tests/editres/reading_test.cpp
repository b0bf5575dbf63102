/*
 * The programs' reading of an editres request (common/EditresRequest.cpp),
 * in process and without a server: what a well-formed request gives, field
 * by field, and the requests it does not answer at all.  The failures of
 * malformed requests are checked against the real programs
 * (requests_test.cpp).
 */
#include <gtest/gtest.h>

#include <vector>

#include "EditresRequest.h"
#include "RequestBytes.h"

namespace {

EditresReading Read(const std::vector<unsigned char> &bytes, unsigned char serial)
{
    return ReadEditresRequest(bytes.data(), bytes.size(), serial);
}

TEST(EditresReading, GivesEveryFieldOfAWellFormedRequest)
{
    const EditresReading set = Read(Request(3, 1,
                                            Body()
                                                .Str("beadColor")
                                                .Str("String")
                                                .Str("red")
                                                .U16(2)
                                                .Path({0x80001000u, 0xfffffff0u})
                                                .Path({0x1u})),
                                    3);
    ASSERT_EQ(set.outcome, EditresReading::kRequest);
    EXPECT_EQ(set.request.serial, 3);
    EXPECT_EQ(set.request.command, EditresCommand::kSetValues);
    EXPECT_EQ(set.request.name, "beadColor");
    EXPECT_EQ(set.request.type, "String");
    EXPECT_EQ(set.request.value, "red");
    EXPECT_EQ(set.request.widgets, (std::vector<EditresWidgetPath>{{0x80001000u, 0xfffffff0u}, {0x1u}}));

    /* A point's coordinates are signed: root coordinates left of and above the screen. */
    const EditresReading find = Read(Request(4, 4, Body().Path({0x80001000u}).U16(0xfffb).U16(0x8000)), 4);
    ASSERT_EQ(find.outcome, EditresReading::kRequest);
    EXPECT_EQ(find.request.x, -5);
    EXPECT_EQ(find.request.y, -32768);

    const EditresReading values = Read(Request(5, 5, Body().Str("bars").U16(2).Path({1, 2}).Path({1, 3})), 5);
    ASSERT_EQ(values.outcome, EditresReading::kRequest);
    EXPECT_EQ(values.request.name, "bars");
    EXPECT_EQ(values.request.widgets, (std::vector<EditresWidgetPath>{{1, 2}, {1, 3}}));

    const EditresReading none = Read(Request(6, 3, Body().U16(0)), 6);
    ASSERT_EQ(none.outcome, EditresReading::kRequest);
    EXPECT_TRUE(none.request.widgets.empty());
}

/* The request in the selection is not the one the message announced: it is
 * another's (a client that gave up on a request and sent the next), and
 * answering would take the selection from the client that is serving it. */
TEST(EditresReading, LeavesARequestOfAnotherSerialUnanswered)
{
    EXPECT_EQ(Read(Request(8, 0, Body()), 9).outcome, EditresReading::kIgnored);
    EXPECT_EQ(Read(Request(8, 5, Body()), 9).outcome, EditresReading::kIgnored);
    /* Shorter than a header, it has no serial to compare. */
    const EditresReading cut = Read({8, 0, 0}, 9);
    EXPECT_EQ(cut.outcome, EditresReading::kFailure);
    EXPECT_EQ(cut.failure, "Client: Improperly formatted protocol request");
}

} // namespace
