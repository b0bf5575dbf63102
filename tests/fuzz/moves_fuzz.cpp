/*
 * Presses, releases and clears as the actions get them, on an abacus of
 * any shape in a window of any size.  After each one the beads obey the
 * move rules, the counter reads what the beads are worth (by a big-number
 * model), a completed move reports once and a clear once per rail and deck
 * that was not at rest.
 *
 * Input, read from the front: width, height, mode and value of bars and of
 * spaces, per deck beads, factor and orientation, then actions until the
 * input ends.
 */
#include <algorithm>

#include "FakeServer.h"

namespace {

using fake::Kind;

int Worth(const AbacusPart &a, int rail)
{
    int worth = 0;
    for (const BeadDeck &d : a.decks)
        worth += d.factor * (d.orient ? d.beads - d.counted[rail] : d.counted[rail]);
    return worth;
}

fake::RailValue ValueOfBeads(const AbacusPart &a)
{
    fake::RailValue value(a.bars);
    for (int rail = 0; rail < a.bars; rail++)
        value[rail] = Worth(a, rail);
    return value;
}

std::size_t Count(Kind kind)
{
    return static_cast<std::size_t>(
        std::count_if(fake::requests.begin(), fake::requests.end(), [kind](const fake::Request &r) { return r.kind == kind; }));
}

XEvent Button(int type, int x, int y)
{
    XEvent event{};
    event.type = type;
    event.xbutton.x = x;
    event.xbutton.y = y;
    return event;
}

/* A button-1 press and release at (x, y). */
void Click(fake::Abacus &abacus, int x, int y)
{
    AbacusPart &a = abacus.part();
    const auto widget = reinterpret_cast<Widget>(abacus.widget());
    int deck, rail, slot;
    const bool onBead = PointToBead(abacus.widget(), x, y, &deck, &rail, &slot);

    XEvent press = Button(ButtonPress, x, y);
    SelectAbacus(widget, &press, nullptr, nullptr);
    FUZZ_CHECK(onBead ? a.pressDeck == deck && a.pressRail == rail && a.pressSlot == slot : a.pressDeck == -1,
               "a press at (%d, %d) recorded deck %d, the hit test says %d", x, y, a.pressDeck, onBead ? deck : -1);
    const int before = onBead ? a.decks[deck].counted[rail] : 0;

    fake::Clear();
    XEvent release = Button(ButtonRelease, x, y);
    ReleaseAbacus(widget, &release, nullptr, nullptr);
    FUZZ_CHECK(a.pressDeck == -1, "a press is still pending after the release");
    if (!onBead) {
        FUZZ_CHECK(fake::requests.empty(), "a press in a gap drew or reported something");
        return;
    }
    /* A bead of the upper group goes down with those below it; one of the lower group goes up. */
    const int want = slot <= before ? slot - 1 : slot - a.spaces;
    const int now = a.decks[deck].counted[rail];
    FUZZ_CHECK(now == want, "pressing slot %d with %d beads above the gap left %d there, not %d", slot, before, now,
               want);
    FUZZ_CHECK(Count(Kind::Report) == 1, "a move reported %zu times", Count(Kind::Report));
    FUZZ_CHECK(Count(Kind::Flush) == static_cast<std::size_t>(a.spaces - 1), "a move of %d steps flushed %zu times",
               a.spaces, Count(Kind::Flush));
}

void Clear(fake::Abacus &abacus)
{
    const AbacusPart &a = abacus.part();
    std::size_t away = 0;
    for (int rail = 0; rail < a.bars; rail++)
        for (const BeadDeck &d : a.decks)
            away += d.counted[rail] != (d.orient ? d.beads : 0);

    fake::Clear();
    ClearAbacus(reinterpret_cast<Widget>(abacus.widget()), nullptr, nullptr, nullptr);
    FUZZ_CHECK(Count(Kind::Report) == away, "a clear of %zu rails away from rest reported %zu times", away,
               Count(Kind::Report));
    for (int rail = 0; rail < a.bars; rail++)
        FUZZ_CHECK(Worth(a, rail) == 0, "rail %d is worth %d after a clear", rail, Worth(a, rail));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fake::Input in(data, size);
    fake::Abacus abacus;
    AbacusWidget w = abacus.widget();
    AbacusPart &a = abacus.part();

    w->core.width = in.U16();
    w->core.height = in.U16();
    /* Now and then more rails than a window of the protocol's range can show, or a long gap. */
    a.bars = static_cast<int>(in.U8() < 240 ? in.Range(1, 30) : in.Range(1, 20000));
    a.spaces = static_cast<int>(in.U8() < 250 ? in.Range(1, 6) : in.Range(1, 300));
    for (BeadDeck &d : a.decks) {
        d.beads = static_cast<int>(in.Range(1, 10));
        d.factor = static_cast<int>(in.Range(1, 10));
        d.orient = in.U8() & 1;
    }
    a.delay = 0;
    RebuildBeads(w);
    Resize(reinterpret_cast<Widget>(w));

    for (int step = 0; !in.Empty() && step < 64; step++) {
        switch (in.U8() % 4) {
        case 0: {
            /* Anywhere in the window, or outside it. */
            const int x = static_cast<std::int16_t>(in.U16()), y = static_cast<std::int16_t>(in.U16());
            Click(abacus, x, y);
            break;
        }
        case 1: {
            /* On the cell of a chosen slot, where the window can show it. */
            const WideLayout l = ComputeLayout(w);
            const int deck = in.U8() & 1;
            const int rail = static_cast<int>(in.Range(0, a.bars - 1));
            const int slot = static_cast<int>(in.Range(1, a.decks[deck].slots));
            const long long x = l.originX + l.gapX + (a.bars - rail - 1LL) * l.pitchX + l.beadX / 2;
            const long long y = (deck == DECK_TOP ? l.originY : l.originY + l.topHeight) + l.gapY +
                                (slot - 1LL) * l.pitchY + l.beadY / 2;
            if (x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767)
                Click(abacus, static_cast<int>(x), static_cast<int>(y));
            break;
        }
        case 2:
            Clear(abacus);
            break;
        default: {
            /* A clear between the press and the release. */
            XEvent press = Button(ButtonPress, static_cast<std::int16_t>(in.U16()), static_cast<std::int16_t>(in.U16()));
            SelectAbacus(reinterpret_cast<Widget>(w), &press, nullptr, nullptr);
            Clear(abacus);
            ReleaseAbacus(reinterpret_cast<Widget>(w), &press, nullptr, nullptr);
            break;
        }
        }
        for (int rail = 0; rail < a.bars; rail++)
            for (const BeadDeck &d : a.decks)
                FUZZ_CHECK(d.counted[rail] >= 0 && d.counted[rail] <= d.beads, "rail %d holds %d of %d beads above the gap",
                           rail, d.counted[rail], d.beads);
        fake::CheckCounter(abacus, ValueOfBeads(a));
    }
    for (BeadDeck &d : a.decks)
        free(d.counted);
    free(a.digits);
    fake::Clear();
    return 0;
}
