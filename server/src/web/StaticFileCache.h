#pragma once

#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// The web version's own files (style sheet, scripts, pictures) as they are sent: read and, for
// text, compressed once at their first use (Brotli at its best and gzip, each kept only when it
// is smaller), and again only when the file changes on disk.
class StaticFileCache {
public:
    struct File {
        std::shared_ptr<const std::string> identity;
        std::shared_ptr<const std::string> gzip;   // nullptr: not worth it
        std::shared_ptr<const std::string> brotli; // nullptr: not worth it
    };
    // Nothing when the file cannot be read.
    std::optional<File> get(const std::string& path, bool compress);

private:
    struct Kept {
        File file;
        std::timespec changed{};
        long long size = 0;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Kept> kept_;
};
