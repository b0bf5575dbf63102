/*
 * ValidateResources over any values.  Afterwards every field lies in its
 * range, a field that was in range is untouched, each repair gave exactly
 * one warning, the warnings come in the order of the checks, and a second
 * validation finds nothing more to repair.
 *
 * Input, read from the front: per field a mode byte and a value; the mode
 * picks a small value, a value near a limit or any 32-bit value.
 */
#include <climits>
#include <cstring>

#include "FakeServer.h"
#include "Limits.h"

namespace {

int ChooseValue(fake::Input &in)
{
    constexpr int kEdges[] = {INT_MIN,
                              INT_MIN + 1,
                              -1,
                              0,
                              1,
                              9,
                              10,
                              11,
                              12,
                              limits::kHere.maxSpaces,
                              limits::kHere.maxSpaces + 1,
                              limits::kHere.maxBars,
                              limits::kHere.maxBars + 1,
                              INT_MAX};
    switch (in.U8() % 4) {
    case 0:
        return static_cast<int>(in.Range(-3, 13));
    case 1:
        return kEdges[in.U8() % (sizeof kEdges / sizeof kEdges[0])];
    default:
        return static_cast<int>(in.U32());
    }
}

/* One check of the table, in the order the widget makes them. */
struct Check {
    int AbacusPart::*field; /* a plain int field, or */
    int deck;               /* with beadsOf / factorOf: the deck's field */
    int BeadDeck::*deckField;
    long long low, high;
    const char *warning; /* for a value below low, or any bad value when tooLarge is null */
    const char *tooLarge;
    int replacement;
};

int &FieldOf(AbacusPart &a, const Check &c)
{
    return c.field != nullptr ? a.*c.field : a.decks[c.deck].*c.deckField;
}

const Check kChecks[] = {
    {&AbacusPart::base, 0, nullptr, 10, 10, "Base in this version must be 10", nullptr, 10},
    {&AbacusPart::bars, 0, nullptr, 1, limits::kHere.maxBars, "Number of Bars out of bounds, use 1..MAXINT",
     limits::kHere.barsTooLarge, 12},
    {nullptr, DECK_TOP, &BeadDeck::beads, 1, 10, "Number of Top Beads out of bounds, use 1..10", nullptr, 2},
    {nullptr, DECK_BOTTOM, &BeadDeck::beads, 1, 10, "Number of Bottom Beads out of bounds, use 1..10",
     nullptr, 5},
    {&AbacusPart::spaces, 0, nullptr, 1, limits::kHere.maxSpaces, "Number of Spaces out of bounds, use 1..MAXINT",
     limits::kHere.spacesTooLarge, 2},
    {nullptr, DECK_TOP, &BeadDeck::factor, 1, 10, "Factor of Top Beads out of bounds, use 1..10", nullptr, 5},
    {nullptr, DECK_BOTTOM, &BeadDeck::factor, 1, 10, "Factor of Bottom Beads out of bounds, use 1..10",
     nullptr, 1},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fake::Input in(data, size);
    fake::Abacus abacus;
    AbacusPart &a = abacus.part();

    for (const Check &c : kChecks)
        FieldOf(a, c) = ChooseValue(in);
    a.delay = ChooseValue(in);
    a.decks[DECK_TOP].orient = static_cast<Boolean>(in.U8());
    a.decks[DECK_BOTTOM].orient = static_cast<Boolean>(in.U8());
    abacus.widget()->core.width = in.U16();
    abacus.widget()->core.height = in.U16();
    a.foreground = in.U32();
    a.beadColor = in.U32();
    a.beadBorder = in.U32();

    AbacusRec before;
    memcpy(&before, abacus.widget(), sizeof before);
    AbacusPart &old = before.abacus;

    std::vector<std::string> expected;
    AbacusPart want = old;
    for (const Check &c : kChecks) {
        int &value = FieldOf(want, c);
        if (value < c.low || (value > c.high && c.tooLarge == nullptr)) {
            expected.emplace_back(c.warning);
            value = c.replacement;
        } else if (value > c.high) {
            expected.emplace_back(c.tooLarge);
            value = c.replacement;
        }
    }
    if (want.delay < 0) {
        expected.emplace_back("Delay out of bounds, use 0..MAXINT");
        /* The most negative delay has no opposite; the widget makes it the longest. */
        want.delay = want.delay == INT_MIN ? INT_MAX : -want.delay;
    }

    fake::Clear();
    tallyrod::ValidateResources(abacus.widget());
    std::size_t i = 0;
    while (i < fake::warnings.size() && i < expected.size() && fake::warnings[i] == expected[i])
        i++;
    FUZZ_CHECK(i == fake::warnings.size() && i == expected.size(),
               "warning %zu is \"%s\", expected \"%s\" (%zu warnings, %zu expected)", i,
               i < fake::warnings.size() ? fake::warnings[i].c_str() : "(none)",
               i < expected.size() ? expected[i].c_str() : "(none)", fake::warnings.size(), expected.size());
    for (const Check &c : kChecks) {
        const int value = FieldOf(a, c);
        FUZZ_CHECK(value >= c.low && value <= c.high, "%s left at %d", c.warning, value);
        FUZZ_CHECK(value == FieldOf(want, c), "%s: %d became %d, expected %d", c.warning, FieldOf(old, c),
                   value, FieldOf(want, c));
    }
    FUZZ_CHECK(a.delay == want.delay, "delay %d became %d, expected %d", old.delay, a.delay, want.delay);

    /* Nothing outside the checked fields moves. */
    AbacusRec after;
    memcpy(&after, abacus.widget(), sizeof after);
    for (const Check &c : kChecks)
        FieldOf(after.abacus, c) = FieldOf(old, c);
    after.abacus.delay = old.delay;
    FUZZ_CHECK(memcmp(&after, &before, sizeof after) == 0,
               "ValidateResources changed a field it does not check");

    fake::Clear();
    memcpy(&after, abacus.widget(), sizeof after);
    tallyrod::ValidateResources(abacus.widget());
    FUZZ_CHECK(fake::warnings.empty(), "validating repaired values warns again: \"%s\"",
               fake::warnings[0].c_str());
    FUZZ_CHECK(memcmp(&after, abacus.widget(), sizeof after) == 0, "validating repaired values changes them");
    fake::Clear();
    return 0;
}
