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

#include "Beads.h"
#include "Screen.h"

class Program {
public:
    /* Starts binary with argv[0] = argv0 and the given arguments after a
     * unique -name, by which the test finds its window; its standard error is
     * collected.  The descriptors in closed (of 0, 1 and 2) are closed in the
     * program as a shell's "exec 2>&-" would leave them.  environment holds
     * changes to the test's environment for the program: "NAME=value" sets,
     * "NAME" unsets.  Given the application name the program will take (by
     * its own -name, RESOURCE_NAME or argv[0]), it gets no -name and its
     * window is found by that name. */
    Program(const std::string &binary, const std::string &argv0, const std::vector<std::string> &args,
            const std::vector<int> &closed = {}, const std::vector<std::string> &environment = {},
            const std::string &name = "");
    ~Program();
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    /* Waits for the process to end; the exit status, or nothing on a time-out
     * or a death by signal (then signal() tells which). */
    std::optional<int> Wait(double seconds = 10);
    int signal() const { return signal_; }
    /* Everything written to standard error so far (after Wait: all of it). */
    std::string Stderr();

    /* The program's shell window, once viewable (0 if none in time): the
     * window of the unique -name given. */
    Window FindWindow(double seconds = 10);
    Window Shell() const { return shell_; }
    /* The abacus window under the shell, once the shell is viewable (0 if none in time). */
    Window FindAbacus(bool motif, double seconds = 10);

    /*
     * Waits until the program has reported the value of its first exposure,
     * which it does once the abacus is drawn: tallyrod in its title ("argv0
     * =value"), tallyrodm in its value label, which it draws for the first
     * time after the abacus (the server sends the exposures of the new windows
     * in the order of the tree).
     */
    bool WaitForFirstReport(bool motif, double seconds = 10);

    /* The WM_NAME of the top-level window. */
    std::string Title();
    /* Waits until the title equals text; true on success. */
    bool WaitForTitle(const std::string &text, double seconds = 10);
    /* Forgets the title changes made so far: TitlesUntil then lists only those
     * made after this call. */
    void ForgetTitles();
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
    std::string argv0_;
    Window shell_ = 0;
};

/* Pointer and keyboard through XTest, as a user would use them; each call
 * returns once the server has taken the input (the program may not have yet). */
namespace user {
void MoveTo(Display *display, Window window, int x, int y);
void Press(Display *display, unsigned button);
void Release(Display *display, unsigned button);
void Click(Display *display, Window window, int x, int y, unsigned button = 1);
void Key(Display *display, const char *keysym, bool control = false);
/* The same by the key's code, with the control key ctrl held unless it is 0. */
void KeyByCode(Display *display, KeyCode code, KeyCode ctrl = 0);
/* The pointer's position relative to a window. */
std::pair<int, int> Pointer(Display *display, Window window);
/* Types q with the pointer over the abacus, as a user ends the program. */
void TypeQuit(Display *display, Window abacus);
/* A synthetic button click at a window position, as XSendEvent delivers it
 * (to the window alone, wherever the pointer is). */
void SendClick(Display *display, Window window, int x, int y, unsigned button = 1);
/* A synthetic key press and release. */
void SendKey(Display *display, Window window, const char *keysym);
} // namespace user

#endif
