#pragma once

#include <cstdint>
#include <string>

// Uploads stop while the disk holding the data folder has less than the operator's minimum
// free, so a full disk never breaks the database or a half-written film.
class DiskSpace {
public:
    static bool enough(const std::string& path, std::uint64_t incomingBytes, std::uint64_t minFreeMegabytes);
};
