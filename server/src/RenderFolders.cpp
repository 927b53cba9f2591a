/*
 * Keeps render folders on disk, each with a "frames" subfolder and a "created" file holding its
 * birth time in seconds. No state is held in memory beyond the root and the maximum age, so a
 * folder's life is read from its stamp at each call. The path helpers do not check names; the
 * liveness check and the sweep do.
 */
#include "RenderFolders.h"

#include "AtomicFile.h"
#include "InputRules.h"
#include "Secrets.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

RenderFolders::RenderFolders(std::string root, int maxAgeSeconds)
    : root_(std::move(root)), maxAge_(maxAgeSeconds) {
    // This overload throws on failure, so no object exists without its root folder.
    fs::create_directories(root_);
}

std::optional<std::string> RenderFolders::create(std::int64_t now, std::string& error) {
    std::string name = Secrets::randomHex(InputRules::kRenderFolderLength / 2);
    std::error_code ec;
    // A name already in use also fails here, because create_directory returns false for an
    // existing folder.
    if (!fs::create_directory(folderPath(name), ec) ||
        !fs::create_directory(folderPath(name) + "/frames", ec)) {
        error = "cannot create render folder: " + ec.message();
        return std::nullopt;
    }
    // The stamp comes last: until it is readable the folder does not count as live.
    if (!AtomicFile::write(folderPath(name) + "/created", std::to_string(now), error)) return std::nullopt;
    return name;
}

std::optional<std::int64_t> RenderFolders::createdAt(const std::string& name) const {
    std::ifstream in(folderPath(name) + "/created");
    std::int64_t created = 0;
    if (!(in >> created)) return std::nullopt;
    return created;
}

bool RenderFolders::isLive(const std::string& name, std::int64_t now) const {
    return secondsLeft(name, now).has_value();
}

std::optional<std::int64_t> RenderFolders::secondsLeft(const std::string& name, std::int64_t now) const {
    if (!InputRules::isRenderFolder(name)) return std::nullopt;
    auto created = createdAt(name);
    // With a maximum age of 100 and a stamp of 1000, time 1099 leaves 1 second and 1100 none.
    if (!created || now - *created >= maxAge_) return std::nullopt;
    return *created + maxAge_ - now;
}

std::string RenderFolders::framePath(const std::string& name, int number) const {
    return folderPath(name) + "/frames/" + std::to_string(number) + ".jpg";
}

int RenderFolders::contiguousFrames(const std::string& name) const {
    int files = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folderPath(name) + "/frames", ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() > 4 && file.ends_with(".jpg")) ++files;
    }
    // Counting first sets the range to check: 1, 2 and 4.jpg count as three, 3.jpg is missing, so
    // the result is 0.
    if (files == 0 || files > kMaxFrames) return 0;
    for (int number = 1; number <= files; ++number)
        if (!fs::exists(framePath(name, number), ec)) return 0;
    return files;
}

int RenderFolders::sweep(std::int64_t now) const {
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_, ec)) {
        const std::string name = entry.path().filename().string();
        if (!InputRules::isRenderFolder(name) || !entry.is_directory(ec)) continue;
        auto created = createdAt(name);
        // A folder without its stamp was left by a crash during creation; it goes as well.
        if (created && now - *created < maxAge_) continue;
        if (fs::remove_all(entry.path(), ec) > 0) ++removed;
    }
    return removed;
}
