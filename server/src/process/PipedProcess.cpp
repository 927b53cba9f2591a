/*
 * Runs one program with its input fed through a pipe and its output collected in a file. The owner
 * calls start, write as often as needed, closeInput so the program sees the end of its input, then
 * wait. kill may come from another thread at any moment, even before start, so the mutex guards
 * the process ids and the killed and waited marks that it shares with the owner.
 */
#include "PipedProcess.h"

#include "ChildWaiter.h"
#include "ProcessRunner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

// Leaves no child behind: one not yet waited for is killed and reaped. The descriptor is closed
// after that and under the lock, because kill() and wait() use it.
PipedProcess::~PipedProcess() {
    closeInput();
    if (pid_ > 0 && !waited_) {
        kill();
        wait(10);
    }
    std::lock_guard lock(mutex_);
    if (pidfd_ >= 0) ::close(pidfd_);
    pidfd_ = -1;
}

bool PipedProcess::start(const std::vector<std::string>& args, const std::string& outputFile,
                         std::string& error) {
    // pid_ keeps its value after the program ends, so an object runs one program and refuses a
    // second start.
    if (args.empty() || pid_ > 0) {
        error = "no program";
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (killed_) { // killed by another thread before it started: it does not start at all
            error = "stopped before it started";
            return false;
        }
    }
    outputFile_ = outputFile;
    int input[2];
    // Close-on-exec keeps the pipe out of other children started meanwhile. A copy of the write
    // end in one of them would keep this child from ever seeing the end of its input.
    if (::pipe2(input, O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0640);
    // The actions run in order, so stdout already is the file here. Both streams share one file
    // position and do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3); // no server socket leaks into the child
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The child may exit without reading; that must not kill the server.
    std::signal(SIGPIPE, SIG_IGN);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    // The parent's read end is closed next; while it stayed open, writing to a child that has
    // exited would fill the pipe and block instead of failing.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    // posix_spawnp returns the error number itself and need not set errno.
    if (rc != 0) {
        ::close(input[1]);
        error = "cannot start " + args[0] + ": " + std::strerror(rc);
        return false;
    }
    input_ = input[1];
    int pidfd = ChildWaiter::openPidfd(pid);
    // Published under the lock that kill() takes; a kill that came while it was being started
    // reaches it now.
    std::lock_guard lock(mutex_);
    pid_ = pid;
    pidfd_ = pidfd;
    if (killed_) signalLocked();
    return true;
}

// Blocks while the pipe is full and goes on after partial writes. False means the input is closed
// or the child no longer reads; part of the bytes may have gone through.
bool PipedProcess::write(std::string_view bytes) {
    if (input_ < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(input_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void PipedProcess::closeInput() {
    if (input_ >= 0) ::close(input_);
    // Makes a second call harmless and later writes fail.
    input_ = -1;
}

void PipedProcess::kill() {
    std::lock_guard lock(mutex_);
    // Set even when nothing runs yet, so that a start() still to come sees it.
    killed_ = true;
    signalLocked();
}

// The caller holds the mutex. A descriptor stays bound to its own process, so a signal after the
// reaping merely fails; a bare id may be reused, hence the check of waited_.
void PipedProcess::signalLocked() {
    if (pidfd_ >= 0)
        ::syscall(SYS_pidfd_send_signal, pidfd_, SIGKILL, nullptr, 0);
    else if (pid_ > 0 && !waited_)
        ::kill(pid_, SIGKILL);
}

bool PipedProcess::waitUntilExit(int timeoutSeconds, int& status, rusage& usage) {
    // Waits without the lock, so another thread's kill() can get through and end the wait early.
    if (pidfd_ >= 0) {
        if (!ChildWaiter::waitUntilExit(pid_, pidfd_, timeoutSeconds, status, usage)) return false;
        std::lock_guard lock(mutex_);
        waited_ = true;
        return true;
    }
    // Without a process file descriptor the reaping and the mark that stops kill() from
    // signalling the id happen together, so no later process with the same id is hit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        {
            // Held for one non-blocking check at a time; kill() gets its turn during the sleeps.
            std::lock_guard lock(mutex_);
            pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
            if (done == pid_ || (done < 0 && errno != EINTR)) {
                waited_ = true;
                return true;
            }
        }
        auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(100));
    }
}

ProcessResult PipedProcess::wait(int timeoutSeconds) {
    ProcessResult result;
    if (pid_ <= 0 || waited_) {
        result.error = "not running";
        return result;
    }
    result.started = true;
    int status = 0;
    rusage usage{};
    if (!waitUntilExit(timeoutSeconds, status, usage)) {
        kill();
        result.timedOut = true;
        // No time limit is needed after SIGKILL, which a process cannot catch or ignore. The child
        // has to be reaped or it would stay a zombie.
        while (::wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(mutex_);
        waited_ = true;
    }
    result.peakKilobytes = usage.ru_maxrss;
    if (result.timedOut) {
        result.error = "stopped after " + std::to_string(timeoutSeconds) + " s";
        return result;
    }
    // An exit with 3 gives 3; death by a signal, such as a kill() from another thread, gives -1.
    // Any code but 0 takes the end of the output file as its error text.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (result.exitCode != 0) result.error = outputTail(outputFile_);
    return result;
}
