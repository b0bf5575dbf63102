/*
 * editres from the side of a broken or hostile client: requests that do not
 * parse and messages that name no editres selection.  Each program must
 * answer what it can answer (with an error where the request is bad), take
 * no selection it was not asked to, and go on: a later request is answered,
 * a click still shows in the title, q still ends it with status 0, and no
 * sanitizer has a word.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include <X11/Xatom.h>

#include "Binaries.h"
#include "EditresClient.h"
#include "LeakCheck.h"
#include "Program.h"
#include "RequestBytes.h"

namespace {

constexpr const char *kImproper = "Client: Improperly formatted protocol request";
constexpr const char *kNoWidget = "This widget no longer exists in the client.";

enum Command : unsigned char { kSetValues = 1, kGetResources = 2, kFindChild = 4, kGetValues = 5 };

struct RequestCase {
    const char *name;
    /* The request, for the abacus' widget path. */
    std::vector<unsigned char> (*make)(unsigned char serial, const editres::WidgetPath &abacus);
    unsigned char answerType; /* 0 formatted, 1 failure */
    const char *answer;       /* the failure's text, or a formatted GetValues' value */
};

const RequestCase kRequests[] = {
    {"GetValuesWithAnEmptyBody", [](unsigned char s, const editres::WidgetPath &) { return Request(s, kGetValues, {}); },
     1, kImproper},
    {"GetValuesWithOnlyTheName",
     [](unsigned char s, const editres::WidgetPath &) { return Request(s, kGetValues, Body().Str("bars")); }, 1,
     kImproper},
    {"GetValuesWithTheCountAndNoList",
     [](unsigned char s, const editres::WidgetPath &) { return Request(s, kGetValues, Body().Str("bars").U16(1)); },
     1, kImproper},
    {"GetValuesWithAListOf65535IdsCutShort",
     [](unsigned char s, const editres::WidgetPath &a) {
         return Request(s, kGetValues, Body().Str("bars").U16(1).U16(65535).U32(a.at(0)));
     },
     1, kImproper},
    {"GetValuesWithACountOf0AndAList",
     [](unsigned char s, const editres::WidgetPath &a) {
         return Request(s, kGetValues, Body().Str("bars").U16(0).Path(a));
     },
     1, kImproper},
    {"GetValuesWhoseHeaderClaimsMoreThanCame",
     [](unsigned char s, const editres::WidgetPath &a) {
         return Request(s, kGetValues, Body().Str("bars").U16(1).Path(a), 60000);
     },
     1, kImproper},
    {"ShorterThanAHeader",
     [](unsigned char s, const editres::WidgetPath &) { return std::vector<unsigned char>{s, kGetValues, 0}; }, 1,
     kImproper},
    {"GetResourcesOfAListOfNoWidgets",
     [](unsigned char s, const editres::WidgetPath &) {
         return Request(s, kGetResources, Body().U16(1).U16(0));
     },
     1, kImproper},
    {"GetResourcesWithFewerListsThanCounted",
     [](unsigned char s, const editres::WidgetPath &a) { return Request(s, kGetResources, Body().U16(3).Path(a)); },
     1, kImproper},
    {"SetValuesOfACallbackListAsRawBytes",
     [](unsigned char s, const editres::WidgetPath &a) {
         return Request(s, kSetValues, Body().Str("selectCallback").Str("Callback").Str("ABCDEFGH").U16(1).Path(a));
     },
     1, kImproper},
    {"SetValuesWithNoWidgets",
     [](unsigned char s, const editres::WidgetPath &) {
         return Request(s, kSetValues, Body().Str("bars").Str("String").Str("4"));
     },
     1, kImproper},
    {"FindChildWithoutAPoint",
     [](unsigned char s, const editres::WidgetPath &a) { return Request(s, kFindChild, Body().Path(a)); }, 1,
     kImproper},
    /* Requests that parse are answered as before. */
    {"GetValuesOfAWidgetNoneHas",
     [](unsigned char s, const editres::WidgetPath &) {
         return Request(s, kGetValues, Body().Str("bars").U16(1).Path({0x1234}));
     },
     0, kNoWidget},
    {"AnUnknownCommand", [](unsigned char s, const editres::WidgetPath &) { return Request(s, 9, {}); }, 1,
     "Unknown Protocol request 9."},
};

/* The value in a formatted GetValues answer: a count of 1 and a string. */
std::string GetValuesText(const editres::Answer &answer)
{
    if (answer.body.size() < 2)
        return "";
    editres::Answer rest{answer.type, {answer.body.begin() + 2, answer.body.end()}};
    return rest.Text();
}

bool IsNumber(const std::optional<std::string> &value, long number)
{
    char *end = nullptr;
    return value && !value->empty() && strtol(value->c_str(), &end, 0) == number && *end == '\0';
}

/* A started program with its shell, abacus window and the abacus' editres path. */
struct Target {
    explicit Target(const Binary &binary) : program(binary.path, binary.name, {"-delay", "0"})
    {
        abacus = program.FindAbacus(binary.motif);
        shell = program.Shell();
        XSync(program.display(), False); /* the program's window is watched before it can end */
        const auto tree = client.Tree(shell);
        if (!tree)
            return;
        if (const auto entry = editres::FindEntry(*tree, "abacus"))
            path = entry->path;
    }

    /* The program still answers, takes a click (tallyrod shows it in the
     * title) and q, and ends with status 0 and no sanitizer report. */
    void ExpectStillWorking(const Binary &binary)
    {
        EXPECT_TRUE(IsNumber(client.GetValue(shell, path, "bars"), 12)) << client.Error();
        if (!binary.motif) {
            EXPECT_TRUE(program.WaitForTitle("tallyrod =0"));
            user::ClickBead(program.display(), abacus, DECK_BOTTOM, 0, 3);
            EXPECT_TRUE(program.WaitForTitle("tallyrod =1")) << program.Title();
        }
        user::TypeQuit(program.display(), abacus);
        EXPECT_EQ(program.Wait(), 0) << program.Stderr();
        EXPECT_FALSE(HasSanitizerReport(program.Stderr())) << program.Stderr();
    }

    LeakCheck leaks;
    Program program;
    editres::Client client;
    Window shell = 0;
    Window abacus = 0;
    editres::WidgetPath path;
};

class HostileEditres : public testing::TestWithParam<Binary> {};

TEST_P(HostileEditres, MalformedRequestsAreAnsweredWithAnErrorAndTheProgramGoesOn)
{
    Target target(GetParam());
    ASSERT_NE(target.abacus, 0u) << target.program.Stderr();
    ASSERT_FALSE(target.path.empty()) << target.client.Error();
    unsigned char serial = 100;
    for (const RequestCase &c : kRequests) {
        SCOPED_TRACE(c.name);
        serial++;
        const auto answer = target.client.Send(target.shell, c.make(serial, target.path), {serial});
        ASSERT_TRUE(answer) << target.client.Error() << "\n" << target.program.Stderr();
        EXPECT_EQ(answer->type, c.answerType);
        EXPECT_EQ(answer->type == 0 ? GetValuesText(*answer) : answer->Text(), c.answer);
    }
    target.ExpectStillWorking(GetParam());
}

struct MessageCase {
    const char *name;
    /* The selection named, given the display (None: the client's own). */
    Atom (*selection)(Display *display);
    long version;
};

const MessageCase kMessages[] = {
    {"NamingNoSelection", [](Display *) { return Atom{None}; }, 5},
    {"NamingAnAtomTheServerDoesNotKnow", [](Display *) { return Atom{0x1fffffff}; }, 5},
    {"NamingPrimary", [](Display *) { return Atom{XA_PRIMARY}; }, 5},
    {"NamingPrimaryWithAnotherVersion", [](Display *) { return Atom{XA_PRIMARY}; }, 4},
    {"NamingAnotherClientsSelection",
     [](Display *display) { return XInternAtom(display, "CLIPBOARD", False); }, 4},
};

TEST_P(HostileEditres, MessagesNamingNoEditresSelectionAreDroppedAndNoSelectionIsTaken)
{
    Target target(GetParam());
    ASSERT_NE(target.abacus, 0u) << target.program.Stderr();
    ASSERT_FALSE(target.path.empty()) << target.client.Error();
    Display *display = target.client.display();
    /* An owner of PRIMARY and CLIPBOARD that the program must leave them to. */
    const Window owner = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    XSetSelectionOwner(display, XA_PRIMARY, owner, CurrentTime);
    XSetSelectionOwner(display, clipboard, owner, CurrentTime);
    unsigned char serial = 200;
    for (const MessageCase &c : kMessages) {
        SCOPED_TRACE(c.name);
        target.client.Announce(target.shell, {++serial, c.version, c.selection(display)});
        /* Events are handled in order: once the next request is answered, the message was. */
        EXPECT_TRUE(target.client.Tree(target.shell)) << target.client.Error() << "\n" << target.program.Stderr();
        EXPECT_EQ(XGetSelectionOwner(display, XA_PRIMARY), owner);
        EXPECT_EQ(XGetSelectionOwner(display, clipboard), owner);
    }
    /* Its own selection with another version gets the version it speaks. */
    const auto mismatch = target.client.Send(target.shell, {}, {++serial, 4});
    ASSERT_TRUE(mismatch) << target.client.Error();
    EXPECT_EQ(mismatch->type, 2);
    target.ExpectStillWorking(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Programs, HostileEditres, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
