/*
 * Compares the space available with the incoming bytes plus the minimum; an unreadable filesystem
 * counts as full.
 */
#include "DiskSpace.h"

#include <filesystem>

bool DiskSpace::enough(const std::string& path, std::uint64_t incomingBytes, std::uint64_t minFreeMegabytes) {
    std::error_code ec;
    auto space = std::filesystem::space(path, ec);
    if (ec) return false;
    return space.available >= incomingBytes + minFreeMegabytes * 1024 * 1024;
}
