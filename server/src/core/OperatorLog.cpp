#include "OperatorLog.h"

#include <chrono>
#include <ctime>

namespace {
// The stamp of the current second, made once a second per thread: gmtime_r takes the C
// library's time zone lock, which every request's log line would otherwise wait on.
const std::string& stampOf(std::time_t seconds) {
    thread_local std::time_t madeFor = -1;
    thread_local std::string stamp;
    if (seconds != madeFor) {
        std::tm utc{};
        gmtime_r(&seconds, &utc);
        char text[32];
        std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
        stamp.assign(text, length);
        madeFor = seconds;
    }
    return stamp;
}
} // namespace

void OperatorLog::write(const char* level, const std::string& line) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::string text;
    text.reserve(line.size() + 32);
    text += stampOf(seconds);
    text += ' ';
    text += level;
    text += ' ';
    for (char c : line)
        text += (c == '\n' || c == '\r') ? ' ' : c; // one event, one line
    text += '\n';
    // The whole line in one write: on an unbuffered stream each piece would be a system call.
    std::lock_guard lock(mutex_);
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
    out_.flush();
}
