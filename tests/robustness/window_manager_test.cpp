/*
 * The programs under a window manager that closes their window: twm's
 * f.delete, bound to a click on the title bar, sends WM_DELETE_WINDOW to a
 * program that takes part in the protocol (and only rings the bell for one
 * that does not).
 */
#include <gtest/gtest.h>

#include "PrivateServer.h"
#include "Program.h"
#include "Binaries.h"
#include "Screen.h"

namespace {

Window Parent(Display *display, Window window)
{
    Window root, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children != nullptr)
        XFree(children);
    return parent;
}

class WindowManagerClose : public testing::TestWithParam<Binary> {};

TEST_P(WindowManagerClose, EndsTheProgramWithStatusZeroAndNoMessage)
{
    PrivateServer server(true, "Button1 = : title : f.delete\n");
    Program program(GetParam().path, GetParam().name, {});
    Display *display = program.display();
    const Window shell = program.FindWindow();
    ASSERT_NE(shell, 0u);
    if (!GetParam().motif) {
        ASSERT_TRUE(program.WaitForTitle("tallyrod =0"));
    }

    /* twm's frame holds the title bar above the program's window. */
    Window frame = 0;
    ASSERT_TRUE(WaitUntil([&] {
        frame = Parent(display, shell);
        return frame != 0 && frame != DefaultRootWindow(display);
    })) << "twm frames the window";
    int x = 0, top = 0;
    Window child;
    XTranslateCoordinates(display, shell, frame, 0, 0, &x, &top, &child);
    XWindowAttributes frameAttributes;
    ASSERT_TRUE(XGetWindowAttributes(display, frame, &frameAttributes));
    ASSERT_GT(top, 2) << "a title bar above the window";

    user::Click(display, frame, frameAttributes.width / 2, top / 2);
    const auto status = program.Wait(10);
    ASSERT_TRUE(status.has_value()) << "the program ends (signal " << program.signal() << ")";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(program.Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowManagerClose, testing::ValuesIn(Binaries()), BinaryName);

} // namespace
