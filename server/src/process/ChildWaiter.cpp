/*
 * Waits for a child until it exits or a deadline passes, and reaps it with wait4 to get its
 * resource usage along with its status. What openPidfd returns picks the way: a descriptor is
 * polled, while -1 leads to repeated non-blocking checks.
 */
#include "ChildWaiter.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// Atomic because one thread may switch it while others start programs; descriptors already open
// are still used.
std::atomic<bool> gForcePolling = false;

bool reapBlocking(pid_t pid, int& status, rusage& usage) {
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    return true;
}

// The descriptor turns readable when the process exits, so the wait4 that follows does not block.
bool pollPidfd(pid_t pid, int pidfd, int timeoutSeconds, int& status, rusage& usage) {
    pollfd entry{pidfd, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutSeconds * 1000);
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) return false;
    return reapBlocking(pid, status, usage);
}

// Checks without blocking, sleeping a little longer each time up to a tenth of a second.
bool pollWaitpid(pid_t pid, int timeoutSeconds, int& status, rusage& usage) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) return true;
        if (done < 0 && errno != EINTR) return true; // not our child any more: nothing to wait for
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        // The pauses run 1, 2, 4 and so on to 64, then 100 ms, and the last is cut to the time
        // left so the deadline is not overslept.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}
} // namespace

int ChildWaiter::openPidfd(pid_t pid) {
    if (gForcePolling) return -1;
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

bool ChildWaiter::waitUntilExit(pid_t pid, int pidfd, int timeoutSeconds, int& status, rusage& usage) {
    if (pidfd >= 0) return pollPidfd(pid, pidfd, timeoutSeconds, status, usage);
    return pollWaitpid(pid, timeoutSeconds, status, usage);
}

void ChildWaiter::forcePolling(bool on) {
    gForcePolling = on;
}
