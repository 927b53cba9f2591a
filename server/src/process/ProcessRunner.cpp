/*
 * Runs a child process from start to exit: its input comes through a pipe, its output goes to a
 * file, and the result reports the exit code or the error. The order matters: spawn, close the
 * child's pipe end here, write all input, close the write end so the child sees end of input, and
 * only then wait with the deadline.
 */
#include "ProcessRunner.h"

#include "ChildWaiter.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A file that cannot be opened gives an empty text; one of 1000 bytes gives bytes 400 to 999.
std::string outputTail(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

namespace {

// Waits for the child with a deadline and kills it there; the child is reaped either way.
bool waitWithDeadline(pid_t pid, int timeoutSeconds, int& status, long& peakKilobytes) {
    int pidfd = ChildWaiter::openPidfd(pid);
    rusage usage{};
    bool exited = ChildWaiter::waitUntilExit(pid, pidfd, timeoutSeconds, status, usage);
    if (pidfd >= 0) ::close(pidfd);
    if (!exited) {
        ::kill(pid, SIGKILL);
        // A signal can interrupt waitpid, so EINTR tries again; giving up there would leave a
        // zombie.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return false;
    }
    // Set only for an exit in time, so a timed-out run reports 0.
    peakKilobytes = usage.ru_maxrss;
    return true;
}
} // namespace

ProcessResult ProcessRunner::run(const std::vector<std::string>& args, const std::string& stdinText,
                                 const std::string& outputFile, int timeoutSeconds) {
    ProcessResult result;
    if (args.empty()) {
        result.error = "no program";
        return result;
    }
    // Close-on-exec keeps both ends out of children spawned elsewhere; a copy of the write end
    // there would hold back the end of input.
    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0) {
        result.error = std::string("pipe: ") + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    const std::string& out = outputFile.empty() ? std::string("/dev/null") : outputFile;
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0640);
    // Has to follow the open above, so that errors land in the same file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3); // no server socket leaks into the child

    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns the error number itself instead of setting errno.
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    if (rc != 0) {
        ::close(input[1]);
        result.error = "cannot start " + args[0] + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;
    // The child may exit without reading; that must not kill the server.
    std::signal(SIGPIPE, SIG_IGN);
    std::size_t done = 0;
    // A pipe may take only part of the text; on an error the rest is dropped and the exit code
    // decides.
    while (done < stdinText.size()) {
        ssize_t n = ::write(input[1], stdinText.data() + done, stdinText.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(input[1]);

    int status = 0;
    if (!waitWithDeadline(pid, timeoutSeconds, status, result.peakKilobytes)) {
        result.timedOut = true;
        result.error = "stopped after " + std::to_string(timeoutSeconds) + " s";
        return result;
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (result.exitCode != 0 && !outputFile.empty()) result.error = outputTail(outputFile);
    return result;
}
