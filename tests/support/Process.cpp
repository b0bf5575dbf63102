/*
 * Reads numbers from /proc and probes whether RLIMIT_AS really limits. The probe forks a child
 * that waits on a pipe while the parent reads its VmSize and sets the limit, then lets it try a
 * large mapping. The child's exit status carries the answer: 0 refused, 1 mapped, 2 never told to
 * go.
 */
#include "Process.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

double StatusField(pid_t pid, const std::string &name)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string key = name + ":";
    std::string word;
    while (status >> word) {
        double value;
        // A field whose value is not a number fails the stream, which ends the loop with -1.
        if (word == key && status >> value)
            return value;
    }
    return -1;
}

std::string AddressSpaceLimitFault()
{
    int go[2];
    if (pipe(go) != 0)
        return "no pipe for the probe";
    const pid_t child = fork();
    if (child == 0) {
        close(go[1]);
        char c;
        // Holds the child until its limit is set; a mapping made earlier would prove nothing.
        if (read(go[0], &c, 1) != 1)
            _exit(2);
        void *room = mmap(nullptr, size_t{1} << 30, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        _exit(room == MAP_FAILED ? 0 : 1);
    }
    close(go[0]);
    if (child < 0) {
        close(go[1]);
        return "no child for the probe";
    }
    const double kilobytes = StatusField(child, "VmSize");
    rlimit limit{};
    bool set = kilobytes > 0 && prlimit(child, RLIMIT_AS, nullptr, &limit) == 0;
    if (set) {
        // VmSize is in KiB: 6000 gives 6144000 + 67108864 bytes. Only the soft limit changes; the
        // hard one stays as read.
        limit.rlim_cur = static_cast<rlim_t>(kilobytes * 1024) + (rlim_t{64} << 20);
        set = prlimit(child, RLIMIT_AS, &limit, nullptr) == 0;
    }
    // Written even when no limit was set, since the child must end for waitpid to return.
    const bool told = write(go[1], "x", 1) == 1;
    close(go[1]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!set)
        return "prlimit(RLIMIT_AS) was refused";
    if (!told || !WIFEXITED(status) || WEXITSTATUS(status) == 2)
        return "the probe of RLIMIT_AS did not run";
    if (WEXITSTATUS(status) == 1)
        return "RLIMIT_AS is accepted but does not limit (an emulator such as qemu-user?): "
               "1 GiB was mapped beyond a limit of 64 MiB more than the process had";
    return {};
}
