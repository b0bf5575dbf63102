/* Test support: what the kernel tells of a running process. */
#ifndef TALLYROD_TEST_PROCESS_H
#define TALLYROD_TEST_PROCESS_H

#include <sys/types.h>

#include <string>

/* A number of /proc/PID/status by its name ("VmRSS" in KiB,
 * "voluntary_ctxt_switches"); -1 when the process or the field is not there. */
double StatusField(pid_t pid, const std::string &name);

#endif
