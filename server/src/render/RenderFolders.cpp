/*
 * Keeps each render folder as a group of objects in a media store and maps the same names to files
 * on this machine. The store's "created" stamp decides life and expiry, so no list of folders is
 * held in memory. With a local store both views are the same files, and fetching or storing does
 * nothing. Otherwise inputs must be fetched before ffmpeg runs and the film stored after it, while
 * two sweeps clear the store and the working copies separately.
 */
#include "RenderFolders.h"

#include "FolderMediaStore.h"
#include "InputRules.h"
#include "Secrets.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {
// Every path handed to ffmpeg begins with "/", so none of them reads as an option.
std::string absolute(const std::string& path) {
    std::string made = fs::absolute(path).lexically_normal().string();
    // lexically_normal() keeps a trailing slash, and with one left on, filename() in the second
    // constructor would be empty and so would the prefix: "/data/render/" has to become
    // "/data/render".
    while (made.size() > 1 && made.back() == '/')
        made.pop_back();
    return made;
}
} // namespace

// Whether the store is local is asked once, with a sample key, and every later choice of path
// rests on that answer.
RenderFolders::RenderFolders(MediaStore& media, std::string workRoot, int maxAgeSeconds)
    : media_(media), prefix_("render/"), workRoot_(absolute(workRoot)),
      local_(media.localPath("render/x").has_value()), maxAge_(maxAgeSeconds) {}

// For the root "/tmp/t/render" the store is opened on "/tmp/t" and the prefix is "render/". owned_
// has to stay declared before media_, which refers to the object it holds.
RenderFolders::RenderFolders(std::string root, int maxAgeSeconds)
    : owned_(std::make_unique<FolderMediaStore>(fs::path(absolute(root)).parent_path().string())),
      media_(*owned_), prefix_(fs::path(absolute(root)).filename().string() + "/"), workRoot_(absolute(root)),
      local_(true), maxAge_(maxAgeSeconds) {
    std::error_code ec;
    fs::create_directories(absolute(root), ec);
}

// Defined here because the header only forward-declares FolderMediaStore, and unique_ptr needs the
// complete type to delete it.
RenderFolders::~RenderFolders() = default;

std::string RenderFolders::key(const std::string& name, std::string_view object) const {
    return prefix_ + name + "/" + std::string(object);
}

std::string RenderFolders::frameKey(const std::string& name, int number) const {
    return key(name, "frames/" + std::to_string(number) + ".jpg");
}

std::string RenderFolders::folderPath(const std::string& name) const {
    if (local_) return *media_.localPath(prefix_ + name);
    return workRoot_ + "/" + name;
}

std::string RenderFolders::framePath(const std::string& name, int number) const {
    return folderPath(name) + "/frames/" + std::to_string(number) + ".jpg";
}

std::optional<std::string> RenderFolders::create(std::int64_t now, std::string& error) {
    // The stamp is the folder: written whole, under a name no other process can have made.
    std::string name = Secrets::randomHex(InputRules::kRenderFolderLength / 2);
    if (media_.put(key(name, "created"), std::to_string(now), MediaStore::Write::create, error) !=
        MediaStore::Outcome::stored) {
        error = "cannot create render folder: " + error;
        return std::nullopt;
    }
    // The stamp comes before the working folder because sweepWork() deletes any working folder
    // that has no live stamp.
    std::error_code ec;
    fs::create_directories(folderPath(name) + "/frames", ec);
    if (ec) {
        error = "cannot create render folder: " + ec.message();
        // Takes the stamp back, or a folder whose name the caller never received would count as
        // live until it expired.
        media_.removeAll(prefix_ + name + "/");
        return std::nullopt;
    }
    return name;
}

std::optional<std::int64_t> RenderFolders::createdAt(const std::string& name) const {
    auto stamp = media_.read(key(name, "created"));
    if (!stamp) return std::nullopt;
    // A stamp that is no number, or is out of range, counts like a missing one.
    try {
        return std::stoll(*stamp);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool RenderFolders::isLive(const std::string& name, std::int64_t now) const {
    return secondsLeft(name, now).has_value();
}

std::optional<std::int64_t> RenderFolders::secondsLeft(const std::string& name, std::int64_t now) const {
    if (!InputRules::isRenderFolder(name)) return std::nullopt;
    auto created = createdAt(name);
    // With a maximum age of 3600 and a stamp of 1000, time 4599 leaves 1 second and time 4600
    // gives empty, so a live folder has at least 1 second left.
    if (!created || now - *created >= maxAge_) return std::nullopt;
    return *created + maxAge_ - now;
}

int RenderFolders::contiguousFrames(const std::string& name) const {
    std::set<std::string> stored;
    for (std::string& file : media_.list(prefix_ + name + "/frames/"))
        if (file.size() > 4 && file.ends_with(".jpg")) stored.insert(std::move(file));
    const int files = static_cast<int>(stored.size());
    // If n distinct files include 1.jpg to n.jpg, there can be no others. Frames 1, 2 and 4 make n
    // = 3, and the missing 3.jpg gives 0; a stray name such as 01.jpg fails the same way.
    if (files == 0 || files > kMaxFrames) return 0;
    for (int number = 1; number <= files; ++number)
        if (!stored.count(std::to_string(number) + ".jpg")) return 0;
    return files;
}

bool RenderFolders::fetchInputs(const std::string& name, int frames, std::string& error) const {
    if (local_) return true;
    std::error_code ec;
    fs::create_directories(folderPath(name) + "/frames", ec);
    for (int number = 1; number <= frames; ++number) {
        // A frame uploaded through this process is here already, written when it came.
        if (fs::exists(framePath(name, number), ec)) continue;
        // Stops at the first failure; the frames already fetched stay, so another call goes on
        // from there.
        if (!media_.fetch(frameKey(name, number), framePath(name, number), error)) return false;
    }
    // The sound is optional: a folder without one still succeeds.
    if (media_.exists(soundKey(name)) && !fs::exists(soundPath(name), ec))
        return media_.fetch(soundKey(name), soundPath(name), error);
    return true;
}

bool RenderFolders::storeFilm(const std::string& name, std::string& error) const {
    if (local_) return true;
    return media_.putFile(filmKey(name), filmPath(name), MediaStore::Write::replace, error) ==
           MediaStore::Outcome::stored;
}

bool RenderFolders::hasFilm(const std::string& name) const {
    return InputRules::isRenderFolder(name) && media_.exists(filmKey(name));
}

std::vector<std::string> RenderFolders::names() const {
    std::vector<std::string> found;
    for (std::string& name : media_.list(prefix_))
        if (InputRules::isRenderFolder(name)) found.push_back(std::move(name));
    return found;
}

int RenderFolders::sweep(std::int64_t now) const {
    int removed = 0;
    for (const std::string& name : names()) {
        auto created = createdAt(name);
        // The same limit as in secondsLeft(): a folder goes at the very second it stops being
        // live.
        if (!created || now - *created < maxAge_)
            continue; // a live folder; one without its stamp is not ours to judge
        if (media_.removeAll(prefix_ + name + "/") > 0) ++removed;
    }
    // The web version's render jobs, as their processes last told them, go with their folders.
    for (const std::string& ticket : media_.list("renderjobs/")) {
        auto state = media_.read("renderjobs/" + ticket);
        // Parsing without exceptions gives a non-object for broken text, and that entry is left in
        // place. An object without "created" counts as made at 0 and so goes as expired.
        auto parsed = state ? nlohmann::json::parse(*state, nullptr, false) : nlohmann::json();
        if (parsed.is_object() && now - parsed.value("created", std::int64_t(0)) >= maxAge_)
            media_.remove("renderjobs/" + ticket);
    }
    return removed;
}

void RenderFolders::sweepWork(std::int64_t now) const {
    if (local_) return;
    std::error_code ec;
    // With the error code, a work root that does not exist yet gives an empty loop instead of an
    // exception.
    for (const auto& entry : fs::directory_iterator(workRoot_, ec)) {
        const std::string name = entry.path().filename().string();
        if (InputRules::isRenderFolder(name) && !isLive(name, now)) fs::remove_all(entry.path(), ec);
    }
}
