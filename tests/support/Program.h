/* Test support: a real program run under the test server, driven as a user would. */
#ifndef TALLYROD_TEST_PROGRAM_H
#define TALLYROD_TEST_PROGRAM_H

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

class Program {
public:
    /* Starts binary with argv[0] = argv0 and the given arguments; its
     * standard error is collected.  A unique -name lets the test find its window. */
    Program(const std::string &binary, const std::string &argv0, const std::vector<std::string> &args,
            bool uniqueName = true);
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    /* Waits for the process to end; the exit status, or nothing on a time-out
     * or a death by signal (then signal() tells which). */
    std::optional<int> Wait(double seconds = 10);
    int signal() const { return signal_; }
    /* Everything written to standard error so far (after Wait: all of it). */
    std::string Stderr();

    /* The program's top-level window, once mapped (0 if none in time). */
    Window FindWindow(double seconds = 10);
    /* The window named "abacus" is the only child of the shell for tallyrod;
     * for others it is found by its position under the shell. */
    Window Shell() const { return shell_; }

    /* The WM_NAME of the top-level window. */
    std::string Title();
    /* Waits until the title equals text; true on success. */
    bool WaitForTitle(const std::string &text, double seconds = 10);
    /* Waits until the title has stood still for a moment, and forgets its changes so far
     * (a window can be exposed more than once as it is first shown). */
    void Settle();
    /* The titles set from now on, until one equals last. */
    std::vector<std::string> TitlesUntil(const std::string &last, double seconds = 10);

    Display *display() const { return display_; }
    pid_t pid() const { return pid_; }

private:
    void ReadStderr(bool block);

    Display *display_ = nullptr;
    pid_t pid_ = -1;
    int stderrFd_ = -1;
    int signal_ = 0;
    bool exited_ = false;
    int status_ = 0;
    std::string stderr_;
    std::string name_;
    Window shell_ = 0;
};

/* Pointer and keyboard through XTest, as a user would use them. */
namespace user {
void MoveTo(Display *display, Window window, int x, int y);
void Press(Display *display, unsigned button);
void Release(Display *display, unsigned button);
void Click(Display *display, Window window, int x, int y, unsigned button = 1);
void Key(Display *display, const char *keysym, bool control = false);
/* The pointer's position relative to a window. */
std::pair<int, int> Pointer(Display *display, Window window);
} // namespace user

/* Pixel value of a window position, read back from the server. */
unsigned long PixelOf(Display *display, Window window, int x, int y);
unsigned long NamedPixel(Display *display, const char *name);
/* The first child window of a window (the abacus under tallyrod's shell). */
Window FirstChild(Display *display, Window window);

#endif
