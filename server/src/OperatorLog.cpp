/*
 * Writes each event as one line of UTC time, level and text.
 */
#include "OperatorLog.h"

#include <chrono>
#include <ctime>

void OperatorLog::write(const char* level, const std::string& line) {
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string clean;
    clean.reserve(line.size());
    for (char c : line)
        clean += (c == '\n' || c == '\r') ? ' ' : c; // one event, one line
    // The stamp and the text are ready by now, so threads wait for each other only during the
    // write and its flush.
    std::lock_guard lock(mutex_);
    out_ << stamp << " " << level << " " << clean << std::endl;
}
