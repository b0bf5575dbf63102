/*
 * The programs under faults: the X server going away while they idle or
 * animate, with and without a window manager; a burst of input during an
 * animation; a storm of exposures during an animation.
 */
#include <gtest/gtest.h>

#include "PrivateServer.h"
#include "Program.h"
#include "Binaries.h"

namespace {

/* Waits until the abacus shows a bead (drawn in red), or no bead, in a cell of the default layout. */
bool ShowsBead(Display *display, Window abacus, int deck, int rail, int slot, bool bead,
               const AbacusShape &shape = {})
{
    const unsigned long red = NamedPixel(display, "red");
    return WaitUntil([&] { return (BeadPixel(display, abacus, deck, rail, slot, shape) == red) == bead; });
}

/* ---- The server goes away ---- */

struct LossCase {
    const char *name;
    bool windowManager;
    bool animating;
};

class ServerLoss : public testing::TestWithParam<std::tuple<Binary, LossCase>> {};

TEST_P(ServerLoss, ProgramEndsPromptlyWithStatusAndMessage)
{
    const auto &[binary, c] = GetParam();
    PrivateServer server(c.windowManager);
    /* Three spaces: a move takes three steps with two pauses of 2 s between them. */
    Program program(binary.path, binary.name, {"-delay", "2000", "-spaces", "3", "-bead", "red"});
    SurviveServerLoss(program.display());
    const Window abacus = program.FindAbacus(binary.motif);
    ASSERT_NE(abacus, 0u);
    const AbacusShape shape = WithSpaces(3);
    Display *display = program.display();
    /* The first lower bead at rest is in slot 4. */
    ASSERT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, 0, 4, true, shape)) << "the abacus is drawn";
    if (c.animating) {
        user::ClickBead(display, abacus, DECK_BOTTOM, 0, 4, shape);
        /* The first step puts the bead in slot 3; the pause after it has begun. */
        ASSERT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, 0, 3, true, shape)) << "the move is under way";
        ASSERT_FALSE(program.Wait(0).has_value()) << "still moving";
        if (!binary.motif) {
            EXPECT_EQ(program.Title(), "tallyrod =0") << "the move has not ended";
        }
    }
    server.End();
    const auto status = program.Wait(10);
    ASSERT_TRUE(status.has_value()) << "no hang, no signal (signal " << program.signal() << ")";
    EXPECT_NE(*status, 0);
    const std::string err = program.Stderr();
    EXPECT_NE(err.find(server.name()), std::string::npos) << err;
    EXPECT_TRUE(err.find("broken") != std::string::npos || err.find("fatal IO error") != std::string::npos)
        << err;
    EXPECT_FALSE(HasSanitizerReport(err)) << err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerLoss,
    testing::Combine(testing::ValuesIn(Binaries()),
                     testing::Values(LossCase{"idle", false, false}, LossCase{"animating", false, true},
                                     LossCase{"idleUnderTwm", true, false},
                                     LossCase{"animatingUnderTwm", true, true})),
    [](const auto &info) { return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name; });

/* ---- Input and exposures during an animation ---- */

class DuringAMove : public testing::TestWithParam<Binary> {
protected:
    void Start(const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args = {"-delay", "250", "-bead", "red",       "-bd",
                                         "red",    "-bg", "white", "-geometry", "+0+0"};
        args.insert(args.end(), extra.begin(), extra.end());
        program = std::make_unique<Program>(GetParam().path, GetParam().name, args);
        display = program->display();
        abacus = program->FindAbacus(GetParam().motif);
        ASSERT_NE(abacus, 0u);
        ASSERT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, 0, 3, true)) << "the abacus is drawn";
    }
    void ClickBead(int deck, int rail, int slot) { user::ClickBead(display, abacus, deck, rail, slot); }
    PrivateServer server;
    std::unique_ptr<Program> program;
    Display *display = nullptr;
    Window abacus = 0;
};

TEST_P(DuringAMove, BurstOfPressesAndKeysIsHandledAfterwardsInOrder)
{
    Start();
    if (!GetParam().motif) {
        ASSERT_TRUE(program->WaitForTitle("tallyrod =0"));
        program->ForgetTitles();
    }
    ClickBead(DECK_BOTTOM, 0, 3); /* +1, a move of 250 ms */
    ClickBead(DECK_BOTTOM, 1, 4); /* +20 */
    user::Key(display, "c");      /* back to 0, rail by rail */
    ClickBead(DECK_BOTTOM, 2, 3); /* +100 */
    ClickBead(DECK_BOTTOM, 2, 1); /* the bead that just went up comes down again: 0 */
    ClickBead(DECK_BOTTOM, 3, 5); /* +3000 */
    if (!GetParam().motif) {
        EXPECT_EQ(program->TitlesUntil("tallyrod =3000"),
                  (std::vector<std::string>{"tallyrod =1", "tallyrod =21", "tallyrod =20", "tallyrod =0",
                                            "tallyrod =100", "tallyrod =0", "tallyrod =3000"}));
    }
    /* The picture of the same end: rails 0 to 2 at rest, three beads up on rail 3. */
    EXPECT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, 3, 3, true));
    EXPECT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, 3, 4, false));
    for (int rail = 0; rail <= 2; rail++) {
        EXPECT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, rail, 1, false)) << "rail " << rail;
        EXPECT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, rail, 3, true)) << "rail " << rail;
    }
    EXPECT_FALSE(program->Wait(0).has_value());
}

TEST_P(DuringAMove, ExposureStormLeavesTheRightPicture)
{
    /* The picture of one move, made without disturbance. */
    std::vector<unsigned long> reference;
    Start({"-delay", "0"});
    ClickBead(DECK_BOTTOM, 0, 4);
    /* Every cell the move changes shows its end before the picture is taken. */
    ASSERT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, 0, 1, true));
    ASSERT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, 0, 2, true));
    ASSERT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, 0, 3, false));
    ASSERT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, 0, 4, false));
    {
        const Snapshot picture(display, abacus);
        ASSERT_TRUE(picture.ok());
        reference = picture.Pixels();
    }
    user::TypeQuit(display, abacus);
    ASSERT_EQ(program->Wait(), 0);

    /* The same move, slow, while a window over the abacus comes and goes. */
    Start({"-delay", "1000"});
    ClickBead(DECK_BOTTOM, 0, 4);
    XSetWindowAttributes attributes;
    attributes.override_redirect = True;
    const Window cover = XCreateWindow(display, abacus, 50, 20, 300, 160, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect, &attributes);
    for (int i = 0; i < 300; i++) {
        XMapRaised(display, cover);
        XUnmapWindow(display, cover);
        if (i % 50 == 0)
            XSync(display, False);
    }
    XDestroyWindow(display, cover);
    XSync(display, False);
    ASSERT_NE(BeadPixel(display, abacus, DECK_BOTTOM, 0, 1), NamedPixel(display, "red"))
        << "the storm ended during the move";
    ASSERT_TRUE(ShowsBead(display, abacus, DECK_BOTTOM, 0, 1, true));
    /* The program still has the storm's exposures queued when the move ends, and
     * repaints them one by one: the picture is caught half redrawn until it has
     * handled them all, however long that takes on a busy machine. */
    int differing = -1;
    WaitUntil([&] {
        const Snapshot picture(display, abacus);
        if (!picture.ok() || picture.Pixels().size() != reference.size())
            return false;
        differing = 0;
        for (std::size_t i = 0; i < reference.size(); i++)
            differing += picture.Pixels()[i] != reference[i];
        return differing == 0;
    });
    EXPECT_EQ(differing, 0) << "pixels that differ from the undisturbed picture";
    user::TypeQuit(display, abacus);
    EXPECT_EQ(program->Wait(), 0) << program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, DuringAMove, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
