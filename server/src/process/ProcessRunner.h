#pragma once

#include <string>
#include <vector>

// The last 600 bytes of a child's output file: what its failure is reported with.
std::string outputTail(const std::string& path);

struct ProcessResult {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;      // -1 when killed by a signal
    std::string error;      // why it did not start, or the tail of its output
    long peakKilobytes = 0; // the largest resident size the program reached
};

// Runs a program from an argument vector (never through a shell), with optional text on its
// standard input and its output collected in a file; kills it at the deadline.
class ProcessRunner {
public:
    static ProcessResult run(const std::vector<std::string>& args, const std::string& stdinText,
                             const std::string& outputFile, int timeoutSeconds);
};
