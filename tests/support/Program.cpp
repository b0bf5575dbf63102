/*
 * Starts a program with its standard error on a pipe, watches it over a display connection of the
 * test's own, and feeds it input. The constructor forks and executes it; FindWindow then finds its
 * shell by name, and the title calls and FindAbacus depend on the window it stores. Wait collects
 * output while it polls for the end, and the destructor kills what still runs. The functions in
 * user send input either through XTest, which acts on the server's real pointer and keyboard, or
 * through XSendEvent, which addresses one window.
 */
#include "Program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

/* A window of a program that has ended (say at a fault) is gone: the test's
 * requests on it fail, and its assertions then say what went wrong. */
XErrorHandler defaultErrorHandler = nullptr;
// Returning 0 drops the error, so the Xlib call that met it just reports failure to its caller.
// Other errors go to the handler that was installed before.
int IgnoreVanishedWindows(Display *display, XErrorEvent *event)
{
    if (event->error_code == BadWindow || event->error_code == BadDrawable || event->error_code == BadMatch)
        return 0;
    return defaultErrorHandler(display, event);
}

std::atomic<int> programCounter{0};

} // namespace

Program::Program(const std::string &binary, const std::string &argv0, const std::vector<std::string> &args,
                 const std::vector<int> &closed, const std::vector<std::string> &environment,
                 const std::string &name)
{
    // The error handler belongs to the whole process, so only the first Program installs it. A
    // second installation would save IgnoreVanishedWindows as its own fallback, and any other
    // error would then recurse without end.
    if (defaultErrorHandler == nullptr)
        defaultErrorHandler = XSetErrorHandler(IgnoreVanishedWindows);
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the test display");
    // The process id keeps test processes running side by side apart, the counter the programs
    // within one: "tr1234x0", "tr1234x1".
    name_ = "tr" + std::to_string(getpid()) + "x" + std::to_string(programCounter++);

    argv0_ = argv0;
    std::vector<std::string> words = {argv0};
    if (!name.empty())
        name_ = name;
    else
        words.insert(words.end(), {"-name", name_});
    words.insert(words.end(), args.begin(), args.end());

    /* The program's environment, made before the fork. */
    std::vector<std::string> variables;
    const auto nameOf = [](const std::string &entry) { return entry.substr(0, entry.find('=')); };
    for (char **v = environ; *v != nullptr; v++) {
        const std::string entry = *v;
        // Drops each inherited variable that a change names, whether the change sets or unsets it.
        // The loop below adds back only the entries with "=", so "LANG=C" replaces LANG and a bare
        // "LANG" removes it.
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string &change) { return nameOf(change) == nameOf(entry); }))
            variables.push_back(entry);
    }
    for (const std::string &change : environment)
        if (change.find('=') != std::string::npos)
            variables.push_back(change);
    // These pointers lead into the strings of variables, which must not change from here until
    // execve.
    std::vector<char *> envp;
    for (std::string &v : variables)
        envp.push_back(v.data());
    envp.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        // Comes after dup2, so that a 2 in closed also closes the pipe's copy and leaves the
        // program without a standard error.
        for (int fd : closed)
            close(fd);
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execve(binary.c_str(), argv.data(), envp.data());
        // Reached only when execve fails; Wait then returns 127, the shell's status for a command
        // not found. _exit keeps the child from running the test's own exit handlers.
        _exit(127);
    }
    // While the parent held this end open, reading would never meet the end of the file, and the
    // blocking read in Wait would hang.
    close(pipeFds[1]);
    stderrFd_ = pipeFds[0];
    fcntl(stderrFd_, F_SETFL, O_NONBLOCK);
}

Program::~Program()
{
    // Once exited_ is set the process has been reaped and its id may belong to another. The test
    // for a positive pid_ matters too: kill with -1 would signal every process it may.
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stderrFd_ >= 0)
        close(stderrFd_);
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

// Without block it takes what the pipe holds now and stops; with block it reads until every copy
// of the write end is closed, so it is for a program that has ended.
void Program::ReadStderr(bool block)
{
    if (block)
        fcntl(stderrFd_, F_SETFL, 0);
    char buffer[4096];
    ssize_t n;
    while ((n = read(stderrFd_, buffer, sizeof buffer)) > 0)
        stderr_.append(buffer, static_cast<size_t>(n));
    if (block)
        fcntl(stderrFd_, F_SETFL, O_NONBLOCK);
}

std::optional<int> Program::Wait(double seconds)
{
    const bool ended = WaitUntil(
        [&] {
            // Emptied at each poll: a program that fills the pipe would block in its write and
            // never end.
            ReadStderr(false);
            int status;
            // A process can be reaped only once. exited_ and status_ keep the result, so a later
            // Wait gives the same answer.
            if (!exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                status_ = status;
            }
            return exited_;
        },
        seconds);
    if (!ended)
        return std::nullopt;
    ReadStderr(true);
    if (WIFEXITED(status_))
        return WEXITSTATUS(status_);
    signal_ = WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
    return std::nullopt;
}

std::string Program::Stderr()
{
    ReadStderr(false);
    return stderr_;
}

Window Program::FindWindow(double seconds)
{
    // The search runs until it succeeds once; later calls return the stored window. Title changes
    // are reported to this connection only from XSelectInput on, so TitlesUntil needs a FindWindow
    // before it.
    if (shell_ == 0 &&
        WaitUntil([&] { return (shell_ = ViewableWindowNamed(display_, name_)) != 0; }, seconds))
        XSelectInput(display_, shell_, PropertyChangeMask);
    return shell_;
}

Window Program::FindAbacus(bool motif, double seconds)
{
    return FindWindow(seconds) != 0 ? AbacusWindow(display_, shell_, motif) : 0;
}

bool Program::WaitForFirstReport(bool motif, double seconds)
{
    if (FindWindow(seconds) == 0)
        return false;
    // rfind from position 0 tests for a prefix, so any value after "=" will do. The time allowed
    // counts anew for this wait, after the one for the window.
    if (!motif)
        return WaitUntil([&] { return Title().rfind(argv0_ + " =", 0) == 0; }, seconds);
    const Window label = FindMotifPanes(display_, shell_).valueLabel;
    return label != 0 && WaitUntil([&] { return !Ink(display_, label).empty(); }, seconds);
}

std::string Program::Title()
{
    XTextProperty property;
    std::string title;
    if (shell_ != 0 && XGetWMName(display_, shell_, &property)) {
        // Copied by its length, so the text needs no terminating null.
        if (property.value != nullptr)
            title.assign(reinterpret_cast<char *>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

bool Program::WaitForTitle(const std::string &text, double seconds)
{
    return WaitUntil([&] { return Title() == text; }, seconds);
}

void Program::ForgetTitles()
{
    /* After the round trip every change the server has made so far is in the queue. */
    XSync(display_, False);
    // Discards all events queued on this connection, not only those for titles.
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
    }
}

std::vector<std::string> Program::TitlesUntil(const std::string &last, double seconds)
{
    /* Every title change shows as a PropertyNotify on WM_NAME. */
    std::vector<std::string> titles;
    // If two changes are made before the first event is read, both events read the newer title.
    // When that equals last, the list ends at the first event and the second stays queued. On a
    // time-out the titles gathered so far are returned.
    WaitUntil(
        [&] {
            while (XPending(display_)) {
                XEvent event;
                XNextEvent(display_, &event);
                if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NAME &&
                    event.xproperty.state == PropertyNewValue) {
                    /* The property holds the newest text; several changes may have been made in between. */
                    titles.push_back(Title());
                    if (titles.back() == last)
                        return true;
                }
            }
            return false;
        },
        seconds);
    return titles;
}

namespace user {

void MoveTo(Display *display, Window window, int x, int y)
{
    Window child;
    int rx, ry;
    // XTest moves the pointer in root coordinates; -1 means the screen the pointer is on.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, -1, rx, ry, CurrentTime);
    XSync(display, False);
}

void Press(Display *display, unsigned button)
{
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XSync(display, False);
}

void Release(Display *display, unsigned button)
{
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XSync(display, False);
}

void Click(Display *display, Window window, int x, int y, unsigned button)
{
    MoveTo(display, window, x, y);
    Press(display, button);
    Release(display, button);
}

void Key(Display *display, const char *keysym, bool control)
{
    KeyByCode(display, XKeysymToKeycode(display, XStringToKeysym(keysym)),
              control ? XKeysymToKeycode(display, XK_Control_L) : 0);
}

void KeyByCode(Display *display, KeyCode code, KeyCode ctrl)
{
    // 0 can stand for no control key because X key codes start at 8.
    const bool control = ctrl != 0;
    if (control)
        XTestFakeKeyEvent(display, ctrl, True, CurrentTime);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (control)
        XTestFakeKeyEvent(display, ctrl, False, CurrentTime);
    XSync(display, False);
}

std::pair<int, int> Pointer(Display *display, Window window)
{
    Window root, child;
    int rx, ry, wx, wy;
    unsigned mask;
    XQueryPointer(display, window, &root, &child, &rx, &ry, &wx, &wy, &mask);
    return {wx, wy};
}

void TypeQuit(Display *display, Window abacus)
{
    // The middle of the default 400 by 200 window; the pointer is moved there first so that the
    // key goes to the abacus.
    MoveTo(display, abacus, 200, 100);
    Key(display, "q");
}

namespace {

XEvent ButtonEvent(Display *display, Window window, int type, int x, int y, unsigned button)
{
    XEvent event{};
    XButtonEvent &b = event.xbutton;
    b.type = type;
    b.display = display;
    b.window = window;
    b.root = DefaultRootWindow(display);
    b.time = CurrentTime;
    b.x = x;
    b.y = y;
    b.button = button;
    // X gives the state just before the event: no button at a press, the button itself at its
    // release. Button 3 shifts Button1Mask by 2, which is Button3Mask.
    b.state = type == ButtonRelease ? Button1Mask << (button - 1) : 0;
    b.same_screen = True;
    return event;
}

} // namespace

void SendClick(Display *display, Window window, int x, int y, unsigned button)
{
    XEvent press = ButtonEvent(display, window, ButtonPress, x, y, button);
    XEvent release = ButtonEvent(display, window, ButtonRelease, x, y, button);
    // With propagation off, the event reaches only clients that selected it on this very window;
    // no parent gets it. XFlush sends the requests without waiting for the server, unlike the
    // XTest calls.
    XSendEvent(display, window, False, ButtonPressMask, &press);
    XSendEvent(display, window, False, ButtonReleaseMask, &release);
    XFlush(display);
}

void SendKey(Display *display, Window window, const char *keysym)
{
    XEvent event{};
    XKeyEvent &k = event.xkey;
    k.display = display;
    k.window = window;
    k.root = DefaultRootWindow(display);
    k.time = CurrentTime;
    k.keycode = XKeysymToKeycode(display, XStringToKeysym(keysym));
    k.same_screen = True;
    // The one event serves twice: XSendEvent writes it into the request, so changing the type
    // afterwards leaves the press as it was.
    k.type = KeyPress;
    XSendEvent(display, window, False, KeyPressMask, &event);
    k.type = KeyRelease;
    XSendEvent(display, window, False, KeyReleaseMask, &event);
    XFlush(display);
}

} // namespace user
