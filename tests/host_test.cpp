/*
 * The widget in a host program that does what the two programs never do:
 * drives the widget's actions while it has no window, runs an interval
 * timer whose signals arrive during the pauses of a move, and converts int
 * resources of its own.
 */
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <iterator>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/StringDefs.h>

#include "RequestRecorder.h"
#include "XTestEnv.h"

namespace {

/* ---- Actions while the widget has no window ---- */

int xErrors = 0;
int CountError(Display *, XErrorEvent *)
{
    xErrors++;
    return 0;
}

/* The drawing requests among what the recorder caught. */
std::vector<std::string> Drawing(const std::vector<std::string> &recorded)
{
    std::vector<std::string> drawing;
    std::copy_if(recorded.begin(), recorded.end(), std::back_inserter(drawing), [](const std::string &call) {
        return call.rfind("XFill", 0) == 0 || call.rfind("XDraw", 0) == 0;
    });
    return drawing;
}

enum class Windowless { beforeRealize, afterUnrealize };

class WithoutAWindow : public testing::TestWithParam<Windowless> {};

TEST_P(WithoutAWindow, ActionsAndNewValuesSendNothingAndStillReport)
{
    AbacusHost host({"*abacus.delay: 0"}, 400, 200, GetParam() == Windowless::afterUnrealize);
    if (GetParam() == Windowless::afterUnrealize) {
        host.WaitForFirstReport();
        XtUnrealizeWidget(host.shell());
        host.Flush();
    }
    ASSERT_EQ(XtWindow(host.widget()), static_cast<Window>(None));
    host.reports.clear();
    const XErrorHandler previous = XSetErrorHandler(CountError);
    xErrors = 0;
    recorder::Start();

    const auto [x3, y3] = CellCentre(host.part(), DECK_BOTTOM, 0, 3);
    const auto [tx, ty] = CellCentre(host.part(), DECK_TOP, 1, 4);
    const auto [x1, y1] = CellCentre(host.part(), DECK_BOTTOM, 0, 1);
    host.Click(x3, y3); /* one bead up on rail 0 */
    host.Click(tx, ty); /* both upper beads of rail 1 to the bar */
    host.Press(x1, y1); /* the bead that just went up */
    host.Action("clear");
    host.Release(0, 0); /* the pressed slot is in the gap now: nothing moves */
    Arg colour;
    XtSetArg(colour, XtNbeadColor, host.Color("green"));
    XtSetValues(host.widget(), &colour, 1);
    XSync(host.display(), False);

    EXPECT_EQ(Drawing(recorder::Stop(host.part())), std::vector<std::string>{});
    EXPECT_EQ(xErrors, 0);
    XSetErrorHandler(previous);
    EXPECT_EQ(host.reports, (std::vector<std::string>{"1", "101", "100", "0"}));
    EXPECT_EQ(host.Digits(), std::string(14, '0'));
}

INSTANTIATE_TEST_SUITE_P(Widget, WithoutAWindow,
                         testing::Values(Windowless::beforeRealize, Windowless::afterUnrealize),
                         [](const auto &info) {
                             return info.param == Windowless::beforeRealize ? "beforeRealize"
                                                                            : "afterUnrealize";
                         });

/* ---- The host's interval timer during a move ---- */

volatile sig_atomic_t alarms = 0;
void CountAlarm(int) { alarms = alarms + 1; }

TEST(HostSignals, APauseLastsItsWholeDelayWhateverSignalsArrive)
{
    constexpr int kDelay = 500;
    AbacusHost host({"*abacus.delay: " + std::to_string(kDelay)});
    host.WaitForFirstReport();
    const auto [x, y] = CellCentre(host.part(), DECK_BOTTOM, 0, 3);

    /* As a host would set it up: the timer's signals restart what they can. */
    struct sigaction action = {}, previous = {};
    action.sa_handler = CountAlarm;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGALRM, &action, &previous), 0);
    const itimerval every50ms = {{0, 50000}, {0, 50000}}, off = {};
    alarms = 0;
    ASSERT_EQ(setitimer(ITIMER_REAL, &every50ms, nullptr), 0);

    /* A move over two spaces has one pause. */
    const auto start = std::chrono::steady_clock::now();
    host.Click(x, y);
    const auto took = std::chrono::steady_clock::now() - start;
    const int caught = alarms;
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);

    EXPECT_GE(caught, 2) << "signals during the move";
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), kDelay);
    EXPECT_EQ(host.reports.back(), "1");
}

/* ---- Int resources of a host ---- */

/* A text through the conversion the host's resources get, and through the toolkit's own. */
std::optional<int> Converted(Widget w, const char *text)
{
    int value = 0;
    XrmValue from = {static_cast<unsigned>(strlen(text) + 1), const_cast<XPointer>(text)};
    XrmValue to = {sizeof value, reinterpret_cast<XPointer>(&value)};
    if (!XtConvertAndStore(w, XtRString, &from, XtRInt, &to))
        return std::nullopt;
    return value;
}

std::optional<int> ToolkitConverted(Display *display, const char *text)
{
    int value = 0;
    XrmValue from = {static_cast<unsigned>(strlen(text) + 1), const_cast<XPointer>(text)};
    XrmValue to = {sizeof value, reinterpret_cast<XPointer>(&value)};
    Cardinal none = 0;
    if (!XtCvtStringToInt(display, nullptr, &none, &from, &to, nullptr))
        return std::nullopt;
    return value;
}

TEST(HostIntegers, TextsThatFitAnIntConvertAsTheToolkitsOwnConversionDoes)
{
    AbacusHost host;
    /* Blanks and tabs around, signs, leading zeros, the ends of the range, and texts that are no number. */
    const char *const texts[] = {"0",          "7",           " 7",
                                 "\t7\t ",     "+7",          "-7",
                                 "-0",         "007",         "",
                                 " ",          "+",           "-",
                                 "2147483647", "-2147483648", "00000000000000000000000012",
                                 "- 7",        "+-7",         "7 7",
                                 "7x",         "0x10",        "1e3",
                                 "\n7",        "7\n",         "--1",
                                 "5.5",        "\v7"};
    for (const char *text : texts) {
        WarningLog::Clear();
        const std::optional<int> toolkit = ToolkitConverted(host.display(), text);
        const std::vector<std::string> toolkitWarnings = WarningLog::Named();
        WarningLog::Clear();
        EXPECT_EQ(Converted(host.widget(), text), toolkit) << '"' << text << '"';
        EXPECT_EQ(WarningLog::Named(), toolkitWarnings) << '"' << text << '"';
    }
}

TEST(HostIntegers, NumbersBeyondAnIntAreRefusedWithTheToolkitsWarning)
{
    AbacusHost host;
    const char *const texts[] = {"2147483648",    "-2147483649",          "4294967301",
                                 " +4294967297 ", "99999999999999999999", "-99999999999999999999999999999"};
    for (const char *text : texts) {
        WarningLog::Clear();
        EXPECT_EQ(Converted(host.widget(), text), std::nullopt) << text;
        EXPECT_EQ(WarningLog::Named(),
                  std::vector<std::string>{std::string("conversionError ") + text + " Int"});
    }
}

/*
 * The toolkit keeps every conversion from a string to an int, a failed one
 * too, for the life of the process (the widget's converter is registered
 * for all application contexts, and no end of one flushes it), so a text
 * that another test converted before would be refused here without a
 * warning.  So the host is made in a process of its own, as a program's
 * start is: the death test's "threadsafe" style runs the binary afresh for
 * it, with this test alone.
 */
TEST(HostIntegers, AResourceBeyondAnIntTakesItsDefault)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            WarningLog::Clear();
            {
                AbacusHost host({"*abacus.bars: 4294967301", "*abacus.delay: -4294967196"});
                std::cerr << "bars " << host.part().bars << ", delay " << host.part().delay << "\n";
            }
            for (const std::string &warning : WarningLog::Named())
                std::cerr << warning << "\n";
            std::cerr.flush();
            _exit(0);
        },
        testing::ExitedWithCode(0),
        "^bars 12, delay 100\n"
        "conversionError 4294967301 Int\n"
        "conversionError -4294967196 Int\n$");
    GTEST_FLAG_SET(death_test_style, style);
}

} // namespace
