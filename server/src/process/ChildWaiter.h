#pragma once

#include <sys/resource.h>
#include <sys/types.h>

// Waiting for a child program with a deadline. Through a process file descriptor where the
// kernel has pidfd_open; where it does not (older kernels, some sandboxes), by polling waitpid
// until the deadline, so a program that hangs is stopped either way.
class ChildWaiter {
public:
    // A process file descriptor for the child, or -1 (missing, or turned off by forcePolling).
    static int openPidfd(pid_t pid);
    // Waits until the child exits or the deadline passes. True when it exited: then it is reaped
    // and status and usage are filled in. False at the deadline: it still runs, unreaped.
    static bool waitUntilExit(pid_t pid, int pidfd, int timeoutSeconds, int& status, rusage& usage);
    // Makes openPidfd fail as on a kernel without it, so the polling path can be tested.
    static void forcePolling(bool on);
};
