#pragma once

#include "ProcessRunner.h"

#include <mutex>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/types.h>
#include <vector>

// A program started from an argument vector (never through a shell) whose standard input stays
// open for the caller to write to, piece by piece; its output goes to a file. Any thread may
// kill it: the signal goes through a process file descriptor, so it can never reach another
// process that happens to get the same id later.
class PipedProcess {
public:
    PipedProcess() = default;
    ~PipedProcess();
    PipedProcess(const PipedProcess&) = delete;
    PipedProcess& operator=(const PipedProcess&) = delete;

    // False (with the reason) when it could not be started.
    bool start(const std::vector<std::string>& args, const std::string& outputFile, std::string& error);
    // Writes all of the bytes; false when the program no longer reads (it ended or was killed).
    bool write(std::string_view bytes);
    // End of input: the program finishes its work and exits.
    void closeInput();
    // Waits for the exit, killing the program at the deadline; the output's tail on failure.
    ProcessResult wait(int timeoutSeconds);
    // Kills it, or keeps it from starting when it is not started yet.
    void kill();

private:
    void signalLocked(); // with mutex_ held
    bool waitUntilExit(int timeoutSeconds, int& status, rusage& usage);
    std::string outputFile_;
    pid_t pid_ = -1;
    int pidfd_ = -1;
    int input_ = -1;
    std::mutex mutex_; // guards pid_ and pidfd_ as kill() reads them against their start and close
    bool waited_ = false;
    bool killed_ = false;
};
