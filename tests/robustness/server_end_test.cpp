/*
 * How the tests and scripts end the X servers they start.  Xvfb can miss a
 * SIGTERM that comes just before it sleeps, and then sleeps on for minutes:
 * both the tests' EndChild and the scripts' end_server must still end it by
 * a SIGTERM, as at a shutdown.  The stand-in here takes its first SIGTERM and
 * goes on, as such a server does, and says "ended" at the next.
 */
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "PrivateServer.h"

namespace {

/* The stand-in's shell command, which writes on its standard output. */
constexpr const char *kSleepsThroughOneSignal =
    "trap 'trap \"echo ended; exit 0\" TERM' TERM; echo ready; while :; do sleep 0.05; done";

/* What the stand-in wrote until it and its last sleep ended (or 20 s). */
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[64];
    pollfd in = {fd, POLLIN, 0};
    ssize_t n;
    while (poll(&in, 1, 20000) == 1 && (n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

TEST(ServerEnd, EndChildEndsAServerThatSleptThroughTheFirstSignal)
{
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t standIn = fork();
    if (standIn == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        execlp("sh", "sh", "-c", kSleepsThroughOneSignal, nullptr);
        _exit(127);
    }
    close(out[1]);
    ASSERT_GT(standIn, 0);
    char ready[6] = {};
    pollfd in = {out[0], POLLIN, 0};
    ASSERT_TRUE(poll(&in, 1, 20000) == 1 && read(out[0], ready, 6) == 6) << "the stand-in never started";

    pid_t pid = standIn;
    auto ending = std::async(std::launch::async, [&] { EndChild(pid); });
    if (ending.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        kill(standIn, SIGKILL); /* lets the waiting helper return */
        ending.wait();
        ADD_FAILURE() << "the stand-in was never ended";
    }
    EXPECT_EQ(ReadAll(out[0]), "ended\n") << "ended by its SIGTERM, not killed";
    close(out[0]);
    EXPECT_EQ(pid, -1);
    /* Waited for: nothing is left of it, not even a zombie. */
    EXPECT_NE(kill(standIn, 0), 0);
}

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
