/* Test support: what the kernel tells of a running process. */
#ifndef TALLYROD_TEST_PROCESS_H
#define TALLYROD_TEST_PROCESS_H

#include <sys/types.h>

#include <string>

/* A number of /proc/PID/status by its name ("VmRSS" in KiB,
 * "voluntary_ctxt_switches"); -1 when the process or the field is not there. */
double StatusField(pid_t pid, const std::string &name);

/*
 * Whether a soft limit of the address space (RLIMIT_AS, set with prlimit
 * from another process, as "ulimit -S -v" does) holds for a process here: a
 * child given room for what it maps now and 64 MiB more must be refused a
 * mapping of 1 GiB, which it never touches.  Under an emulator such as
 * qemu-user the limit is accepted and limits nothing.  Empty when it holds,
 * else why it does not.
 */
std::string AddressSpaceLimitFault();

#endif
