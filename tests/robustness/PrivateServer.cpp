#include "PrivateServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "Screen.h"

namespace {

/* Reads the line the server script writes once its server listens. */
std::string ReadDisplayName(int fd)
{
    std::string name;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        if (read(fd, &c, 1) <= 0)
            break;
        if (c == '\n')
            return name;
        name += c;
    }
    return {};
}

/* True once a window manager holds the root window's substructure redirect
 * (read from the union of every client's event masks, so as not to take it). */
bool WindowManagerRuns(const std::string &name)
{
    Display *display = XOpenDisplay(name.c_str());
    if (display == nullptr)
        return false;
    XWindowAttributes root;
    const bool runs = XGetWindowAttributes(display, DefaultRootWindow(display), &root) &&
                      (root.all_event_masks & SubstructureRedirectMask) != 0;
    XCloseDisplay(display);
    return runs;
}

int QuietIOError(Display *) { return 0; }

void StayAlive(Display *, void *) {}

} // namespace

/*
 * The server is the scripts' own (scripts/xvfb.sh run as a program): it
 * takes its display number as they do (TALLYROD_DISPLAYS) and ends its
 * server, and twm, when its standard input closes, which it does also when
 * this process ends in any way.  The pipes are closed on exec, so that no
 * program a test starts holds them open.
 */
PrivateServer::PrivateServer(bool windowManager, const std::string &twmBindings)
{
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("pipe");
    }
    std::vector<const char *> argv = {"bash", TALLYROD_SOURCE_DIR "/scripts/xvfb.sh"};
    if (windowManager) {
        argv.push_back("--twm");
        if (!twmBindings.empty())
            argv.push_back(twmBindings.c_str());
    }
    argv.push_back(nullptr);
    script_ = fork();
    if (script_ == 0) {
        /* Its messages (a server that did not start) go to the test's output. */
        dup2(in[0], 0);
        dup2(out[1], 1);
        execvp(argv[0], const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    name_ = script_ > 0 ? ReadDisplayName(out[0]) : std::string();
    close(out[0]);
    if (name_.empty()) {
        End();
        throw std::runtime_error("Xvfb did not start");
    }

    if (const char *d = getenv("DISPLAY"))
        previousDisplay_ = d;
    setenv("DISPLAY", name_.c_str(), 1);

    if (windowManager && !WaitUntil([&] { return WindowManagerRuns(name_); }, 20))
        throw std::runtime_error("twm did not start");
}

PrivateServer::~PrivateServer()
{
    End();
    if (previousDisplay_)
        setenv("DISPLAY", previousDisplay_->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

void PrivateServer::End()
{
    if (stdin_ >= 0) {
        close(stdin_);
        stdin_ = -1;
    }
    if (script_ <= 0)
        return;
    /* The script gives the server twenty seconds before SIGKILL. */
    if (!WaitUntil([&] { return waitpid(script_, nullptr, WNOHANG) == script_; }, 60)) {
        kill(script_, SIGKILL);
        waitpid(script_, nullptr, 0);
    }
    script_ = -1;
}

void SurviveServerLoss(Display *display)
{
    XSetIOErrorHandler(QuietIOError);
    XSetIOErrorExitHandler(display, StayAlive, nullptr);
}
