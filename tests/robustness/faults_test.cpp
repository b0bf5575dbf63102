/*
 * The programs under faults: the X server going away while they idle or
 * animate, with and without a window manager; a burst of input during an
 * animation; a storm of exposures during an animation.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "PrivateServer.h"
#include "Program.h"
#include "Screen.h"

namespace {

void Pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

/* Waits until the abacus shows a bead (drawn in red) at a default-layout position. */
bool ShowsBead(Display *display, Window abacus, bool upper, int rail, int slot, bool bead)
{
    const auto [x, y] = DefaultBead(upper, rail, slot);
    return WaitUntil([&] { return (PixelOf(display, abacus, x, y) == NamedPixel(display, "red")) == bead; });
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
    /* Three spaces: a move takes two pauses of 700 ms. */
    Program program(binary.path, binary.name, {"-delay", "700", "-spaces", "3", "-bead", "red"});
    SurviveServerLoss(program.display());
    const Window abacus = FindAbacus(program, binary.motif);
    ASSERT_NE(abacus, 0u);
    /* With three spaces pitch.y is 14 and origin.y 6; the lower deck starts at row 80 and its
     * first bead at rest, in slot 4, fills rows 124 to 135. */
    const int x = 376, y = 130;
    Display *display = program.display();
    ASSERT_TRUE(WaitUntil([&] { return PixelOf(display, abacus, x, y) == NamedPixel(display, "red"); }))
        << "the abacus is drawn";
    if (c.animating) {
        user::Click(display, abacus, x, y);
        Pause(300);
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
    [](const auto &info) {
        return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
    });

/* ---- Input and exposures during an animation ---- */

class DuringAMove : public testing::TestWithParam<Binary> {
protected:
    void Start(const std::vector<std::string> &extra = {})
    {
        std::vector<std::string> args = {"-delay", "250", "-bead", "red", "-bd", "red", "-bg", "white",
                                         "-geometry", "+0+0"};
        args.insert(args.end(), extra.begin(), extra.end());
        program = std::make_unique<Program>(GetParam().path, GetParam().name, args);
        display = program->display();
        abacus = FindAbacus(*program, GetParam().motif);
        ASSERT_NE(abacus, 0u);
        ASSERT_TRUE(ShowsBead(display, abacus, false, 0, 3, true)) << "the abacus is drawn";
    }
    void ClickBead(bool upper, int rail, int slot)
    {
        const auto [x, y] = DefaultBead(upper, rail, slot);
        user::Click(display, abacus, x, y);
    }
    PrivateServer server;
    std::unique_ptr<Program> program;
    Display *display = nullptr;
    Window abacus = 0;
};

TEST_P(DuringAMove, BurstOfPressesAndKeysIsHandledAfterwardsInOrder)
{
    Start();
    if (!GetParam().motif)
        program->Settle();
    ClickBead(false, 0, 3); /* +1, a move of 250 ms */
    ClickBead(false, 1, 4); /* +20 */
    user::Key(display, "c"); /* back to 0, rail by rail */
    ClickBead(false, 2, 3); /* +100 */
    ClickBead(false, 2, 1); /* the bead that just went up comes down again: 0 */
    ClickBead(false, 3, 5); /* +3000 */
    if (!GetParam().motif) {
        EXPECT_EQ(program->TitlesUntil("tallyrod =3000"),
                  (std::vector<std::string>{"tallyrod =1", "tallyrod =21", "tallyrod =20", "tallyrod =0",
                                            "tallyrod =100", "tallyrod =0", "tallyrod =3000"}));
    }
    /* The picture of the same end: rails 0 to 2 at rest, three beads up on rail 3. */
    EXPECT_TRUE(ShowsBead(display, abacus, false, 3, 3, true));
    EXPECT_TRUE(ShowsBead(display, abacus, false, 3, 4, false));
    for (int rail = 0; rail <= 2; rail++) {
        EXPECT_TRUE(ShowsBead(display, abacus, false, rail, 1, false)) << "rail " << rail;
        EXPECT_TRUE(ShowsBead(display, abacus, false, rail, 3, true)) << "rail " << rail;
    }
    EXPECT_FALSE(program->Wait(0).has_value());
}

TEST_P(DuringAMove, ExposureStormLeavesTheRightPicture)
{
    /* The picture of one move, made without disturbance. */
    std::vector<unsigned long> reference;
    Start({"-delay", "0"});
    ClickBead(false, 0, 4);
    /* Every cell the move changes shows its end before the picture is taken. */
    ASSERT_TRUE(ShowsBead(display, abacus, false, 0, 1, true));
    ASSERT_TRUE(ShowsBead(display, abacus, false, 0, 2, true));
    ASSERT_TRUE(ShowsBead(display, abacus, false, 0, 3, false));
    ASSERT_TRUE(ShowsBead(display, abacus, false, 0, 4, false));
    {
        Snapshot picture(display, abacus, 0, 0, 400, 200);
        ASSERT_TRUE(picture.ok());
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 400; x++)
                reference.push_back(picture.At(x, y));
    }
    TypeQuit(display, abacus);
    ASSERT_EQ(program->Wait(), 0);

    /* The same move, slow, while a window over the abacus comes and goes. */
    Start({"-delay", "1000"});
    ClickBead(false, 0, 4);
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
    const auto [x1, y1] = DefaultBead(false, 0, 1);
    ASSERT_NE(PixelOf(display, abacus, x1, y1), NamedPixel(display, "red")) << "the storm ended during the move";
    ASSERT_TRUE(ShowsBead(display, abacus, false, 0, 1, true));
    /* The program still has the storm's exposures queued when the move ends, and
     * repaints them one by one: the picture is caught half redrawn until it has
     * handled them all, however long that takes on a busy machine. */
    int differing = -1;
    WaitUntil([&] {
        Snapshot picture(display, abacus, 0, 0, 400, 200);
        if (!picture.ok())
            return false;
        differing = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 400; x++)
                differing += picture.At(x, y) != reference[static_cast<size_t>(y * 400 + x)];
        return differing == 0;
    });
    EXPECT_EQ(differing, 0) << "pixels that differ from the undisturbed picture";
    TypeQuit(display, abacus);
    EXPECT_EQ(program->Wait(), 0) << program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Programs, DuringAMove, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
