/*
 * ValidateResources over any values, held to the repair's rules as the
 * manual states them: afterwards every checked resource lies in its range;
 * a value that was in range is kept; a value out of range becomes the
 * resource's default (as the widget's resource list gives it), the delay
 * its absolute value; each repair gives exactly one warning, the manual's
 * text for that resource and side of its range, in the order of the checks;
 * nothing else changes, and a second validation finds nothing to repair.
 *
 * Input, read from the front: per field a mode byte and a value; the mode
 * picks a small value, a value near a limit or any 32-bit value.
 */
#include <climits>
#include <cstdlib>
#include <cstring>

#include <X11/StringDefs.h>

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

/* A checked resource as the manual states it, in the order of the checks:
 * its name, where its value lies, its range and the warnings for a value
 * below and above that range. */
struct Resource {
    const char *name;
    int AbacusPart::*field; /* a plain int field, or */
    int deck;               /* with beads or factor: the deck's field */
    int BeadDeck::*deckField;
    long long low, high;
    const char *below, *above;
};

int &FieldOf(AbacusPart &a, const Resource &r)
{
    return r.field != nullptr ? a.*r.field : a.decks[r.deck].*r.deckField;
}

const Resource kResources[] = {
    {XtNbase, &AbacusPart::base, 0, nullptr, 10, 10, "Base in this version must be 10",
     "Base in this version must be 10"},
    {XtNbars, &AbacusPart::bars, 0, nullptr, 1, limits::kHere.maxBars,
     "Number of Bars out of bounds, use 1..MAXINT", limits::kHere.barsTooLarge},
    {XtNtopNumber, nullptr, DECK_TOP, &BeadDeck::beads, 1, 10, "Number of Top Beads out of bounds, use 1..10",
     "Number of Top Beads out of bounds, use 1..10"},
    {XtNbottomNumber, nullptr, DECK_BOTTOM, &BeadDeck::beads, 1, 10,
     "Number of Bottom Beads out of bounds, use 1..10", "Number of Bottom Beads out of bounds, use 1..10"},
    {XtNspaces, &AbacusPart::spaces, 0, nullptr, 1, limits::kHere.maxSpaces,
     "Number of Spaces out of bounds, use 1..MAXINT", limits::kHere.spacesTooLarge},
    {XtNtopFactor, nullptr, DECK_TOP, &BeadDeck::factor, 1, 10,
     "Factor of Top Beads out of bounds, use 1..10", "Factor of Top Beads out of bounds, use 1..10"},
    {XtNbottomFactor, nullptr, DECK_BOTTOM, &BeadDeck::factor, 1, 10,
     "Factor of Bottom Beads out of bounds, use 1..10", "Factor of Bottom Beads out of bounds, use 1..10"},
    {XtNdelay, &AbacusPart::delay, 0, nullptr, 0, INT_MAX, "Delay out of bounds, use 0..MAXINT", nullptr},
};

/* What a repair gives a value out of range: the resource's default, from
 * the widget's own resource list (still as the class record holds it, the
 * toolkit not having compiled it), or for the delay its absolute value,
 * the most negative int, which has none, becoming the largest. */
int Repaired(const Resource &r, int value)
{
    if (r.field == &AbacusPart::delay)
        return value == INT_MIN ? INT_MAX : -value;
    const CoreClassPart &core = abacusWidgetClass->core_class;
    FUZZ_CHECK(!core.class_inited, "the class was initialised, its resource list compiled");
    for (Cardinal i = 0; i < core.num_resources; i++) {
        const XtResource &resource = core.resources[i];
        if (strcmp(resource.resource_name, r.name) == 0) {
            FUZZ_CHECK(strcmp(resource.default_type, XtRString) == 0, "%s has no default text", r.name);
            return atoi(static_cast<const char *>(resource.default_addr));
        }
    }
    FUZZ_CHECK(false, "no resource %s", r.name);
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fake::Input in(data, size);
    fake::Abacus abacus;
    AbacusPart &a = abacus.part();

    for (const Resource &r : kResources)
        FieldOf(a, r) = ChooseValue(in);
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

    fake::Clear();
    tallyrod::ValidateResources(abacus.widget());

    std::size_t warning = 0; /* the next warning to be accounted for */
    for (const Resource &r : kResources) {
        const int was = FieldOf(old, r), is = FieldOf(a, r);
        FUZZ_CHECK(is >= r.low && is <= r.high, "%s left at %d, outside %lld..%lld", r.name, is, r.low,
                   r.high);
        if (was >= r.low && was <= r.high) {
            FUZZ_CHECK(is == was, "%s %d, in range, became %d", r.name, was, is);
            continue;
        }
        FUZZ_CHECK(is == Repaired(r, was), "%s %d became %d, not %d", r.name, was, is, Repaired(r, was));
        const char *text = was < r.low ? r.below : r.above;
        FUZZ_CHECK(warning < fake::warnings.size() && fake::warnings[warning] == text,
                   "%s %d: warning %zu is \"%s\", not \"%s\"", r.name, was, warning,
                   warning < fake::warnings.size() ? fake::warnings[warning].c_str() : "(none)", text);
        warning++;
    }
    FUZZ_CHECK(warning == fake::warnings.size(), "%zu warnings for %zu repairs, the first more \"%s\"",
               fake::warnings.size(), warning, fake::warnings[warning].c_str());

    /* Nothing outside the checked fields moves. */
    AbacusRec after;
    memcpy(&after, abacus.widget(), sizeof after);
    for (const Resource &r : kResources)
        FieldOf(after.abacus, r) = FieldOf(old, r);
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
