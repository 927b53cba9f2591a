/*
 * Returns whole seconds since the Unix epoch, plus the file's number if there is one; an
 * unreadable file adds nothing.
 */
#include "SystemClock.h"

#include <chrono>
#include <fstream>

std::int64_t SystemClock::nowSeconds() const {
    auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    if (offsetFile_.empty()) return now;
    std::ifstream in(offsetFile_);
    std::int64_t offset = 0;
    if (in >> offset) now += offset;
    return now;
}
