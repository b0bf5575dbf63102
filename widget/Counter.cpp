/* Abacus widget: the decimal counter and its report to the application. */
#include <cstdlib>
#include <cstring>

#include "AbacusInt.h"

namespace tallyrod {

/*
 * The counter is a text of digitCount - 1 digits, most significant first;
 * place p lives at index digitCount - 2 - p.  A carry or borrow walks left
 * one place at a time, in a loop so that a counter of any length is safe.
 */

void AddToDigits(AbacusWidget w, int amount, int place)
{
    AbacusPart &a = w->abacus;

    for (int i = a.digitCount - 2 - place; i >= 0; i--) {
        const int s = (a.digits[i] - '0') + amount;
        a.digits[i] = static_cast<char>('0' + s % a.base);
        if (s < a.base)
            return;
        amount = s / a.base;
    }
}

void SubtractFromDigits(AbacusWidget w, int amount, int place)
{
    AbacusPart &a = w->abacus;

    for (int i = a.digitCount - 2 - place; i >= 0; i--) {
        const int t = (a.digits[i] - '0') - amount;
        if (t >= 0) {
            a.digits[i] = static_cast<char>('0' + t);
            return;
        }
        const int borrow = (-t - 1) / a.base + 1;
        a.digits[i] = static_cast<char>('0' + t + borrow * a.base);
        amount = borrow;
    }
}

namespace {

/* Index of the first digit that is not a leading zero; the units digit at the latest. */
int FirstSignificant(const AbacusPart &a)
{
    const int units = a.digitCount - 2;
    const int zeros = static_cast<int>(strspn(a.digits, "0"));
    return zeros < units ? zeros : units;
}

} // namespace

bool CounterIsZero(AbacusWidget w)
{
    const AbacusPart &a = w->abacus;
    const int i = FirstSignificant(a);
    return i == a.digitCount - 2 && a.digits[i] == '0';
}

/* Hands the counter, without its leading zeros, to the selectCallback list:
 * after every move (step 6 of the map in Actions.cpp) and every full picture
 * of the beads (PaintAllBeads). */
bool ReportValue(AbacusWidget w)
{
    const AbacusPart &a = w->abacus;
    const char *tail = a.digits + FirstSignificant(a);
    auto copy = static_cast<char *>(malloc(strlen(tail) + 1));
    if (copy == nullptr)
        AbacusOutOfMemory();
    strcpy(copy, tail);

    AbacusSelectData data;
    data.kind = 0;
    data.value = copy;
    AbacusCall call;
    BeginCallOut(w, call);
    XtCallCallbacks(AsWidget(w), XtNselectCallback, &data);
    free(copy);
    return EndCallOut(w, call);
}

void BeginCallOut(AbacusWidget w, AbacusCall &call, bool toolkitReadsAfter)
{
    call.destroyed = false;
    call.toolkitReadsAfter = toolkitReadsAfter;
    call.outer = w->abacus.priv->calls;
    w->abacus.priv->calls = &call;
}

bool EndCallOut(AbacusWidget w, AbacusCall &call)
{
    if (call.destroyed)
        return false;
    /* Calls end innermost first: this one is the innermost. */
    w->abacus.priv->calls = call.outer;
    return !w->core.being_destroyed;
}

bool CallOutsDestroyed(AbacusWidget w)
{
    bool keep = false;
    for (AbacusCall *call = w->abacus.priv->calls; call != nullptr; call = call->outer) {
        call->destroyed = true;
        keep = keep || call->toolkitReadsAfter;
    }
    w->abacus.priv->calls = nullptr;
    return keep;
}

} // namespace tallyrod
