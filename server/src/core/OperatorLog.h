#pragma once

#include <mutex>
#include <ostream>
#include <string>

// The operator's log: one timestamped line per event on one stream. Callers never hand it a
// password or a query string that may carry one.
class OperatorLog {
public:
    explicit OperatorLog(std::ostream& out) : out_(out) {}
    void info(const std::string& line) { write("info", line); }
    void warn(const std::string& line) { write("warn", line); }
    void error(const std::string& line) { write("error", line); }

private:
    void write(const char* level, const std::string& line);
    std::ostream& out_;
    std::mutex mutex_;
};
