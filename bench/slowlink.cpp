/*
 * slowlink: a TCP proxy on the loopback interface that delays what passes
 * through it, as a stand-in for a slow link to the X server (ssh -X, a
 * remote display).
 *
 *   slowlink -port PORT -to SERVER [-delay MS] [-lifetime S]
 *
 * It listens on 127.0.0.1:PORT only and connects each client it accepts to
 * SERVER: a Unix socket path (the X server's /tmp/.X11-unix/XN) or a
 * 127.0.0.1:PORT.  Every byte waits MS / 2 in each direction, so that a
 * round trip costs MS more than it would; the order of the bytes is kept.
 *
 * It is bounded: at most kMaxLinks connections at a time, at most
 * kMaxQueued bytes waiting in each direction (it stops reading a side that
 * is that far ahead), and it ends by itself after S seconds (default 600),
 * or when it is sent SIGTERM or SIGINT.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxLinks = 32;
constexpr std::size_t kMaxQueued = 64 << 20;
constexpr std::size_t kReadSize = 64 << 10;

volatile sig_atomic_t stopping = 0;

void OnStop(int) { stopping = 1; }

double Now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

[[noreturn]] void Die(const char *what)
{
    fprintf(stderr, "slowlink: %s: %s\n", what, strerror(errno));
    exit(2);
}

[[noreturn]] void Usage()
{
    fprintf(stderr, "usage: slowlink -port PORT -to PATH|127.0.0.1:PORT [-delay MS] [-lifetime S]\n");
    exit(1);
}

void NonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void NoDelay(int fd)
{
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

sockaddr_in Loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

/* Connects to the server; -1 when it cannot. */
int ConnectServer(const std::string &to)
{
    int fd;
    if (!to.empty() && to[0] == '/') {
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        if (to.size() >= sizeof a.sun_path)
            return -1;
        memcpy(a.sun_path, to.c_str(), to.size() + 1);
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            if (fd >= 0)
                close(fd);
            return -1;
        }
    } else {
        const sockaddr_in a = Loopback(atoi(to.c_str() + strlen("127.0.0.1:")));
        fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr *>(&a), sizeof a) != 0) {
            if (fd >= 0)
                close(fd);
            return -1;
        }
        NoDelay(fd);
    }
    NonBlocking(fd);
    return fd;
}

/* Bytes read from one side, to be written to the other at `due`. */
struct Chunk {
    double due;
    std::string bytes;
    std::size_t written = 0;
};

/* One direction of a connection. */
struct Direction {
    int from = -1, to = -1;
    std::deque<Chunk> queue;
    std::size_t queued = 0;
    bool ended = false; /* `from` has closed or failed */
    bool shut = false;  /* the end has been passed on */

    bool Drained() const { return queue.empty(); }
};

struct Link {
    Direction up, down; /* client to server, server to client */
    bool broken = false;

    ~Link()
    {
        close(up.from);
        close(up.to);
    }
    bool Done() const { return broken || (up.shut && down.shut); }
};

/* Reads what `d.from` has; false when the connection is broken. */
bool ReadSide(Direction &d, double delay)
{
    std::string buffer(kReadSize, '\0');
    const ssize_t n = read(d.from, buffer.data(), buffer.size());
    if (n < 0)
        return errno == EAGAIN || errno == EINTR;
    if (n == 0) {
        d.ended = true;
        return true;
    }
    buffer.resize(static_cast<std::size_t>(n));
    d.queued += buffer.size();
    d.queue.push_back(Chunk{Now() + delay, std::move(buffer)});
    return true;
}

/* Writes what is due; false when the connection is broken. */
bool WriteSide(Direction &d, double now)
{
    while (!d.queue.empty() && d.queue.front().due <= now) {
        Chunk &c = d.queue.front();
        const ssize_t n = write(d.to, c.bytes.data() + c.written, c.bytes.size() - c.written);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        c.written += static_cast<std::size_t>(n);
        if (c.written < c.bytes.size())
            return true;
        d.queued -= c.bytes.size();
        d.queue.pop_front();
    }
    if (d.ended && d.queue.empty() && !d.shut) {
        shutdown(d.to, SHUT_WR);
        d.shut = true;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    int port = 0;
    std::string to;
    double delay = 0;
    double lifetime = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "-port")
            port = atoi(argv[i + 1]);
        else if (a == "-to")
            to = argv[i + 1];
        else if (a == "-delay")
            delay = atof(argv[i + 1]);
        else if (a == "-lifetime")
            lifetime = atof(argv[i + 1]);
        else
            Usage();
    }
    if (argc % 2 == 0 || port <= 0 || port > 65535 || to.empty() || delay < 0 || lifetime <= 0)
        Usage();
    if (to[0] != '/' && to.rfind("127.0.0.1:", 0) != 0) {
        fprintf(stderr, "slowlink: the server must be a Unix socket or on 127.0.0.1\n");
        return 1;
    }
    const double halfDelay = delay / 2;
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTERM, OnStop);
    signal(SIGINT, OnStop);

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0)
        Die("socket");
    const int on = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = Loopback(port);
    if (bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        Die("bind");
    if (listen(listener, 8) != 0)
        Die("listen");
    NonBlocking(listener);
    /* Tells whoever started it that it is listening. */
    printf("listening on 127.0.0.1:%d\n", port);
    fflush(stdout);

    const double end = Now() + lifetime * 1000;
    std::vector<std::unique_ptr<Link>> links;
    while (!stopping && Now() < end) {
        std::vector<pollfd> fds;
        fds.push_back({listener, static_cast<short>(links.size() < kMaxLinks ? POLLIN : 0), 0});
        double wake = end;
        for (auto &link : links)
            for (Direction *d : {&link->up, &link->down}) {
                short events = 0;
                if (!d->ended && d->queued < kMaxQueued)
                    events |= POLLIN;
                fds.push_back({d->from, events, 0});
                if (!d->queue.empty())
                    wake = std::min(wake, d->queue.front().due);
                fds.push_back(
                    {d->to,
                     static_cast<short>(!d->queue.empty() && d->queue.front().due <= Now() ? POLLOUT : 0),
                     0});
            }
        const double wait = std::max(0.0, wake - Now());
        timespec timeout{static_cast<time_t>(wait / 1000), static_cast<long>(std::fmod(wait, 1000.0) * 1e6)};
        if (ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0 && errno != EINTR)
            Die("ppoll");

        const std::size_t polled = links.size();
        if (fds[0].revents & POLLIN) {
            const int client = accept(listener, nullptr, nullptr);
            if (client >= 0) {
                const int server = ConnectServer(to);
                if (server < 0) {
                    close(client);
                } else {
                    NonBlocking(client);
                    NoDelay(client);
                    auto link = std::make_unique<Link>();
                    link->up.from = link->down.to = client;
                    link->up.to = link->down.from = server;
                    links.push_back(std::move(link));
                }
            }
        }
        for (std::size_t i = 0; i < polled; i++) {
            Link &link = *links[i];
            Direction *sides[] = {&link.up, &link.down};
            for (std::size_t s = 0; s < 2; s++)
                if (fds[1 + 4 * i + 2 * s].revents & (POLLIN | POLLHUP | POLLERR))
                    link.broken |= !ReadSide(*sides[s], halfDelay);
        }
        const double now = Now();
        for (auto &link : links)
            for (Direction *d : {&link->up, &link->down})
                link->broken |= !WriteSide(*d, now);
        std::erase_if(links, [](const std::unique_ptr<Link> &l) { return l->Done(); });
    }
    return 0;
}
