/*
 * How the tests and scripts start and end the X servers of their own, all
 * through scripts/xvfb.sh.  Xvfb can miss a SIGTERM that comes just before
 * it sleeps, and then sleeps on for minutes: the scripts' end_server must
 * still end it by a SIGTERM, as at a shutdown.  The stand-in here takes its
 * first SIGTERM and goes on, as such a server does, and says "ended" at the
 * next; from then on it ignores the signal, as a server that is ending has
 * no more use for it, for end_server may well send one more.
 */
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "PrivateServer.h"
#include "Screen.h"

namespace {

/* The stand-in's shell command, which writes on its standard output. */
constexpr const char *kSleepsThroughOneSignal =
    "end() { trap '' TERM; echo ended; exit 0; }; "
    "trap 'trap end TERM' TERM; echo ready; while :; do sleep 0.05; done";

TEST(ServerEnd, ScriptsEndAServerThatSleptThroughTheFirstSignal)
{
    const std::string base = testing::TempDir() + "server-end-" + std::to_string(getpid());
    const std::string script = base + ".sh", said = base + ".out";
    std::ofstream(script) << ". " TALLYROD_SOURCE_DIR "/scripts/xvfb.sh\n"
                          << "sh -c \"$STAND_IN\" >" << said << " &\n"
                          << "pid=$!\n"
                          << "until [ -s " << said << " ]; do sleep 0.01; done\n"
                          << "end_server \"$pid\"\n"
                          << "! kill -0 \"$pid\" 2>/dev/null\n";
    setenv("STAND_IN", kSleepsThroughOneSignal, 1);
    const int status = std::system(("timeout 60 bash " + script).c_str());
    unsetenv("STAND_IN");
    std::ifstream output(said);
    const std::string text((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    unlink(script.c_str());
    unlink(said.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "124: the stand-in was never ended";
    EXPECT_EQ(text, "ready\nended\n") << "ended by its SIGTERM, not killed";
}

} // namespace

namespace {

/* Whether a server listens on a display (":N"), asked of its socket rather
 * than through Xlib, which ends the process when a server it reaches goes
 * away in the middle of the connection set-up. */
bool Answers(const std::string &name)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof address.sun_path, "/tmp/.X11-unix/X%s", name.c_str() + 1);
    const bool listens = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    close(fd);
    return listens;
}

/* A display number that no server holds now, from 300 on. */
int FreeDisplayNumber()
{
    for (int n = 300 + getpid() % 300;; n++)
        if (access(("/tmp/.X" + std::to_string(n) + "-lock").c_str(), F_OK) != 0 &&
            access(("/tmp/.X11-unix/X" + std::to_string(n)).c_str(), F_OK) != 0)
            return n;
}

/* Sets an environment variable for its life. */
class Setting {
public:
    Setting(const char *name, const std::string &value) : name_(name)
    {
        if (const char *old = getenv(name))
            old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~Setting()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    Setting(const Setting &) = delete;
    Setting &operator=(const Setting &) = delete;

private:
    const char *name_;
    std::optional<std::string> old_;
};

TEST(ServerEnd, APrivateServerTakesItsNumberFromTheRangeAndEndsAtItsEnd)
{
    const int first = FreeDisplayNumber();
    const Setting range("TALLYROD_DISPLAYS", std::to_string(first) + "-" + std::to_string(first + 9));
    std::string name;
    {
        PrivateServer server;
        name = server.name();
        const int number = std::stoi(name.substr(1));
        EXPECT_GE(number, first);
        EXPECT_LE(number, first + 9);
        EXPECT_EQ(getenv("DISPLAY"), name);
        EXPECT_TRUE(Answers(name));
    }
    EXPECT_FALSE(Answers(name)) << "the server outlived its PrivateServer";
}

/* A test process that dies without its destructors still takes its server along. */
TEST(ServerEnd, APrivateServerEndsWithTheProcessThatStartedIt)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        PrivateServer server;
        const std::string line = server.name() + "\n";
        if (write(out[1], line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            _exit(1);
        pause();
        _exit(0);
    }
    ASSERT_GT(child, 0);
    close(out[1]);
    std::string name;
    char c;
    pollfd in = {out[0], POLLIN, 0};
    while (poll(&in, 1, 90000) == 1 && read(out[0], &c, 1) == 1 && c != '\n')
        name += c;
    close(out[0]);
    ASSERT_FALSE(name.empty()) << "no server started";
    EXPECT_TRUE(Answers(name));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(WaitUntil([&] { return !Answers(name); }, 60)) << "the server outlived its test process";
}

} // namespace
