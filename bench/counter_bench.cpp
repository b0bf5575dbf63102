/*
 * counter_bench: the cost of the counter routines from 12 to 1,000,000 rails.
 *
 * AddToDigits, SubtractFromDigits and CounterIsZero work on an abacus
 * record built in memory; ReportValue and the pause need a real widget and
 * run when a display is at hand.  Each routine is timed where it touches one
 * digit and where it touches them all (a carry or borrow through every
 * place), so that the cost can be read against the digits touched.
 */
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>

#include <tallyrod/Abacus.h>
#include "AbacusInt.h"

namespace {

const std::vector<long> kBars = {12, 100, 1000, 10000, 100000, 1000000};

/* A counter of `bars` rails, in an abacus record of its own. */
struct Counter {
    AbacusRec rec{};
    std::vector<char> text;

    explicit Counter(int bars)
    {
        rec.abacus.bars = bars;
        rec.abacus.base = 10;
        rec.abacus.digitCount = bars + 3;
        text.assign(static_cast<std::size_t>(bars) + 3, '0');
        text.back() = '\0';
        rec.abacus.digits = text.data();
    }
    AbacusWidget w() { return &rec; }
    /* The largest text below a power of ten: every place a 9 but the first. */
    void Nines() { std::memset(text.data() + 1, '9', text.size() - 2); }
};

void ApplyBars(benchmark::internal::Benchmark *b)
{
    for (long bars : kBars)
        b->Arg(bars);
    b->Complexity(benchmark::oN);
}

/* Add one bead's worth at the units and take it back: one digit touched each way. */
void BM_AddSubtractOneDigit(benchmark::State &state)
{
    Counter c(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        tallyrod::AddToDigits(c.w(), 5, 0);
        tallyrod::SubtractFromDigits(c.w(), 5, 0);
        benchmark::DoNotOptimize(c.text.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddSubtractOneDigit)->Apply(ApplyBars);

/* 0999...9 + 1 carries through every place; - 1 borrows back through them. */
void BM_AddCarryAllDigits(benchmark::State &state)
{
    Counter c(static_cast<int>(state.range(0)));
    c.Nines();
    for (auto _ : state) {
        tallyrod::AddToDigits(c.w(), 1, 0);
        tallyrod::SubtractFromDigits(c.w(), 1, 0);
        benchmark::DoNotOptimize(c.text.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddCarryAllDigits)->Apply(ApplyBars);

/* The worst case of the test: a zero counter is read to its last digit. */
void BM_CounterIsZeroAtZero(benchmark::State &state)
{
    Counter c(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(tallyrod::CounterIsZero(c.w()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CounterIsZeroAtZero)->Apply(ApplyBars);

void BM_CounterIsZeroNonZero(benchmark::State &state)
{
    Counter c(static_cast<int>(state.range(0)));
    c.text[1] = '1';
    for (auto _ : state)
        benchmark::DoNotOptimize(tallyrod::CounterIsZero(c.w()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CounterIsZeroNonZero)->Apply(ApplyBars);

/* ---- with a real widget ---- */

XtAppContext app;
Widget shell;
std::map<long, Widget> widgets;
std::string received;

void Receive(Widget, XtPointer, XtPointer callData)
{
    /* What a receiver does: keep a copy of the text. */
    received = static_cast<const AbacusSelectData *>(callData)->value;
}

Widget AbacusOf(long bars)
{
    auto found = widgets.find(bars);
    if (found != widgets.end())
        return found->second;
    Widget w = XtVaCreateWidget("abacus", abacusWidgetClass, shell, XtNbars, static_cast<int>(bars), nullptr);
    XtAddCallback(w, XtNselectCallback, Receive, nullptr);
    widgets[bars] = w;
    return w;
}

/* The report of a zero counter: the leading zeros are skipped, "0" is sent. */
void BM_ReportValueZero(benchmark::State &state)
{
    auto w = tallyrod::AsAbacus(AbacusOf(state.range(0)));
    std::memset(w->abacus.digits, '0', static_cast<std::size_t>(w->abacus.digitCount) - 1);
    for (auto _ : state)
        tallyrod::ReportValue(w);
    state.SetComplexityN(state.range(0));
}

/* The report of a counter of full length: every digit is copied and sent. */
void BM_ReportValueFull(benchmark::State &state)
{
    auto w = tallyrod::AsAbacus(AbacusOf(state.range(0)));
    std::memset(w->abacus.digits, '0', static_cast<std::size_t>(w->abacus.digitCount) - 1);
    w->abacus.digits[1] = '1';
    for (auto _ : state)
        tallyrod::ReportValue(w);
    state.SetComplexityN(state.range(0));
    std::memset(w->abacus.digits, '0', static_cast<std::size_t>(w->abacus.digitCount) - 1);
}

/* One pause of an animated move; the time beyond `delay` is what it adds. */
void BM_SleepMilliseconds(benchmark::State &state)
{
    const int delay = static_cast<int>(state.range(0));
    for (auto _ : state)
        tallyrod::SleepMilliseconds(delay);
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    XtToolkitInitialize();
    app = XtCreateApplicationContext();
    int xargc = 1;
    char name[] = "counter_bench";
    char *xargv[] = {name, nullptr};
    Display *display = XtOpenDisplay(app, nullptr, name, "Abacus", nullptr, 0, &xargc, xargv);
    if (display != nullptr) {
        shell = XtAppCreateShell(name, "Abacus", applicationShellWidgetClass, display, nullptr, 0);
        benchmark::RegisterBenchmark("BM_ReportValueZero", BM_ReportValueZero)->Apply(ApplyBars);
        benchmark::RegisterBenchmark("BM_ReportValueFull", BM_ReportValueFull)->Apply(ApplyBars);
    } else {
        fprintf(stderr, "counter_bench: no display, ReportValue is not measured\n");
    }
    benchmark::RegisterBenchmark("BM_SleepMilliseconds", BM_SleepMilliseconds)
        ->Arg(0)
        ->Arg(1)
        ->Arg(10)
        ->Arg(100)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
