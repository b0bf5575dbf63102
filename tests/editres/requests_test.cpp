/*
 * Every editres command with each field of its request made wrong, against
 * the real programs: a list of entries that is empty, a list cut short, a
 * count or a length beyond the bytes that came, bytes left over, a command
 * the protocol does not have.  Each request gets its answer: a list of no
 * entries is well formed and answered with no entries (GetValues, which
 * reads one widget, and FindChild, which names one, are refused without
 * it); everything else is refused with the protocol's failure.  The
 * program then still answers a well-formed request, and ends at q with
 * status 0 and no word from the sanitizers.  And the resource editresBlock
 * refuses what it says.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "Binaries.h"
#include "EditresClient.h"
#include "LeakCheck.h"
#include "Program.h"
#include "RequestBytes.h"

namespace {

constexpr const char *kImproper = "Client: Improperly formatted protocol request";

// The numbers go out as they are in the second byte of a request, after the serial; the unscoped
// enum converts to the unsigned char that Request takes.
enum Command : unsigned char {
    kSendWidgetTree = 0,
    kSetValues = 1,
    kGetResources = 2,
    kGetGeometry = 3,
    kFindChild = 4,
    kGetValues = 5,
};

/* Every request has the serial 7. */
std::vector<unsigned char> Request(unsigned char command, const Body &body, long more = 0)
{
    // more changes only the length that the header claims, not the bytes sent: 1 claims a byte
    // that does not come, -1 leaves the last one uncounted.
    return Request(7, command, body, more);
}

// type decides which of the other two counts: the test compares body when it is 0 and text
// otherwise, and leaves the other one unread.
struct Expected {
    unsigned char type;
    std::vector<unsigned char> body; /* a formatted answer's body, or empty for the failure's text */
    std::string text;                /* a failure's text */
};

// The tables copy kRefused and kNoEntries while they are being built. Objects of one source file
// are initialized from top to bottom, so both must stay above the tables.
const Expected kRefused = {1, {}, kImproper};
// The two zero bytes are a 16-bit count of entries, 0, with nothing after it.
const Expected kNoEntries = {0, {0, 0}, ""};

// A widget's ids are known only once a program runs, after the tables are built, so a case holds a
// function that makes its request from the abacus' path. A lambda converts to this plain pointer
// only if it captures nothing.
struct Case {
    const char *name;
    std::vector<unsigned char> (*make)(const editres::WidgetPath &abacus);
    Expected expected;
};

using P = const editres::WidgetPath &;

/* A good first part of a SetValues or GetValues body. */
Body SetBars() { return std::move(Body().Str("bars").Str("String").Str("6")); }

/* ---- The table: each command, each of its fields made wrong ---- */

const std::vector<Case> kTreeCases = {
    {"a byte after the empty body", [](P) { return Request(kSendWidgetTree, Body().U8(0)); }, kRefused},
    {"a header that claims one byte", [](P) { return Request(kSendWidgetTree, Body(), 1); }, kRefused},
    {"a header that claims 4 GiB", [](P) { return Request(kSendWidgetTree, Body(), 0xffffffffL); }, kRefused},
    {"a byte beyond the header's length",
     [](P) {
         // The byte is added after the header was written, so the length still says 0 although one
         // byte follows. In the table's first case the header counts the extra byte.
         auto r = Request(kSendWidgetTree, Body());
         r.push_back(0);
         return r;
     },
     kRefused},
    {"five bytes of a header",
     [](P) {
         // A header has six bytes: the serial, the command and a length of four. Here the last
         // byte of the length is absent.
         return std::vector<unsigned char>{7, 0, 0, 0, 0};
     },
     kRefused},
    {"one byte", [](P) { return std::vector<unsigned char>{7}; }, kRefused},
};

// A SetValues body is name, type and value, then a 16-bit count of entries, each entry a 16-bit
// count of ids and the ids. SetBars gives the first three parts, so the cases built on it go wrong
// only in the list or in the header's length.
const std::vector<Case> kSetValuesCases = {
    {"no entries", [](P) { return Request(kSetValues, SetBars().U16(0)); }, kNoEntries},
    {"an entry of no ids", [](P) { return Request(kSetValues, SetBars().U16(1).Path({})); }, kRefused},
    {"two entries counted, one sent", [](P a) { return Request(kSetValues, SetBars().U16(2).Path(a)); },
     kRefused},
    {"65535 entries counted, one sent", [](P a) { return Request(kSetValues, SetBars().U16(65535).Path(a)); },
     kRefused},
    {"an entry of 65535 ids, one sent",
     [](P a) { return Request(kSetValues, SetBars().U16(1).Path(65535, {a.at(0)})); }, kRefused},
    {"ids cut short by one byte",
     [](P a) {
         // The body is finished, shortened and wrapped again with Raw, so the header's length fits
         // the bytes sent and only the last id is wrong: it has three of its four bytes.
         auto body = SetBars().U16(1).Path(a).Bytes();
         body.pop_back();
         return Request(kSetValues, Body().Raw(body));
     },
     kRefused},
    {"no count", [](P) { return Request(kSetValues, SetBars()); }, kRefused},
    {"a name longer than the bytes", [](P) { return Request(kSetValues, Body().Text(60000, "bars")); },
     kRefused},
    {"a value longer than the bytes",
     [](P) { return Request(kSetValues, Body().Str("bars").Str("String").Text(5, "6")); }, kRefused},
    {"no type", [](P) { return Request(kSetValues, Body().Str("bars")); }, kRefused},
    {"a value of another type than String",
     [](P a) { return Request(kSetValues, Body().Str("bars").Str("Int").Str("\6\0\0\0").U16(1).Path(a)); },
     kRefused},
    {"a header that claims one more byte",
     [](P a) { return Request(kSetValues, SetBars().U16(1).Path(a), 1); }, kRefused},
    {"a header that claims one byte less",
     [](P a) { return Request(kSetValues, SetBars().U16(1).Path(a), -1); }, kRefused},
    {"a byte after the entries", [](P a) { return Request(kSetValues, SetBars().U16(1).Path(a).U8(0)); },
     kRefused},
};

// The body is the list alone. Its counts have to be held against the bytes that are left: 65535
// ids would take 262140. In the last case the second entry has one byte, half of the id count it
// should start with.
const std::vector<Case> kGetResourcesCases = {
    {"no entries", [](P) { return Request(kGetResources, Body().U16(0)); }, kNoEntries},
    {"an empty body", [](P) { return Request(kGetResources, Body()); }, kRefused},
    {"an entry of no ids", [](P) { return Request(kGetResources, Body().U16(1).Path({})); }, kRefused},
    {"three entries counted, one sent", [](P a) { return Request(kGetResources, Body().U16(3).Path(a)); },
     kRefused},
    {"65535 entries counted, one sent", [](P a) { return Request(kGetResources, Body().U16(65535).Path(a)); },
     kRefused},
    {"an entry of 65535 ids, the abacus' sent",
     [](P a) { return Request(kGetResources, Body().U16(1).Path(65535, a)); }, kRefused},
    {"a header that claims 60000 more bytes",
     [](P a) { return Request(kGetResources, Body().U16(1).Path(a), 60000); }, kRefused},
    {"a byte after the entries", [](P a) { return Request(kGetResources, Body().U16(1).Path(a).U8(0)); },
     kRefused},
    {"a second entry's count alone", [](P a) { return Request(kGetResources, Body().U16(2).Path(a).U8(0)); },
     kRefused},
};

// The first request is spelled out byte by byte: serial 7, command 3, the length 2 in four bytes
// with the highest first, and the count 0 in two.
const std::vector<Case> kGetGeometryCases = {
    /* 01 03 00000002 0000, the request that once crashed the programs, with serial 7. */
    {"no entries", [](P) { return std::vector<unsigned char>{7, 3, 0, 0, 0, 2, 0, 0}; }, kNoEntries},
    {"an entry of no ids", [](P) { return Request(kGetGeometry, Body().U16(1).Path({})); }, kRefused},
    {"two entries counted, one sent", [](P a) { return Request(kGetGeometry, Body().U16(2).Path(a)); },
     kRefused},
    {"an entry of one id more than sent",
     [](P a) { return Request(kGetGeometry, Body().U16(1).Path(static_cast<unsigned>(a.size()) + 1, a)); },
     kRefused},
    {"a count cut in half", [](P) { return Request(kGetGeometry, Body().U8(0)); }, kRefused},
    {"a header that claims one more byte",
     [](P a) { return Request(kGetGeometry, Body().U16(1).Path(a), 1); }, kRefused},
    {"two bytes after the entries", [](P a) { return Request(kGetGeometry, Body().U16(1).Path(a).U16(0)); },
     kRefused},
};

// FindChild takes one path with no count of entries before it, then x and y of 16 bits each; half
// a point is an x without its y.
const std::vector<Case> kFindChildCases = {
    {"a list of no ids", [](P) { return Request(kFindChild, Body().Path({}).U16(10).U16(10)); }, kRefused},
    {"no point", [](P a) { return Request(kFindChild, Body().Path(a)); }, kRefused},
    {"half a point", [](P a) { return Request(kFindChild, Body().Path(a).U16(10)); }, kRefused},
    {"a list of 65535 ids, the abacus' sent",
     [](P a) { return Request(kFindChild, Body().Path(65535, a).U16(10).U16(10)); }, kRefused},
    {"an empty body", [](P) { return Request(kFindChild, Body()); }, kRefused},
    {"a header that claims 4 GiB",
     [](P a) { return Request(kFindChild, Body().Path(a).U16(10).U16(10), 0xfffffff0L); }, kRefused},
    {"a byte after the point", [](P a) { return Request(kFindChild, Body().Path(a).U16(10).U16(10).U8(0)); },
     kRefused},
};

// The body is a name, a count and the entries. A count of 0 is refused whether or not a path
// follows it. The overlong name misses by one: a length of 5 before the four letters of bars.
const std::vector<Case> kGetValuesCases = {
    {"no entries", [](P) { return Request(kGetValues, Body().Str("bars").U16(0)); }, kRefused},
    {"no entries and a list", [](P a) { return Request(kGetValues, Body().Str("bars").U16(0).Path(a)); },
     kRefused},
    {"an entry of no ids", [](P) { return Request(kGetValues, Body().Str("bars").U16(1).Path({})); },
     kRefused},
    {"the count and no list", [](P) { return Request(kGetValues, Body().Str("bars").U16(1)); }, kRefused},
    {"two entries counted, one sent",
     [](P a) { return Request(kGetValues, Body().Str("bars").U16(2).Path(a)); }, kRefused},
    {"an entry of 65535 ids, one sent",
     [](P a) { return Request(kGetValues, Body().Str("bars").U16(1).Path(65535, {a.at(0)})); }, kRefused},
    {"only the name", [](P) { return Request(kGetValues, Body().Str("bars")); }, kRefused},
    {"a name longer than the bytes", [](P) { return Request(kGetValues, Body().Text(5, "bars")); }, kRefused},
    {"an empty body", [](P) { return Request(kGetValues, Body()); }, kRefused},
    {"a header that claims 60000 more bytes",
     [](P a) { return Request(kGetValues, Body().Str("bars").U16(1).Path(a), 60000); }, kRefused},
    {"a byte after the entry",
     [](P a) { return Request(kGetValues, Body().Str("bars").U16(1).Path(a).U8(0)); }, kRefused},
};

// The header's length is judged before the command: 6 and 255 are called unknown, while 9, which
// claims 100 bytes too many, gets the failure of a malformed request. The command has to be
// printed unsigned for 255 to come back as 255.
const std::vector<Case> kUnknownCases = {
    {"command 6", [](P) { return Request(6, Body()); }, {1, {}, "Unknown Protocol request 6."}},
    {"command 255 with a body",
     [](P a) { return Request(255, Body().U16(1).Path(a)); },
     {1, {}, "Unknown Protocol request 255."}},
    {"command 9 whose header claims more than came", [](P) { return Request(9, Body(), 100); }, kRefused},
};

// The cases are held by pointer, so copies of a Table in the test parameters share the static
// vectors. command becomes part of a test's name, where googletest takes only letters, digits and
// underscores.
struct Table {
    const char *command;
    const std::vector<Case> *cases;
};

const Table kTables[] = {
    {"SendWidgetTree", &kTreeCases},       {"SetValues", &kSetValuesCases},
    {"GetResources", &kGetResourcesCases}, {"GetGeometry", &kGetGeometryCases},
    {"FindChild", &kFindChildCases},       {"GetValues", &kGetValuesCases},
    {"UnknownCommand", &kUnknownCases},
};

class MalformedRequests : public testing::TestWithParam<std::tuple<Binary, Table>> {};

// The cases go one after another to the same process, so harm that one does to the program can
// still show in a later answer, in the value of bars or at the exit.
TEST_P(MalformedRequests, AreAnsweredWithTheFailureOrNoEntriesAndTheProgramGoesOn)
{
    const auto &[binary, table] = GetParam();
    const LeakCheck leaks;
    // The 6 has to agree with the 0x00000006 read back after each case. It is not the default,
    // which values_test.cpp reads as 0x0000000c.
    Program program(binary.path, binary.name, {"-bars", "6"});
    const Window abacus = program.FindAbacus(binary.motif);
    ASSERT_NE(abacus, 0u) << program.Stderr();
    const Window shell = program.Shell();
    XSync(program.display(), False); /* the program's window is watched before it can end */
    editres::Client client;
    const auto tree = client.Tree(shell);
    ASSERT_TRUE(tree) << client.Error();
    const auto entry = editres::FindEntry(*tree, "abacus");
    ASSERT_TRUE(entry);
    for (const Case &c : *table.cases) {
        SCOPED_TRACE(c.name);
        // The 7 is the serial that starts each request of the tables, the hand-written ones
        // included. Without an answer the test stops, since the lines below read it.
        const auto answer = client.Send(shell, c.make(entry->path), {7});
        ASSERT_TRUE(answer) << client.Error() << "\n" << program.Stderr();
        EXPECT_EQ(answer->type, c.expected.type);
        if (c.expected.type == 0)
            EXPECT_EQ(answer->body, c.expected.body);
        else
            EXPECT_EQ(answer->Text(), c.expected.text);
        /* Nothing was set: bars is still 6. */
        EXPECT_EQ(client.GetValue(shell, entry->path, "bars"), "0x00000006") << client.Error();
    }
    // The program is ended by its own key, not killed, so that it exits with a status of its own.
    // Its stderr is searched only after Wait, because leaks are reported at exit.
    user::TypeQuit(program.display(), abacus);
    EXPECT_EQ(program.Wait(), 0) << program.Stderr();
    EXPECT_FALSE(HasSanitizerReport(program.Stderr())) << program.Stderr();
}

INSTANTIATE_TEST_SUITE_P(Commands, MalformedRequests,
                         testing::Combine(testing::ValuesIn(Binaries()), testing::ValuesIn(kTables)),
                         [](const testing::TestParamInfo<std::tuple<Binary, Table>> &info) {
                             // Each table runs once per binary, so both parts are needed to keep
                             // the names apart: a binary named tallyrodm gives
                             // tallyrodm_SendWidgetTree for the first table.
                             return std::get<0>(info.param).name + "_" + std::get<1>(info.param).command;
                         });

/* editresBlock refuses new values, or every request; the program goes on. */
class EditresBlock : public testing::TestWithParam<Binary> {};

// The resource is given on the command line, so each value gets a program of its own. none is the
// control: there the same SetValue succeeds, which shows that the refusal under setValues comes
// from the resource.
TEST_P(EditresBlock, RefusesNewValuesOrEveryRequest)
{
    for (const char *block : {"setValues", "ALL", "none"}) {
        SCOPED_TRACE(block);
        Program program(GetParam().path, GetParam().name,
                        {"-bars", "6", "-xrm", std::string("*editresBlock: ") + block});
        const Window abacus = program.FindAbacus(GetParam().motif);
        ASSERT_NE(abacus, 0u) << program.Stderr();
        const Window shell = program.Shell();
        XSync(program.display(), False);
        editres::Client client;
        const bool all = std::string(block) == "ALL";
        const auto tree = client.Tree(shell);
        // Under ALL even the tree is refused, and without it there is no path to set or read a
        // value with, so that round checks only the error text.
        EXPECT_EQ(tree.has_value(), !all) << client.Error();
        if (all) {
            EXPECT_EQ(client.Error(), "the program answered: This client has blocked all Editres commands.");
        } else {
            ASSERT_TRUE(tree);
            const auto entry = editres::FindEntry(*tree, "abacus");
            ASSERT_TRUE(entry);
            const bool setValues = std::string(block) == "setValues";
            // 4 differs from the 6 of the command line, so the value read back below tells whether
            // the request took effect. Reading stays allowed under setValues.
            const auto set = client.SetValue(shell, entry->path, "bars", "4");
            EXPECT_EQ(set.has_value(), !setValues);
            if (setValues) {
                EXPECT_EQ(client.Error(),
                          "the program answered: This client has blocked all SetValues requests.");
            }
            EXPECT_EQ(client.GetValue(shell, entry->path, "bars"), setValues ? "0x00000006" : "0x00000004");
        }
        user::TypeQuit(program.display(), abacus);
        EXPECT_EQ(program.Wait(), 0) << program.Stderr();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, EditresBlock, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
