#include "Program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(double seconds)
{
    return Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

void Nap() { std::this_thread::sleep_for(std::chrono::milliseconds(5)); }

bool Viewable(Display *display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

/* Searches the tree under root for the viewable window whose WM_CLASS name is name
 * (Motif keeps a hidden window of the same name beside the shell). */
Window FindByClassName(Display *display, Window root, const std::string &name)
{
    Window parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; i++) {
        XClassHint hint;
        if (XGetClassHint(display, children[i], &hint)) {
            if (hint.res_name != nullptr && name == hint.res_name && Viewable(display, children[i]))
                found = children[i];
            XFree(hint.res_name);
            XFree(hint.res_class);
        }
        if (found == 0)
            found = FindByClassName(display, children[i], name);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

std::atomic<int> programCounter{0};

} // namespace

Program::Program(const std::string &binary, const std::string &argv0, const std::vector<std::string> &args,
                 bool uniqueName)
{
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the test display");
    name_ = "tr" + std::to_string(getpid()) + "x" + std::to_string(programCounter++);

    std::vector<std::string> words = {argv0};
    if (uniqueName) {
        words.push_back("-name");
        words.push_back(name_);
    }
    words.insert(words.end(), args.begin(), args.end());

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        throw std::runtime_error("pipe");
    pid_ = fork();
    if (pid_ == 0) {
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(binary.c_str(), argv.data());
        _exit(127);
    }
    close(pipeFds[1]);
    stderrFd_ = pipeFds[0];
    fcntl(stderrFd_, F_SETFL, O_NONBLOCK);
}

Program::~Program()
{
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (stderrFd_ >= 0)
        close(stderrFd_);
    if (display_ != nullptr)
        XCloseDisplay(display_);
}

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
    const auto deadline = After(seconds);
    while (!exited_) {
        ReadStderr(false);
        int status;
        const pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == pid_) {
            exited_ = true;
            status_ = status;
            break;
        }
        if (Clock::now() > deadline)
            return std::nullopt;
        Nap();
    }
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
    const auto deadline = After(seconds);
    while (shell_ == 0 && Clock::now() < deadline) {
        shell_ = FindByClassName(display_, DefaultRootWindow(display_), name_);
        if (shell_ != 0)
            XSelectInput(display_, shell_, PropertyChangeMask);
        else
            Nap();
    }
    return shell_;
}

std::string Program::Title()
{
    XTextProperty property;
    std::string title;
    if (shell_ != 0 && XGetWMName(display_, shell_, &property)) {
        if (property.value != nullptr)
            title.assign(reinterpret_cast<char *>(property.value), property.nitems);
        XFree(property.value);
    }
    return title;
}

bool Program::WaitForTitle(const std::string &text, double seconds)
{
    const auto deadline = After(seconds);
    while (Clock::now() < deadline) {
        if (Title() == text)
            return true;
        Nap();
    }
    return false;
}

void Program::Settle()
{
    for (int quiet = 0; quiet < 3;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        XSync(display_, False);
        bool changed = false;
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            changed = changed || event.type == PropertyNotify;
        }
        quiet = changed ? 0 : quiet + 1;
    }
}

std::vector<std::string> Program::TitlesUntil(const std::string &last, double seconds)
{
    /* Every title change shows as a PropertyNotify on WM_NAME. */
    std::vector<std::string> titles;
    const auto deadline = After(seconds);
    std::string previous = Title();
    while (Clock::now() < deadline) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_NAME &&
                event.xproperty.state == PropertyNewValue) {
                /* The property holds the newest text; several changes may have been made in between. */
                const std::string t = Title();
                titles.push_back(t);
                if (t == last)
                    return titles;
            }
        }
        Nap();
    }
    (void)previous;
    return titles;
}

namespace user {

void MoveTo(Display *display, Window window, int x, int y)
{
    Window child;
    int rx, ry;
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
    const KeyCode ctrl = XKeysymToKeycode(display, XK_Control_L);
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(keysym));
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

} // namespace user

unsigned long PixelOf(Display *display, Window window, int x, int y)
{
    XSync(display, False);
    XImage *image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return ~0UL;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

unsigned long NamedPixel(Display *display, const char *name)
{
    XColor exact, screen;
    XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), name, &screen, &exact);
    return screen.pixel;
}

Window FirstChild(Display *display, Window window)
{
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    Window child = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && count > 0)
        child = children[0];
    if (children != nullptr)
        XFree(children);
    return child;
}
