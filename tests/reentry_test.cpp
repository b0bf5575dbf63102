/*
 * A host's select callback that does what a host does, at a report of the
 * widget, whatever made the widget report: a move from event dispatch, from
 * XtCallActionProc in the host's main or in a timer, a clear, or an
 * XtSetValues of a colour, which repaints and reports inside the widget's
 * set_values.  The callback destroys the abacus or its shell, clears it,
 * gives it new rails or colours, presses a bead, unmanages it or unrealizes
 * the shell.  Nothing of the widget is touched after it is gone (the
 * sanitizer build reads this), and what remains is an abacus whose counter
 * the beads agree with.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <X11/StringDefs.h>

#include "XTestEnv.h"

namespace {

/* What the callback does at the first report after it is armed. */
enum class Reaction { destroyAbacus, destroyShell, clear, setBars, setColour, pressAndRelease, unmanage, unrealize };
/* What makes the widget report. */
enum class Caller { dispatch, actionProc, timer, clear, setColour };

struct Case {
    Caller caller;
    Reaction reaction;
};

std::string Name(Caller c)
{
    switch (c) {
    case Caller::dispatch:
        return "MoveFromDispatch";
    case Caller::actionProc:
        return "MoveFromActionProc";
    case Caller::timer:
        return "MoveFromTimer";
    case Caller::clear:
        return "Clear";
    case Caller::setColour:
        return "SetColour";
    }
    return "";
}

std::string Name(Reaction r)
{
    switch (r) {
    case Reaction::destroyAbacus:
        return "DestroyTheAbacus";
    case Reaction::destroyShell:
        return "DestroyItsShell";
    case Reaction::clear:
        return "Clear";
    case Reaction::setBars:
        return "SetBars";
    case Reaction::setColour:
        return "SetColour";
    case Reaction::pressAndRelease:
        return "PressAndRelease";
    case Reaction::unmanage:
        return "Unmanage";
    case Reaction::unrealize:
        return "Unrealize";
    }
    return "";
}

/* A button event on the abacus at a bead, as the server would send it. */
XEvent ButtonEvent(Widget abacus, int type, int x, int y)
{
    XEvent event{};
    event.xbutton.type = type;
    event.xbutton.display = XtDisplay(abacus);
    event.xbutton.window = XtWindow(abacus);
    event.xbutton.button = Button1;
    event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
    event.xbutton.same_screen = True;
    event.xbutton.x = x;
    event.xbutton.y = y;
    return event;
}

class ReportCallback : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        host.WaitForFirstReport();
        /* Beads off rest on rails 0 and 1, so that a clear has moves to make: 26. */
        Click(DECK_BOTTOM, 0, 3);
        Click(DECK_BOTTOM, 1, 4);
        Click(DECK_TOP, 0, 3);
        ASSERT_EQ(host.reports.back(), "26");
        XtAddCallback(host.widget(), XtNselectCallback, React, this);
    }

    void Click(int deck, int rail, int slot)
    {
        const auto [x, y] = CellCentre(host.part(), deck, rail, slot);
        host.Click(x, y);
    }

    /* The bead the caller moves: rail 3's lowest, which a clear sends back. */
    std::pair<int, int> MovedBead() { return CellCentre(host.part(), DECK_BOTTOM, 3, 7); }

    static void React(Widget w, XtPointer client, XtPointer)
    {
        auto *self = static_cast<ReportCallback *>(client);
        if (!self->armed)
            return;
        self->armed = false;
        self->reacted = true;
        switch (self->GetParam().reaction) {
        case Reaction::destroyAbacus:
            XtDestroyWidget(w);
            break;
        case Reaction::destroyShell:
            XtDestroyWidget(XtParent(w));
            break;
        case Reaction::clear:
            XtCallActionProc(w, "clear", nullptr, nullptr, 0);
            break;
        case Reaction::setBars:
            XtVaSetValues(w, XtNbars, 6, nullptr);
            break;
        case Reaction::setColour: /* a repaint, with reports of its own, inside the report */
            XtVaSetValues(w, XtNbeadBorder, self->host.Color("yellow"), nullptr);
            break;
        case Reaction::pressAndRelease: {
            const auto [x, y] = CellCentre(self->host.part(), DECK_BOTTOM, 5, 3);
            CallAction(w, "select", ButtonPress, x, y);
            CallAction(w, "release", ButtonRelease, x, y);
            break;
        }
        case Reaction::unmanage:
            XtUnmanageChild(w);
            break;
        case Reaction::unrealize:
            XtUnrealizeWidget(XtParent(w));
            break;
        }
    }

    static void MoveFromTimer(XtPointer client, XtIntervalId *)
    {
        auto *self = static_cast<ReportCallback *>(client);
        const auto [x, y] = self->MovedBead();
        self->host.Click(x, y);
    }

    /* Makes the widget report, the way the case says. */
    void Call()
    {
        armed = true;
        switch (GetParam().caller) {
        case Caller::dispatch: {
            const auto [x, y] = MovedBead();
            XEvent press = ButtonEvent(host.widget(), ButtonPress, x, y);
            XEvent release = ButtonEvent(host.widget(), ButtonRelease, x, y);
            XtDispatchEvent(&press);
            XtDispatchEvent(&release);
            break;
        }
        case Caller::actionProc: {
            const auto [x, y] = MovedBead();
            host.Click(x, y);
            break;
        }
        case Caller::timer:
            XtAppAddTimeOut(host.app(), 0, MoveFromTimer, this);
            while (!reacted)
                XtAppProcessEvent(host.app(), XtIMTimer);
            break;
        case Caller::clear:
            host.Action("clear");
            break;
        case Caller::setColour: {
            /* The toolkit's XtSetValues reads the widget once set_values is
             * back, calls the change hook and goes on reading: the hook
             * reads what it reads. */
            const Widget hooks = XtHooksOfDisplay(host.display());
            XtAddCallback(hooks, XtNchangeHook, ReadAfterSetValues, this);
            XtVaSetValues(host.widget(), XtNbeadColor, host.Color("green"), nullptr);
            XtRemoveCallback(hooks, XtNchangeHook, ReadAfterSetValues, this);
            EXPECT_TRUE(readAfterSetValues) << "the record was gone when XtSetValues read it";
            break;
        }
        }
    }

    static void ReadAfterSetValues(Widget, XtPointer client, XtPointer call)
    {
        const auto *change = static_cast<const XtChangeHookDataRec *>(call);
        if (strcmp(change->type, XtHsetValues) == 0)
            static_cast<ReportCallback *>(client)->readAfterSetValues = XtClass(change->widget) == abacusWidgetClass;
    }

    AbacusHost host{{"*abacus.delay: 0"}};
    bool armed = false;
    bool reacted = false;
    bool readAfterSetValues = false;
};

TEST_P(ReportCallback, MayDoWhatAHostDoes)
{
    Call();
    ASSERT_TRUE(reacted) << "the caller made no report";
    /* What is left goes on, with its events handled. */
    host.Flush();

    const Reaction r = GetParam().reaction;
    if (r == Reaction::destroyAbacus || r == Reaction::destroyShell) {
        EXPECT_EQ(host.widget(), nullptr) << "the abacus is still there";
        EXPECT_EQ(host.shell() == nullptr, r == Reaction::destroyShell);
        return;
    }
    ASSERT_NE(host.widget(), nullptr);
    const AbacusPart &a = host.part();
    EXPECT_EQ(host.Digits(), BeadsValue(a)) << "the counter and the beads disagree";
    if (r == Reaction::clear || r == Reaction::setBars) {
        EXPECT_EQ(host.reports.back(), "0");
        for (int rail = 0; rail < a.bars; rail++)
            for (const BeadDeck &d : a.decks)
                EXPECT_EQ(d.counted[rail], d.orient ? d.beads : 0) << "rail " << rail << " is not at rest";
    }
    if (r == Reaction::setBars) {
        EXPECT_EQ(a.bars, 6);
    }
    EXPECT_EQ(a.pressDeck, -1) << "a press is left pending";
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (Caller c : {Caller::dispatch, Caller::actionProc, Caller::timer, Caller::clear, Caller::setColour})
        for (Reaction r : {Reaction::destroyAbacus, Reaction::destroyShell, Reaction::clear, Reaction::setBars,
                           Reaction::setColour, Reaction::pressAndRelease, Reaction::unmanage,
                           Reaction::unrealize})
            cases.push_back({c, r});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Widget, ReportCallback, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case> &info) {
                             return Name(info.param.caller) + "Then" + Name(info.param.reaction);
                         });

/* ---- Nested actions and the counter ---- */

class Nested : public testing::Test {
protected:
    void SetUp() override
    {
        host.WaitForFirstReport();
        host.reports.clear();
    }
    void Click(int deck, int rail, int slot)
    {
        const auto [x, y] = CellCentre(host.part(), deck, rail, slot);
        host.Click(x, y);
    }
    /* Calls an action of the widget at the first report from now on. */
    void AtTheNextReport(std::function<void(Widget)> action)
    {
        pending = std::move(action);
        XtAddCallback(host.widget(), XtNselectCallback, Run, this);
    }
    static void Run(Widget w, XtPointer client, XtPointer)
    {
        auto *self = static_cast<Nested *>(client);
        if (!self->pending)
            return;
        const std::function<void(Widget)> action = std::move(self->pending);
        self->pending = nullptr;
        action(w);
    }
    void ExpectAtRest()
    {
        EXPECT_EQ(host.Digits(), std::string(14, '0'));
        for (int rail = 0; rail < host.part().bars; rail++)
            for (const BeadDeck &d : host.part().decks)
                EXPECT_EQ(d.counted[rail], 0) << "rail " << rail;
    }

    AbacusHost host{{"*abacus.delay: 0"}};
    std::function<void(Widget)> pending;
};

void Clear(Widget w) { XtCallActionProc(w, "clear", nullptr, nullptr, 0); }

TEST_F(Nested, AClearAtAClearsFirstReportEndsAtZero)
{
    Click(DECK_BOTTOM, 0, 3); /* 1 */
    Click(DECK_BOTTOM, 1, 4); /* 21 */
    Click(DECK_TOP, 0, 3);    /* 26 */
    host.reports.clear();
    AtTheNextReport(Clear);
    host.Action("clear");
    /* The outer clear's first move, then the inner clear's, then nothing left for the outer. */
    EXPECT_EQ(host.reports, (std::vector<std::string>{"25", "20", "0"}));
    ExpectAtRest();
    host.reports.clear();
    host.Action("clear");
    EXPECT_EQ(host.reports, std::vector<std::string>{}) << "a clear of a cleared abacus moves nothing";
}

TEST_F(Nested, AClearAtAMovesReportClearsThatRailToo)
{
    Click(DECK_BOTTOM, 0, 3); /* 1 */
    host.reports.clear();
    AtTheNextReport(Clear);
    Click(DECK_BOTTOM, 3, 3); /* 1001, then cleared */
    EXPECT_EQ(host.reports, (std::vector<std::string>{"1001", "1000", "0"}));
    ExpectAtRest();
}

TEST_F(Nested, AClearAtEveryReportOfAClearEndsAtZero)
{
    Click(DECK_BOTTOM, 0, 7); /* 5 */
    Click(DECK_BOTTOM, 1, 7); /* 55 */
    Click(DECK_TOP, 2, 4);    /* 1055 */
    host.reports.clear();
    /* Each report starts a clear of its own, three deep. */
    std::function<void(Widget)> clearAgain = [&](Widget w) {
        AtTheNextReport(clearAgain);
        Clear(w);
    };
    AtTheNextReport(clearAgain);
    host.Action("clear");
    pending = nullptr;
    EXPECT_EQ(host.reports, (std::vector<std::string>{"1050", "1000", "0"}));
    ExpectAtRest();
}

TEST_F(Nested, APressAtAReleasesReportStaysPressed)
{
    const auto [x, y] = CellCentre(host.part(), DECK_BOTTOM, 2, 3);
    AtTheNextReport([x, y](Widget w) { CallAction(w, "select", ButtonPress, x, y); });
    Click(DECK_BOTTOM, 0, 3);
    EXPECT_EQ(host.part().pressDeck, DECK_BOTTOM) << "the release forgot the press made at its report";
    EXPECT_EQ(host.part().pressRail, 2);
    host.Release(0, 0);
    EXPECT_EQ(host.reports, (std::vector<std::string>{"1", "101"}));
}

TEST_F(Nested, AReleaseAtAReleasesReportMovesNothingMore)
{
    AtTheNextReport([](Widget w) { CallAction(w, "release", ButtonRelease); });
    Click(DECK_BOTTOM, 0, 3);
    EXPECT_EQ(host.reports, std::vector<std::string>{"1"}) << "the press was used twice";
    EXPECT_EQ(host.Digits(), BeadsValue(host.part()));
}

} // namespace
