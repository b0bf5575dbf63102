/* The decimal counter: carry, borrow, the zero test and the report. */
#include <cstring>

#include <gtest/gtest.h>

#include "AbacusInt.h"
#include "XTestEnv.h"

using namespace tallyrod;

namespace {

// The texts hold bars + 2 digits, highest place first, so one bar gives three digits.
struct CounterCase {
    const char *name;
    int bars;
    const char *before;
    int amount; /* positive adds, negative subtracts */
    // Counts decimal places from the right, from 0: amount 15 at place 2 adds 1500, turning 00000
    // into 01500.
    int place;
    const char *after;
};

/* Test names show the case's name. */
void PrintTo(const CounterCase &c, std::ostream *os) { *os << c.name; }

const CounterCase kCounterCases[] = {
    {"addNoCarry", 1, "003", 4, 0, "007"},
    {"addCarry", 1, "008", 5, 0, "013"},
    {"addHundredOnNine", 2, "0009", 100, 0, "0109"},
    {"carryRipples", 3, "09999", 1, 0, "10000"},
    {"carryIntoBothSparePlaces", 1, "099", 101, 0, "200"},
    {"addAtPlace", 3, "00000", 15, 2, "01500"},
    {"borrowOne", 1, "013", -5, 0, "008"},
    {"borrowTenLeavesUnits", 2, "0010", -10, 0, "0000"},
    {"borrowTwo", 2, "0020", -15, 0, "0005"},
    {"borrowRipples", 3, "10000", -1, 0, "09999"},
    {"subtractAtPlace", 3, "01500", -5, 2, "01000"},
};

class Counter : public testing::TestWithParam<CounterCase> {};

TEST_P(Counter, ChangesTheTextWithCarryAndBorrow)
{
    const CounterCase &c = GetParam();
    AbacusHost host({"*abacus.bars: " + std::to_string(c.bars)}, 400, 200, false);
    // digitCount includes the terminating null, hence the - 1. A case of the wrong length stops
    // here, before strcpy writes over the widget's own buffer.
    ASSERT_EQ(strlen(c.before), static_cast<size_t>(host.part().digitCount - 1));
    strcpy(host.part().digits, c.before);
    // The subtracting routine takes a magnitude, so -15 in the table is passed as 15.
    if (c.amount > 0)
        AddToDigits(host.abacus(), c.amount, c.place);
    else
        SubtractFromDigits(host.abacus(), -c.amount, c.place);
    EXPECT_EQ(host.Digits(), c.after);
}

INSTANTIATE_TEST_SUITE_P(Cases, Counter, testing::ValuesIn(kCounterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Counter, CarryAcrossAMillionNinesNeedsNoDeepStack)
{
    AbacusHost host({"*abacus.bars: 1000000"}, 400, 200, false);
    AbacusPart &a = host.part();
    // Fills all but the leading digit and the terminating null, so that adding 1 must carry
    // through every nine into digits[0].
    memset(a.digits + 1, '9', static_cast<size_t>(a.digitCount - 2));
    AddToDigits(host.abacus(), 1, 0);
    EXPECT_EQ(a.digits[0], '1');
    // The run of zeros reaches the full length only if the carry changed every nine; strspn stops
    // at the first other digit.
    EXPECT_EQ(strspn(a.digits + 1, "0"), static_cast<size_t>(a.digitCount - 2));
    SubtractFromDigits(host.abacus(), 1, 0);
    EXPECT_EQ(a.digits[0], '0');
    EXPECT_EQ(strspn(a.digits + 1, "9"), static_cast<size_t>(a.digitCount - 2));
}

TEST(Counter, ZeroTestLooksAtEveryDigit)
{
    AbacusHost host({"*abacus.bars: 3"}, 400, 200, false);
    // The nonzero digit stands first, last and in the middle, so a check of only one end would
    // fail a case.
    for (const char *text : {"00000", "10000", "00001", "00100"}) {
        strcpy(host.part().digits, text);
        EXPECT_EQ(CounterIsZero(host.abacus()), strcmp(text, "00000") == 0) << text;
    }
}

TEST(Counter, ReportDropsLeadingZerosButKeepsOneDigit)
{
    AbacusHost host({}, 400, 200, false);
    const std::pair<const char *, const char *> cases[] = {
        {"00000000000000", "0"},
        {"00000000000507", "507"},
        {"10000000000000", "10000000000000"},
        {"00000000000010", "10"},
    };
    for (const auto &[digits, shown] : cases) {
        strcpy(host.part().digits, digits);
        // The host gathers reports in a list; emptied here, it must then hold exactly one entry,
        // which also catches a doubled report.
        host.reports.clear();
        ReportValue(host.abacus());
        EXPECT_EQ(host.reports, std::vector<std::string>{shown}) << digits;
    }
}

} // namespace
