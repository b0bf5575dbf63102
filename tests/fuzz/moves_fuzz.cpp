/*
 * Presses, releases and clears as the actions get them, on an abacus of
 * any shape in a window of any size.  After each one the beads obey the
 * move rules, the window shows a bead in every cell that holds one and in
 * no other, the counter reads what the beads are worth (by a big-number
 * model), a completed move reports once and a clear once per rail and deck
 * that was not at rest.
 *
 * Input, read from the front: width, height, mode and value of bars and of
 * spaces, per deck beads, factor and orientation, then actions until the
 * input ends.
 */
#include <algorithm>

#include "FakeServer.h"
#include "ManualLayout.h"

namespace {

using fake::Kind;

/* The cell of a bead where the manual's layout rules put it. */
ManualCell CellOf(fake::Abacus &abacus, int deck, int rail, int slot)
{
    const AbacusPart &a = abacus.part();
    const AbacusShape shape{a.bars,
                            a.spaces,
                            a.decks[DECK_TOP].beads,
                            a.decks[DECK_BOTTOM].beads,
                            abacus.widget()->core.width,
                            abacus.widget()->core.height};
    return CellByTheManual(shape, deck, rail, slot);
}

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
    return static_cast<std::size_t>(std::count_if(fake::requests.begin(), fake::requests.end(),
                                                  [kind](const fake::Request &r) { return r.kind == kind; }));
}

/*
 * What the window shows in each bead cell, a bead or nothing, followed from
 * the requests: an erase empties a cell, a bead drawn in it fills it.  Only
 * cells whose requests the protocol can carry are compared, and none when
 * a bead can be too small to send anything or there are too many cells.
 */
class Cells {
public:
    explicit Cells(fake::Abacus &abacus) : abacus_(abacus), a_(abacus.part()), l_(abacus.part().priv->layout)
    {
        const long long cells =
            a_.bars * (a_.decks[DECK_BOTTOM].slots + static_cast<long long>(a_.decks[DECK_TOP].slots));
        if (cells <= 20000 && !(l_.beadX == l_.beadY && l_.beadY <= 1))
            shown_.assign(static_cast<std::size_t>(cells), false);
    }

    bool Followed() const { return !shown_.empty(); }

    /* Follows the requests sent since the last look, and forgets them. */
    void Take()
    {
        for (const fake::Request &r : fake::requests) {
            if (!Followed() || r.kind == Kind::Flush || r.kind == Kind::Report || r.gc == a_.frameGC)
                continue;
            int deck, rail, slot;
            FUZZ_CHECK(Locate(r.x, r.y, deck, rail, slot), "%s %s at (%lld, %lld) lies in no bead's cell",
                       fake::KindName(r.kind), abacus_.GCName(r.gc), r.x, r.y);
            shown_[Index(deck, rail, slot)] = r.gc != a_.eraseGC;
        }
        fake::Clear();
    }

    /* Every cell shows a bead exactly where the bead model has one. */
    void Compare() const
    {
        if (!Followed())
            return;
        for (int deck : {DECK_BOTTOM, DECK_TOP})
            for (int rail = 0; rail < a_.bars; rail++)
                for (int slot = 1; slot <= a_.decks[deck].slots; slot++) {
                    const ManualCell cell = Cell(deck, rail, slot);
                    if (cell.x < -32768 || cell.y < -32768 || cell.x + cell.width > 32767 ||
                        cell.y + cell.height > 32767)
                        continue;
                    const int c = a_.decks[deck].counted[rail];
                    const bool bead = slot <= c || slot > c + a_.spaces;
                    FUZZ_CHECK(shown_[Index(deck, rail, slot)] == bead,
                               "deck %d rail %d slot %d shows %s, the beads say %s", deck, rail, slot,
                               shown_[Index(deck, rail, slot)] ? "a bead" : "nothing",
                               bead ? "a bead" : "nothing");
                }
    }

private:
    ManualCell Cell(int deck, int rail, int slot) const { return CellOf(abacus_, deck, rail, slot); }
    std::size_t Index(int deck, int rail, int slot) const
    {
        const long long before =
            deck == DECK_TOP ? a_.bars * static_cast<long long>(a_.decks[DECK_BOTTOM].slots) : 0;
        return static_cast<std::size_t>(before + rail * static_cast<long long>(a_.decks[deck].slots) + slot -
                                        1);
    }
    /* The cells form a grid: column c (from the left) and row r of a deck lie
     * c and r pitches from the deck's first cell, that of the leftmost rail's slot 1. */
    bool Locate(long long x, long long y, int &deck, int &rail, int &slot) const
    {
        const long long left = Cell(DECK_TOP, a_.bars - 1, 1).x;
        const long long column = fake::FloorDiv(x - left, l_.pitchX);
        if (column < 0 || column >= a_.bars || x - left - column * l_.pitchX > l_.beadX)
            return false;
        rail = static_cast<int>(a_.bars - 1 - column);
        for (deck = DECK_BOTTOM; deck <= DECK_TOP; deck++) {
            const long long top = Cell(deck, rail, 1).y;
            const long long row = fake::FloorDiv(y - top, l_.pitchY);
            if (row >= 0 && row < a_.decks[deck].slots && y - top - row * l_.pitchY <= l_.beadY) {
                slot = static_cast<int>(row + 1);
                return true;
            }
        }
        return false;
    }

    fake::Abacus &abacus_;
    const AbacusPart &a_;
    const WideLayout l_;
    std::vector<bool> shown_;
};

XEvent Button(int type, int x, int y)
{
    XEvent event{};
    event.type = type;
    event.xbutton.x = x;
    event.xbutton.y = y;
    return event;
}

/* A button-1 press and release at (x, y). */
void Click(fake::Abacus &abacus, Cells &cells, int x, int y)
{
    AbacusPart &a = abacus.part();
    const auto widget = tallyrod::AsWidget(abacus.widget());
    int deck, rail, slot;
    const bool onBead = tallyrod::PointToBead(abacus.widget(), x, y, &deck, &rail, &slot);

    XEvent press = Button(ButtonPress, x, y);
    tallyrod::SelectAbacus(widget, &press, nullptr, nullptr);
    FUZZ_CHECK(onBead ? a.pressDeck == deck && a.pressRail == rail && a.pressSlot == slot : a.pressDeck == -1,
               "a press at (%d, %d) recorded deck %d, the hit test says %d", x, y, a.pressDeck,
               onBead ? deck : -1);
    const int before = onBead ? a.decks[deck].counted[rail] : 0;

    cells.Take();
    XEvent release = Button(ButtonRelease, x, y);
    tallyrod::ReleaseAbacus(widget, &release, nullptr, nullptr);
    FUZZ_CHECK(a.pressDeck == -1, "a press is still pending after the release");
    if (!onBead) {
        FUZZ_CHECK(fake::requests.empty(), "a press in a gap drew or reported something");
        return;
    }
    /* A bead of the upper group goes down with those below it; one of the lower group goes up. */
    const int want = slot <= before ? slot - 1 : slot - a.spaces;
    const int now = a.decks[deck].counted[rail];
    FUZZ_CHECK(now == want, "pressing slot %d with %d beads above the gap left %d there, not %d", slot,
               before, now, want);
    FUZZ_CHECK(Count(Kind::Report) == 1, "a move reported %zu times", Count(Kind::Report));
    FUZZ_CHECK(Count(Kind::Flush) == static_cast<std::size_t>(a.spaces - 1),
               "a move of %d steps flushed %zu times", a.spaces, Count(Kind::Flush));
}

void Clear(fake::Abacus &abacus, Cells &cells)
{
    const AbacusPart &a = abacus.part();
    std::size_t away = 0;
    for (int rail = 0; rail < a.bars; rail++)
        for (const BeadDeck &d : a.decks)
            away += d.counted[rail] != (d.orient ? d.beads : 0);

    cells.Take();
    tallyrod::ClearAbacus(tallyrod::AsWidget(abacus.widget()), nullptr, nullptr, nullptr);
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
    tallyrod::RebuildBeads(w);
    tallyrod::Resize(tallyrod::AsWidget(w));
    Cells cells(abacus);
    if (cells.Followed()) {
        tallyrod::Redisplay(tallyrod::AsWidget(w), nullptr, nullptr);
        cells.Take();
        cells.Compare();
    }

    for (int step = 0; !in.Empty() && step < 64; step++) {
        switch (in.U8() % 4) {
        case 0: {
            /* Anywhere in the window, or outside it. */
            const int x = static_cast<std::int16_t>(in.U16()), y = static_cast<std::int16_t>(in.U16());
            Click(abacus, cells, x, y);
            break;
        }
        case 1: {
            /* On the cell of a chosen slot, where the window can show it. */
            const int deck = in.U8() & 1;
            const int rail = static_cast<int>(in.Range(0, a.bars - 1));
            const int slot = static_cast<int>(in.Range(1, a.decks[deck].slots));
            const ManualCell cell = CellOf(abacus, deck, rail, slot);
            const long long x = cell.x + cell.width / 2, y = cell.y + cell.height / 2;
            if (x >= -32768 && x <= 32767 && y >= -32768 && y <= 32767)
                Click(abacus, cells, static_cast<int>(x), static_cast<int>(y));
            break;
        }
        case 2:
            Clear(abacus, cells);
            break;
        default: {
            /* A clear between the press and the release. */
            XEvent press =
                Button(ButtonPress, static_cast<std::int16_t>(in.U16()), static_cast<std::int16_t>(in.U16()));
            tallyrod::SelectAbacus(tallyrod::AsWidget(w), &press, nullptr, nullptr);
            Clear(abacus, cells);
            tallyrod::ReleaseAbacus(tallyrod::AsWidget(w), &press, nullptr, nullptr);
            break;
        }
        }
        cells.Take();
        cells.Compare();
        for (int rail = 0; rail < a.bars; rail++)
            for (const BeadDeck &d : a.decks)
                FUZZ_CHECK(d.counted[rail] >= 0 && d.counted[rail] <= d.beads,
                           "rail %d holds %d of %d beads above the gap", rail, d.counted[rail], d.beads);
        fake::CheckCounter(abacus, ValueOfBeads(a));
    }
    for (BeadDeck &d : a.decks)
        free(d.counted);
    free(a.digits);
    fake::Clear();
    return 0;
}
