#pragma once

#include <string>
#include <string_view>

// Writes a whole file so that a crash or a full disk never leaves a shortened one: a temporary
// file beside the target, fsync, rename over the target, fsync of the folder.
class AtomicFile {
public:
    static bool write(const std::string& path, std::string_view data, std::string& error);
};
