#include "PrivateServer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "Screen.h"

namespace {

/* Reads the display number that Xvfb writes on -displayfd. */
std::string ReadDisplayNumber(int fd)
{
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            break;
        if (c == '\n')
            return number;
        number += c;
    }
    return number.empty() ? std::string() : number;
}

pid_t Spawn(const std::vector<const char *> &argv, int keepFd = -1)
{
    const pid_t pid = fork();
    if (pid == 0) {
        /* A test killed on a time-out takes its server along. */
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        for (int fd = 3; fd < 256; fd++)
            if (fd != keepFd)
                close(fd);
        execvp(argv[0], const_cast<char *const *>(argv.data()));
        _exit(127);
    }
    return pid;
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

PrivateServer::PrivateServer(bool windowManager, const std::string &twmBindings)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const std::string fd = std::to_string(fds[1]);
    server_ = Spawn({"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                     "-noreset", nullptr},
                    fds[1]);
    close(fds[1]);
    const std::string number = ReadDisplayNumber(fds[0]);
    close(fds[0]);
    if (number.empty()) {
        EndChild(server_);
        throw std::runtime_error("Xvfb did not start");
    }
    name_ = ":" + number;

    if (const char *d = getenv("DISPLAY"))
        previousDisplay_ = d;
    setenv("DISPLAY", name_.c_str(), 1);

    if (windowManager) {
        /* Placed at once, without the interactive placement twm does by default,
         * and with the server's own "fixed" font: twm's default "variable" is
         * an alias into font packages a machine may not have, and twm gives up
         * without it. */
        char path[] = "/tmp/tallyrod-twmrc-XXXXXX";
        const int file = mkstemp(path);
        const std::string rc =
            "RandomPlacement\nNoGrabServer\n"
            "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
            "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n" +
            twmBindings;
        if (file < 0 || write(file, rc.data(), rc.size()) != static_cast<ssize_t>(rc.size()))
            throw std::runtime_error("twmrc");
        close(file);
        twmrc_ = path;
        windowManager_ = Spawn({"twm", "-display", name_.c_str(), "-f", twmrc_.c_str(), nullptr});
        if (!WaitUntil([&] { return WindowManagerRuns(name_); }, 20))
            throw std::runtime_error("twm did not start");
    }
}

PrivateServer::~PrivateServer()
{
    /* The server first: twm ends with its connection. */
    End();
    EndChild(windowManager_);
    if (!twmrc_.empty())
        unlink(twmrc_.c_str());
    if (previousDisplay_)
        setenv("DISPLAY", previousDisplay_->c_str(), 1);
    else
        unsetenv("DISPLAY");
}

/*
 * Xvfb looks for a SIGTERM and then sleeps until a client or a timer wakes
 * it, ten minutes at worst, and twm's toolkit loop does the same: a signal
 * that comes in between is only seen then.  So the signal is sent again until
 * the child has gone.
 */
void EndChild(pid_t &pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    const bool ended = WaitUntil([&] {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return true;
        kill(pid, SIGTERM);
        return false;
    }, 20);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

void PrivateServer::End() { EndChild(server_); }

void SurviveServerLoss(Display *display)
{
    XSetIOErrorHandler(QuietIOError);
    XSetIOErrorExitHandler(display, StayAlive, nullptr);
}
