#include "RenderFolders.h"

#include "AtomicFile.h"
#include "InputRules.h"
#include "Secrets.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

RenderFolders::RenderFolders(std::string root, int maxAgeSeconds)
    : root_(fs::absolute(root).lexically_normal().string()), maxAge_(maxAgeSeconds) {
    // Every path handed to ffmpeg begins with "/", so none of them reads as an option.
    while (root_.size() > 1 && root_.back() == '/')
        root_.pop_back();
    fs::create_directories(root_);
}

std::optional<std::string> RenderFolders::create(std::int64_t now, std::string& error) {
    // Made complete under a name the sweep leaves alone, then renamed into place, so a sweep
    // running at the same moment never sees a folder without its stamp.
    std::string name = Secrets::randomHex(InputRules::kRenderFolderLength / 2);
    std::string staging = root_ + "/.new-" + name;
    std::error_code ec;
    if (!fs::create_directory(staging, ec) || !fs::create_directory(staging + "/frames", ec)) {
        error = "cannot create render folder: " + ec.message();
        return std::nullopt;
    }
    if (!AtomicFile::write(staging + "/created", std::to_string(now), error)) {
        fs::remove_all(staging, ec);
        return std::nullopt;
    }
    fs::rename(staging, folderPath(name), ec);
    if (ec) {
        error = "cannot create render folder: " + ec.message();
        fs::remove_all(staging, ec);
        return std::nullopt;
    }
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
    if (files == 0 || files > kMaxFrames) return 0;
    for (int number = 1; number <= files; ++number)
        if (!fs::exists(framePath(name, number), ec)) return 0;
    return files;
}

std::vector<std::string> RenderFolders::names() const {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_, ec)) {
        std::string name = entry.path().filename().string();
        if (InputRules::isRenderFolder(name) && entry.is_directory(ec)) found.push_back(std::move(name));
    }
    return found;
}

int RenderFolders::sweep(std::int64_t now) const {
    int removed = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root_, ec)) {
        const std::string name = entry.path().filename().string();
        bool staging = name.rfind(".new-", 0) == 0 && InputRules::isRenderFolder(name.substr(5));
        if (!(InputRules::isRenderFolder(name) || staging) || !entry.is_directory(ec)) continue;
        auto created = staging ? std::optional<std::int64_t>() : createdAt(name);
        if (staging) { // left by a crash during creation, or being made right now
            auto modified = fs::last_write_time(entry.path(), ec);
            if (ec || fs::file_time_type::clock::now() - modified < std::chrono::hours(1)) continue;
        } else if (!created || now - *created < maxAge_) {
            continue; // a live folder; one without its stamp is not ours to judge
        }
        if (fs::remove_all(entry.path(), ec) > 0) ++removed;
    }
    return removed;
}
