#include "WebPages.h"

#include "InputRules.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using nlohmann::json;

namespace {
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("web version: cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
// A page takes in a part it shares with other pages: {{>name}} stands for the source of
// pages/name.html (parts may take in parts, a few levels deep).
std::string withParts(const std::string& source, const std::map<std::string, std::string>& sources,
                      int depth = 0) {
    std::string out;
    std::size_t at = 0;
    while (true) {
        std::size_t open = source.find("{{>", at);
        std::size_t close = open == std::string::npos ? open : source.find("}}", open + 3);
        if (close == std::string::npos) break;
        out.append(source, at, open - at);
        const std::string name = source.substr(open + 3, close - open - 3);
        auto found = sources.find(name);
        if (found == sources.end() || depth >= 4) throw std::runtime_error("web version: no part " + name);
        out += withParts(found->second, sources, depth + 1);
        at = close + 2;
    }
    out.append(source, at, std::string::npos);
    return out;
}
} // namespace

WebPages::WebPages(std::string webDir) : webDir_(std::move(webDir)) {
    texts_ = json::parse(readFile(webDir_ + "/text_da.json"), nullptr, false);
    if (!texts_.is_object()) throw std::runtime_error("web version: text_da.json is no JSON object");
    std::map<std::string, std::string> sources;
    for (const auto& entry : std::filesystem::directory_iterator(webDir_ + "/pages"))
        if (entry.path().extension() == ".html")
            sources[entry.path().stem().string()] = readFile(entry.path().string());
    for (const auto& [name, source] : sources)
        templates_[name] = prepare(withParts(source, sources));
}

WebPages::Template WebPages::prepare(const std::string& source) const {
    Template prepared;
    std::string literal;
    std::size_t at = 0;
    while (true) {
        std::size_t open = source.find("{{", at);
        std::size_t close = open == std::string::npos ? open : source.find("}}", open + 2);
        if (close == std::string::npos) break;
        literal.append(source, at, open - at);
        std::string key = source.substr(open + 2, close - open - 2);
        if (!key.empty() && key[0] == '=') {
            prepared.literals.push_back(std::move(literal));
            prepared.slots.push_back(key.substr(1));
            literal.clear();
        } else {
            literal += escape(text(key));
        }
        at = close + 2;
    }
    literal.append(source, at, std::string::npos);
    prepared.literals.push_back(std::move(literal));
    return prepared;
}

std::string WebPages::text(const std::string& key) const {
    auto found = texts_.find(key);
    if (found == texts_.end() || !found->is_string()) return "no: " + key;
    return found->get<std::string>();
}

std::string WebPages::render(const std::string& templateName,
                             const std::map<std::string, std::string>& slots) const {
    return renderAround(templateName, slots, "").first;
}

std::pair<std::string, std::string> WebPages::renderAround(const std::string& templateName,
                                                           const std::map<std::string, std::string>& slots,
                                                           const std::string& at) const {
    auto found = templates_.find(templateName);
    if (found == templates_.end()) throw std::runtime_error("web version: no page " + templateName);
    const Template& prepared = found->second;
    std::size_t size = 0;
    for (const std::string& literal : prepared.literals)
        size += literal.size();
    for (const auto& [name, value] : slots)
        size += value.size();
    std::pair<std::string, std::string> out;
    out.first.reserve(size);
    std::string* into = &out.first;
    for (std::size_t i = 0; i < prepared.slots.size(); ++i) {
        *into += prepared.literals[i];
        if (!at.empty() && prepared.slots[i] == at) {
            into = &out.second;
            continue;
        }
        auto slot = slots.find(prepared.slots[i]);
        if (slot != slots.end()) *into += slot->second;
    }
    *into += prepared.literals.back();
    return out;
}

std::string WebPages::page(const std::string& titleKey, const std::string& body, const std::string& script,
                           const json& data, bool loggedIn, const std::string& csrf) const {
    auto [before, after] = frame(titleKey, script, data, loggedIn, csrf);
    return before + body + after;
}

std::pair<std::string, std::string> WebPages::frame(const std::string& titleKey, const std::string& script,
                                                    const json& data, bool loggedIn,
                                                    const std::string& csrf) const {
    std::string scriptTag =
        script.empty() ? ""
                       : "<script type=\"module\" src=\"/vidora/static/" + escape(script) + "\"></script>";
    std::string logout = loggedIn ? render("logout", {{"csrf", escape(csrf)}}) : "";
    // Out of the header, where a child would press it by mistake: logging out every device.
    std::string everywhere = loggedIn ? render("logout-everywhere", {{"csrf", escape(csrf)}}) : "";
    return renderAround("frame",
                        {{"title", escape(text(titleKey))},
                         {"script", scriptTag},
                         {"data", dataBlock(data)},
                         {"logout", logout},
                         {"everywhere", everywhere}},
                        "body");
}

std::string WebPages::message(const std::string& key, bool error) const {
    if (key.empty()) return "";
    return std::string("<p class=\"message") + (error ? " error\" role=\"alert\">" : "\" role=\"status\">") +
           escape(text(key)) + "</p>";
}

std::string WebPages::missingPage(bool loggedIn, const std::string& csrf) const {
    auto button = [&](const char* kind, const char* href, const char* key) {
        return std::string("<a class=\"button") + kind + "\" href=\"" + href + "\">" + escape(text(key)) +
               "</a>";
    };
    std::string way = loggedIn ? button("", "/vidora", "film_back")
                               : button("", "/vidora/login", "missing_login") + " " +
                                     button(" secondary", "/vidora/film", "more_films");
    return page("missing_title", render("missing", {{"way", way}}), "", json::object(), loggedIn, csrf);
}

std::optional<std::string> WebPages::staticFile(const std::string& name) const {
    if (!InputRules::isSafeRelativePath(name) || name.find('/') != std::string::npos) return std::nullopt;
    if (contentType(name).empty()) return std::nullopt;
    std::string path = webDir_ + "/static/" + name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::string WebPages::contentType(const std::string& name) {
    auto ends = [&](const std::string& suffix) {
        return name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".png")) return "image/png";
    return {};
}

std::string WebPages::escape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string WebPages::dataBlock(const json& data) {
    std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '<')
            out += "\\u003c";
        else if (c == '>')
            out += "\\u003e";
        else if (c == '&')
            out += "\\u0026";
        else
            out += c;
    }
    return out;
}
