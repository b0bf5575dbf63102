/*
 * Abacus widget: input actions, the hit test and the animated moves.
 *
 * A click of button 1 on a bead, from the event to the title:
 *  1. Translation.  The widget's translations (defaultTranslations in
 *     Abacus.cpp) bind <Btn1Down> to the action "select" and <Btn1Up> to
 *     "release"; its action table gives their procedures, SelectAbacus and
 *     ReleaseAbacus below.
 *  2. Action.  SelectAbacus takes the pointer position from the press.
 *  3. Hit test.  PointToBead turns the position into a deck, rail and slot;
 *     on a bead, SelectAbacus remembers it and draws it highlighted.
 *  4. Move.  ReleaseAbacus draws the bead plainly again and calls
 *     MoveBeadsToSlot, which slides the beads between it and the gap across
 *     the gap (ShiftBeadsUp or ShiftBeadsDown), one slot per step, each step
 *     flushed to the server before the pause.
 *  5. Counter.  The rail's new position is recorded, and CountMove adds the
 *     worth of the moved beads to the counter, or takes it away (AddToDigits,
 *     SubtractFromDigits in Counter.cpp).
 *  6. Report.  ReportValue (Counter.cpp) calls the selectCallback list with
 *     the counter's text, the beads and the counter in agreement: a
 *     procedure there may do anything a host does (see BeginCallOut), the
 *     widget's own actions included, and the move touches nothing after.
 *  7. Title.  The program's select procedure shows the text: tallyrod's
 *     ShowValueInTitle sets it in the shell's title, tallyrodm's
 *     ShowValueInLabel in its value label.
 */
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <sys/select.h>
#include <time.h>

#include "AbacusInt.h"

namespace tallyrod {

namespace {

/* The pointer position of an event that has one. */
bool EventPosition(const XEvent *event, int &x, int &y)
{
    if (event == nullptr)
        return false;
    switch (event->type) {
    case ButtonPress:
    case ButtonRelease:
        x = event->xbutton.x;
        y = event->xbutton.y;
        return true;
    case KeyPress:
    case KeyRelease:
        x = event->xkey.x;
        y = event->xkey.y;
        return true;
    case MotionNotify:
        x = event->xmotion.x;
        y = event->xmotion.y;
        return true;
    case EnterNotify:
    case LeaveNotify:
        x = event->xcrossing.x;
        y = event->xcrossing.y;
        return true;
    default:
        return false;
    }
}

/* Whether a slot of a rail holds a bead, that is lies outside its gap. */
bool SlotHoldsBead(const AbacusPart &a, int deck, int rail, int slot)
{
    const int c = a.decks[deck].counted[rail];
    return slot <= c || slot > c + a.spaces;
}

/* Nanoseconds on the monotonic clock. */
std::int64_t Now()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

/* A pause lasts its whole time: a signal the host catches (an interval
 * timer, say) cuts the wait short, and the wait goes on for what is left,
 * rounded up to whole microseconds. */
void SleepMicroseconds(std::uint32_t microseconds)
{
    const std::int64_t end = Now() + static_cast<std::int64_t>(microseconds) * 1000;
    std::int64_t left = microseconds;
    for (;;) {
        timeval timeout;
        timeout.tv_sec = static_cast<time_t>(left / 1000000);
        timeout.tv_usec = static_cast<suseconds_t>(left % 1000000);
        if (select(0, nullptr, nullptr, nullptr, &timeout) != -1 || errno != EINTR)
            return;
        const std::int64_t nanoseconds = end - Now();
        if (nanoseconds <= 0)
            return;
        left = (nanoseconds + 999) / 1000;
    }
}

/* Ends one step of a move: the step is shown before the pause. */
void PauseAfterStep(AbacusWidget w)
{
    XFlush(XtDisplay(AsWidget(w)));
    SleepMilliseconds(w->abacus.delay);
}

/* Step 5: changes the counter by the worth of n beads that now count (or no longer do). */
void CountMove(AbacusWidget w, int deck, int rail, int n, bool nowCounting)
{
    const int amount = n * w->abacus.decks[deck].factor;
    if (nowCounting)
        AddToDigits(w, amount, rail);
    else
        SubtractFromDigits(w, amount, rail);
}

/* Steps 5 and 6: records the rail's new position, `counted` beads in its
 * upper group, counts the n beads that moved and reports; false when the
 * report destroyed the widget. */
bool RecordAndReport(AbacusWidget w, int deck, int rail, int counted, int n, bool nowCounting)
{
    w->abacus.decks[deck].counted[rail] = counted;
    CountMove(w, deck, rail, n, nowCounting);
    return ReportValue(w);
}

/* Slides the beads from the gap's lower edge down to `slot` up across the gap,
 * one slot per step, then records, counts and reports; false when the report
 * destroyed the widget. */
bool ShiftBeadsUp(AbacusWidget w, int deck, int rail, int slot)
{
    AbacusPart &a = w->abacus;
    BeadDeck &d = a.decks[deck];
    const int c = d.counted[rail];

    if (slot <= c + a.spaces)
        return true;
    for (int i = 0; i < a.spaces; i++) {
        for (int j = c + a.spaces + 1; j <= slot; j++) {
            PaintBead(w, a.eraseGC, a.eraseGC, deck, rail, j - i);
            PaintBead(w, a.beadGC, a.borderGC, deck, rail, j - i - 1);
        }
        if (i + 1 < a.spaces)
            PauseAfterStep(w);
    }
    return RecordAndReport(w, deck, rail, slot - a.spaces, slot - a.spaces - c, !d.orient);
}

/* Slides the beads from `slot` down to the gap's upper edge down across it. */
bool ShiftBeadsDown(AbacusWidget w, int deck, int rail, int slot)
{
    AbacusPart &a = w->abacus;
    BeadDeck &d = a.decks[deck];
    const int c = d.counted[rail];

    if (c < slot)
        return true;
    for (int i = 0; i < a.spaces; i++) {
        for (int j = c; j >= slot; j--) {
            PaintBead(w, a.eraseGC, a.eraseGC, deck, rail, j + i);
            PaintBead(w, a.beadGC, a.borderGC, deck, rail, j + i + 1);
        }
        if (i + 1 < a.spaces)
            PauseAfterStep(w);
    }
    return RecordAndReport(w, deck, rail, slot - 1, c - slot + 1, d.orient);
}

/* Each move reports, and a procedure there may change the abacus (a clear of
 * its own, new rails): every rail and deck is looked at as it is then. */
void ZeroAllRails(AbacusWidget w)
{
    AbacusPart &a = w->abacus;

    for (int rail = 0; rail < a.bars; rail++) {
        for (int deck : {DECK_BOTTOM, DECK_TOP}) {
            const bool alive = a.decks[deck].orient ? ShiftBeadsUp(w, deck, rail, a.decks[deck].slots)
                                                    : ShiftBeadsDown(w, deck, rail, 1);
            if (!alive)
                return;
        }
    }
}

} // namespace

void QuitAbacus(Widget w, XEvent *, String *, Cardinal *)
{
    XtCloseDisplay(XtDisplay(w));
    exit(0);
}

/* The "select" action, on button 1 down: steps 2 and 3 of the map above. */
void SelectAbacus(Widget widget, XEvent *event, String *, Cardinal *)
{
    AbacusWidget w = AsAbacus(widget);
    AbacusPart &a = w->abacus;
    int x, y, deck, rail, slot;

    if (EventPosition(event, x, y) && PointToBead(w, x, y, &deck, &rail, &slot)) {
        a.pressDeck = deck;
        a.pressRail = rail;
        a.pressSlot = slot;
        PaintBead(w, a.borderGC, a.beadGC, deck, rail, slot);
    } else {
        a.pressDeck = -1;
    }
}

/* The "release" action, on button 1 up: the move of step 4, which counts and reports. */
void ReleaseAbacus(Widget widget, XEvent *, String *, Cardinal *)
{
    AbacusWidget w = AsAbacus(widget);
    AbacusPart &a = w->abacus;

    if (a.pressDeck < 0)
        return;
    /* The press is used up before the move reports: a procedure there may press anew. */
    const int deck = a.pressDeck, rail = a.pressRail, slot = a.pressSlot;
    a.pressDeck = -1;
    PaintBead(w, a.eraseGC, a.eraseGC, deck, rail, slot);
    /* A clear during the press may have left the slot in the gap: draw no bead there. */
    if (SlotHoldsBead(a, deck, rail, slot))
        PaintBead(w, a.beadGC, a.borderGC, deck, rail, slot);
    MoveBeadsToSlot(w, deck, rail, slot);
}

/* The "clear" action: every rail and deck not at rest moves to rest, each a
 * move of its own that counts and reports. */
void ClearAbacus(Widget widget, XEvent *, String *, Cardinal *)
{
    AbacusWidget w = AsAbacus(widget);

    if (!CounterIsZero(w))
        ZeroAllRails(w);
}

/*
 * The hit test (step 3): the slot whose cell, widened by half the gaps
 * around it, holds (x, y); a point outside the frame goes to the nearest
 * rail and slot.  True when that slot holds a bead.
 */
bool PointToBead(AbacusWidget w, int x, int y, int *deck, int *rail, int *slot)
{
    const AbacusPart &a = w->abacus;
    const WideLayout &l = a.priv->layout;
    long long xx = x - l.originX;
    long long yy = y - l.originY;

    if (yy > l.topHeight) {
        *deck = DECK_BOTTOM;
        yy -= l.topHeight;
    } else {
        *deck = DECK_TOP;
    }
    const BeadDeck &d = a.decks[*deck];
    /* Divisions truncate toward zero, as C++ integer division does. */
    long long r = static_cast<long long>(a.bars) - 1 - (xx - l.gapX / 2) / l.pitchX;
    long long s = (yy - l.gapY / 2) / l.pitchY + 1;
    r = std::clamp(r, 0LL, static_cast<long long>(a.bars) - 1);
    s = std::clamp(s, 1LL, static_cast<long long>(d.slots));
    *rail = static_cast<int>(r);
    *slot = static_cast<int>(s);
    return SlotHoldsBead(a, *deck, *rail, *slot);
}

/* The move of step 4: a bead below the gap goes up across it with the beads
 * between it and the gap; a bead above the gap goes down likewise. */
bool MoveBeadsToSlot(AbacusWidget w, int deck, int rail, int slot)
{
    if (w->abacus.decks[deck].counted[rail] < slot)
        return ShiftBeadsUp(w, deck, rail, slot);
    return ShiftBeadsDown(w, deck, rail, slot);
}

void SleepMilliseconds(int milliseconds)
{
    /* Computed wide: a delay beyond 4294967 ms is slept in whole, a piece at a time. */
    constexpr std::uint64_t kPiece = 4000000000ULL;
    std::uint64_t remaining = milliseconds > 0 ? static_cast<std::uint64_t>(milliseconds) * 1000U : 0;
    while (remaining > UINT32_MAX) {
        SleepMicroseconds(static_cast<std::uint32_t>(kPiece));
        remaining -= kPiece;
    }
    SleepMicroseconds(static_cast<std::uint32_t>(remaining));
}

} // namespace tallyrod
