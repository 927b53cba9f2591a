/*
 * Copies a path segment by segment and masks the long ones made up of hexadecimal digits alone.
 */
#include "LoggedPath.h"

namespace {
constexpr std::size_t kShortestSecret = 32;

bool isSecret(const std::string& segment) {
    return segment.size() >= kShortestSecret &&
           segment.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}
} // namespace

std::string LoggedPath::of(const std::string& path) {
    std::string shown;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = path.find('/', start);
        std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        shown += isSecret(segment) ? "(hidden)" : segment;
        // No slash follows the last segment; "/a/" ends in an empty one and comes out unchanged.
        if (end == std::string::npos) return shown;
        shown += '/';
        start = end + 1;
    }
}
