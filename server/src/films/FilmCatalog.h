#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class OperatorLog;

// The tutorial films of the inspiration page: a content folder with "manifest.json" and the
// thumbnails and films it names, served under /_filmbrowser/.
class FilmCatalog {
public:
    FilmCatalog(std::string contentDir, OperatorLog& log);

    // The "list" of the filmbrowser reply, in display order. An "infoURL" that starts with "/"
    // names a page of this server and gets the base address in front.
    nlohmann::json list(const std::string& baseUrl) const;
    // The file behind a film-browser path, when it is one of ours inside the content folder.
    std::optional<std::string> resolve(const std::string& relativePath) const;
    static std::string contentType(const std::string& path);

private:
    std::string root_;
    nlohmann::json list_ = nlohmann::json::array();
};
