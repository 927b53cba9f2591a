/*
 * Loads the film list from manifest.json once, in the constructor, and afterwards answers from
 * memory. Entries enter the list only if resolve finds their thumbnail and both films on disk.
 * resolve also maps a relative path to a real file, looking at the disk on each call.
 */
#include "FilmCatalog.h"

#include "InputRules.h"
#include "OperatorLog.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

FilmCatalog::FilmCatalog(std::string contentDir, OperatorLog& log) {
    std::error_code ec;
    // resolve compares canonical paths against root_, so links in the folder's own path must be
    // settled first.
    root_ = fs::weakly_canonical(contentDir, ec).string();
    std::ifstream in(root_ + "/manifest.json");
    if (!in) {
        log.warn("film browser: no manifest.json in " + root_ + "; the film list is empty");
        return;
    }
    // With exceptions off, broken JSON gives a discarded value, which fails the is_object test
    // below.
    nlohmann::json manifest = nlohmann::json::parse(in, nullptr, false);
    if (!manifest.is_object() || !manifest.contains("films") || !manifest["films"].is_array()) {
        log.error("film browser: manifest.json is no object with a \"films\" array; the film list is empty");
        return;
    }
    for (const auto& film : manifest["films"]) {
        bool valid = film.is_object() && film.value("ID", 0) > 0;
        for (const char* key : {"title", "text", "category", "thumb", "nativeURL", "nonNativeURL"})
            valid = valid && film.contains(key) && film[key].is_string();
        // A missing or non-text field has already made valid false, and && then skips the get that
        // would throw.
        for (const char* key : {"thumb", "nativeURL", "nonNativeURL"})
            valid = valid && resolve(film[key].get<std::string>()).has_value();
        if (!valid) {
            log.warn("film browser: skipped a manifest entry with missing fields or files: " + film.dump());
            continue;
        }
        // Copies just these fields, so extra ones in the manifest never reach the list.
        nlohmann::json item = {{"ID", film["ID"]},
                               {"title", film["title"]},
                               {"text", film["text"]},
                               {"category", film["category"]},
                               {"thumb", film["thumb"]},
                               {"nativeURL", film["nativeURL"]},
                               {"nonNativeURL", film["nonNativeURL"]},
                               {"infoURL", film.value("infoURL", "")}};
        list_.push_back(item);
    }
    log.info("film browser: " + std::to_string(list_.size()) + " films from " + root_);
}

nlohmann::json FilmCatalog::list(const std::string& baseUrl) const {
    nlohmann::json films = list_;
    for (auto& film : films) {
        std::string info = film["infoURL"];
        // "/help.html" gets the base address in front; a full address stays as it is.
        if (!info.empty() && info[0] == '/') film["infoURL"] = baseUrl + info;
    }
    return films;
}

std::optional<std::string> FilmCatalog::resolve(const std::string& relativePath) const {
    if (!InputRules::isSafeRelativePath(relativePath) || contentType(relativePath).empty())
        return std::nullopt;
    std::error_code ec;
    fs::path full = fs::weakly_canonical(fs::path(root_) / relativePath, ec);
    if (ec) return std::nullopt;
    // A link inside the folder must not lead out of it.
    std::string text = full.string();
    // The added slash matters: with the root /srv/films, a file in /srv/films-old would otherwise
    // match.
    if (text.rfind(root_ + "/", 0) != 0 || !fs::is_regular_file(full, ec)) return std::nullopt;
    return text;
}

// Doubles as the list of servable types, since resolve refuses an empty result. Case counts:
// "a.MP4" has no type.
std::string FilmCatalog::contentType(const std::string& path) {
    auto dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (ext == "mp4" || ext == "m4v") return "video/mp4";
    if (ext == "f4v") return "video/mp4";
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "png") return "image/png";
    if (ext == "html") return "text/html; charset=utf-8";
    return {};
}
