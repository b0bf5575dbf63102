/*
 * The counter routines against a big-number model.  The input chooses the
 * number of rails, a starting value and a sequence of additions and
 * subtractions at any place.  Each keeps the widget's invariants: a rail is
 * never worth more than 200 (two decks of ten beads worth ten) and a move
 * takes away only what its rail holds.
 *
 * Input, read from the front: bars mode (and a second byte 255 for the
 * longest counters), bars, start mode, then per step:
 * operation, rail mode, rail, amount.  Rails can number up to 2^20, so a
 * carry or borrow may run across more than a million places.
 */
#include "FakeServer.h"

namespace {

constexpr int kMostBars = 1 << 20;
constexpr int kRailMost = 200;
/* Beyond this many rails the model is compared at the end and every few steps only. */
constexpr int kCheckEveryStep = 64;

int ChooseBars(fake::Input &in)
{
    const std::uint8_t mode = in.U8();
    if (mode < 200)
        return static_cast<int>(in.Range(1, 40));
    if (mode < 255 || in.U8() != 255)
        return static_cast<int>(in.Range(1, 5000));
    /* Rare, as each costs some milliseconds; a seed holds one. */
    return static_cast<int>(in.Range(kMostBars - 2, kMostBars));
}

int ChooseRail(fake::Input &in, int bars)
{
    switch (in.U8() % 4) {
    case 0: return 0;
    case 1: return bars - 1;
    default: return static_cast<int>(in.Range(0, bars - 1));
    }
}

/* Puts every rail of the model at its starting worth, and the widget's text with it. */
void Start(fake::Input &in, AbacusPart &a, fake::RailValue &model)
{
    const std::uint8_t mode = in.U8() % 4;
    for (int rail = 0; rail < a.bars; rail++) {
        switch (mode) {
        case 0: model[rail] = 0; break;
        case 1: model[rail] = 9; break; /* all nines: the next unit carries across the whole text */
        case 2: model[rail] = kRailMost; break;
        default: model[rail] = in.U8() % (kRailMost + 1); break;
        }
    }
    const std::string text = model.Digits();
    text.copy(a.digits, text.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fake::Input in(data, size);
    fake::Abacus abacus;
    AbacusPart &a = abacus.part();

    a.bars = ChooseBars(in);
    a.spaces = 2;
    a.decks[DECK_BOTTOM].beads = 5;
    a.decks[DECK_TOP].beads = 2;
    RebuildBeads(abacus.widget());
    fake::RailValue model(a.bars);
    fake::CheckCounter(abacus, model);
    Start(in, a, model);

    for (int step = 1; !in.Empty() && step <= 256; step++) {
        const bool add = in.U8() & 1;
        const int rail = ChooseRail(in, a.bars);
        const int amount = 1 + in.U8() % 100;
        if (add) {
            const int room = kRailMost - model[rail];
            if (room < 1)
                continue;
            const int n = amount < room ? amount : room;
            AddToDigits(abacus.widget(), n, rail);
            model[rail] += n;
        } else {
            if (model[rail] < 1)
                continue;
            const int n = amount < model[rail] ? amount : model[rail];
            SubtractFromDigits(abacus.widget(), n, rail);
            model[rail] -= n;
        }
        if (a.bars <= kCheckEveryStep || step % 32 == 0)
            fake::CheckCounter(abacus, model);
    }
    fake::CheckCounter(abacus, model);

    for (BeadDeck &deck : a.decks)
        free(deck.counted);
    free(a.digits);
    fake::Clear();
    return 0;
}
