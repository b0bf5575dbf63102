/*
 * X errors caused by answering editres (common/EditresErrors.cpp), from the
 * side of the program that sends the requests: an error for a request sent
 * inside a scope, reported however much later, is a warning and no more;
 * every other error reaches the handler that was there before, as it did.
 * The errors are real ones from the server: frees of a pixmap that does
 * not exist.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <X11/Intrinsic.h>

#include "EditresErrors.h"

namespace {

/* The serials of the errors that reached the handler before the scopes'. */
std::vector<unsigned long> passedOn;
/* The toolkit warnings written. */
std::vector<std::string> warnings;

int Record(Display *, XErrorEvent *error)
{
    passedOn.push_back(error->serial);
    return 0;
}

void Warn(String name, String, String, String, String *, Cardinal *) { warnings.emplace_back(name); }

class Errors : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        XSetErrorHandler(Record);
        XtSetWarningMsgHandler(Warn);
    }
    void SetUp() override
    {
        passedOn.clear();
        warnings.clear();
    }

    /* A request the server refuses; its serial. */
    static unsigned long Refused()
    {
        const unsigned long serial = NextRequest(display);
        XFreePixmap(display, 0x1);
        return serial;
    }

    static Display *display;
};

Display *Errors::display = nullptr;

TEST_F(Errors, InsideAScopeAreWarningsEvenWhenTheyComeAfterIt)
{
    {
        const EditresErrorScope scope(display);
        Refused();
        Refused();
    }
    XSync(display, False);
    EXPECT_EQ(passedOn, std::vector<unsigned long>{});
    EXPECT_EQ(warnings, (std::vector<std::string>{"editresXError", "editresXError"}));
}

TEST_F(Errors, InsideAQuietScopeAreNotEvenWarnings)
{
    {
        const EditresErrorScope scope(display, true);
        Refused();
    }
    XSync(display, False);
    EXPECT_EQ(passedOn, std::vector<unsigned long>{});
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

TEST_F(Errors, BeforeBetweenAndAfterScopesReachTheHandlerThatWasThere)
{
    const unsigned long before = Refused();
    {
        const EditresErrorScope scope(display);
        Refused();
    }
    const unsigned long between = Refused();
    {
        const EditresErrorScope scope(display);
        Refused();
    }
    const unsigned long after = Refused();
    XSync(display, False);
    EXPECT_EQ(passedOn, (std::vector<unsigned long>{before, between, after}));
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(Errors, ReportedWhileTheScopeLivesAreWarnings)
{
    const EditresErrorScope scope(display);
    /* A round trip: the server's error comes back inside it. */
    EXPECT_EQ(XGetAtomName(display, 0x1fffffff), nullptr);
    EXPECT_EQ(passedOn, std::vector<unsigned long>{});
    EXPECT_EQ(warnings, std::vector<std::string>{"editresXError"});
}

} // namespace
