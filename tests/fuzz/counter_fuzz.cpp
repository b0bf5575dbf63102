/*
 * The counter routines against a big-number model.  The input chooses the
 * number of rails, a starting value and a sequence of additions and
 * subtractions at any place.  Each keeps the widget's invariants: a rail is
 * never worth more than 200 (two decks of ten beads worth ten) and a move
 * takes away only what its rail holds.
 *
 * Before any input, each fuzzer process carries and borrows once across a
 * counter of 2^20 rails, all nines plus one and back, which must not run out
 * of stack.  Such counters are left out of the inputs: each run over them
 * takes a good part of a second.
 *
 * Input, read from the front: bars mode, bars, start mode, then per step:
 * operation, rail mode, rail, amount.
 */
#include <algorithm>

#include "FakeServer.h"

namespace {

constexpr int kRailMost = 200;
/* The model costs a pass over every place: it is compared after every step
 * on short counters and every 16 steps on longer ones. */
constexpr int kCheckEveryStep = 64;
constexpr int kMostBars = 5000;

/* An abacus whose counter the model follows. */
class Counter {
public:
    explicit Counter(int bars) : model_(bars)
    {
        AbacusPart &a = abacus_.part();
        a.bars = bars;
        a.spaces = 2;
        a.decks[DECK_BOTTOM].beads = 5;
        a.decks[DECK_TOP].beads = 2;
        tallyrod::RebuildBeads(abacus_.widget());
    }
    ~Counter()
    {
        AbacusPart &a = abacus_.part();
        for (BeadDeck &deck : a.decks)
            free(deck.counted);
        free(a.digits);
        fake::Clear();
    }
    Counter(const Counter &) = delete;
    Counter &operator=(const Counter &) = delete;

    int Bars() { return abacus_.part().bars; }
    int Worth(int rail) { return model_[rail]; }

    /* Puts the rail at a starting worth, in the model and in the widget's text. */
    void Set(int rail, int worth) { model_[rail] = worth; }
    void Written()
    {
        const std::string text = model_.Digits();
        text.copy(abacus_.part().digits, text.size());
    }

    void Add(int rail, int amount)
    {
        tallyrod::AddToDigits(abacus_.widget(), amount, rail);
        model_[rail] += amount;
    }
    void Subtract(int rail, int amount)
    {
        tallyrod::SubtractFromDigits(abacus_.widget(), amount, rail);
        model_[rail] -= amount;
    }
    void Check() { fake::CheckCounter(abacus_, model_); }

private:
    fake::Abacus abacus_;
    fake::RailValue model_;
};

int ChooseBars(fake::Input &in)
{
    return static_cast<int>(in.U8() < 200 ? in.Range(1, 40) : in.Range(1, kMostBars));
}

int ChooseRail(fake::Input &in, int bars)
{
    switch (in.U8() % 4) {
    case 0:
        return 0;
    case 1:
        return bars - 1;
    default:
        return static_cast<int>(in.Range(0, bars - 1));
    }
}

void Start(fake::Input &in, Counter &counter)
{
    const std::uint8_t mode = in.U8() % 4;
    for (int rail = 0; rail < counter.Bars(); rail++) {
        switch (mode) {
        case 0:
            counter.Set(rail, 0);
            break;
        case 1:
            counter.Set(rail, 9);
            break; /* all nines: the next unit carries across the whole text */
        case 2:
            counter.Set(rail, kRailMost);
            break;
        default:
            counter.Set(rail, in.U8() % (kRailMost + 1));
            break;
        }
    }
    counter.Written();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Counter counter(1 << 20);
    for (int rail = 0; rail < counter.Bars(); rail++)
        counter.Set(rail, 9);
    counter.Written();
    counter.Add(0, 1);
    counter.Check();
    counter.Subtract(0, 1);
    counter.Check();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fake::Input in(data, size);
    Counter counter(ChooseBars(in));
    const int bars = counter.Bars();
    if (bars <= kCheckEveryStep)
        counter.Check();
    Start(in, counter);

    for (int step = 1; !in.Empty() && step <= 256; step++) {
        const bool add = in.U8() & 1;
        const int rail = ChooseRail(in, bars);
        const int amount = 1 + in.U8() % 100;
        const int room = add ? kRailMost - counter.Worth(rail) : counter.Worth(rail);
        if (room < 1)
            continue;
        if (add)
            counter.Add(rail, std::min(amount, room));
        else
            counter.Subtract(rail, std::min(amount, room));
        if (bars <= kCheckEveryStep || step % 16 == 0)
            counter.Check();
    }
    counter.Check();
    return 0;
}
