#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

// The web version's pages: HTML templates and the Danish texts from the server's own text file
// (web/text_da.json), read once at start. In a template "{{key}}" is a text, HTML-escaped, and
// "{{=slot}}" markup the caller made safe.
class WebPages {
public:
    explicit WebPages(std::string webDir);

    std::string text(const std::string& key) const;
    const nlohmann::json& texts() const { return texts_; }
    std::string render(const std::string& templateName,
                       const std::map<std::string, std::string>& slots) const;
    // A whole page: the frame around a body, with the module script that runs it (or none) and
    // the data it reads.
    std::string page(const std::string& titleKey, const std::string& body, const std::string& script,
                     const nlohmann::json& data, bool loggedIn, const std::string& csrf) const;

    // The path of a file of web/static that may be served, or nothing.
    std::optional<std::string> staticFile(const std::string& name) const;
    static std::string contentType(const std::string& name);
    static std::string escape(const std::string& text);
    // JSON that stays data inside <script type="application/json">.
    static std::string dataBlock(const nlohmann::json& data);

    // Every page: no script but the served files, nothing from elsewhere, no framing.
    static constexpr const char* kContentSecurityPolicy =
        "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob:; media-src 'self' "
        "blob:; "
        "connect-src 'self'; font-src 'self'; manifest-src 'self'; worker-src 'self'; form-action 'self'; "
        "base-uri "
        "'none'; frame-ancestors 'none'";

private:
    // A template read once at start: its markup with the texts put in (escaped), split at its
    // slots. The text before slot i is literals[i]; the last literal ends the template.
    struct Template {
        std::vector<std::string> literals;
        std::vector<std::string> slots;
    };
    Template prepare(const std::string& source) const;

    std::string webDir_;
    nlohmann::json texts_;
    std::map<std::string, Template, std::less<>> templates_;
};
