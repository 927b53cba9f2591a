/*
 * Loads the Danish texts and the HTML templates once, in the constructor, and afterwards only
 * looks them up. Parts are pasted into a page's source before it becomes an HtmlTemplate, so
 * rendering does no file work. A page is built by render() for the body and frame() for what
 * surrounds it, both by way of find(). A missing template or unreadable source throws, while a
 * missing text shows up as a visible "no: key" on the page. Static files are read from disk by the
 * caller; here only their path and type are decided.
 */
#include "WebPages.h"

#include "InputRules.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

using nlohmann::json;

namespace {
// Throws when the file cannot be opened, which stops the constructor instead of leaving a page
// half loaded. An empty file gives an empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("web version: cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
// The source of a page with the parts it takes in: {{>name}} stands for the source of
// pages/name.html (parts may take in parts, a few levels deep).
std::string withParts(const std::string& source, const std::map<std::string, std::string>& sources,
                      int depth = 0) {
    // With "a{{>nav}}b", `open` is 1 and `close` is 7, so the name is the 3 characters from 4,
    // "nav", and reading goes on at 9 with "b".
    std::string out;
    std::size_t at = 0;
    while (true) {
        std::size_t open = source.find("{{>", at);
        // A "{{>" with no "}}" after it ends the loop and stays in the text as it is.
        std::size_t close = open == std::string::npos ? open : source.find("}}", open + 3);
        if (close == std::string::npos) break;
        out.append(source, at, open - at);
        const std::string name = source.substr(open + 3, close - open - 3);
        auto found = sources.find(name);
        // The page itself is depth 0, so parts can nest four levels. The limit also stops a part
        // that takes in itself, which would otherwise recurse without end.
        if (found == sources.end() || depth >= 4) throw std::runtime_error("web version: no part " + name);
        out += withParts(found->second, sources, depth + 1);
        at = close + 2;
    }
    out.append(source, at, std::string::npos);
    return out;
}
} // namespace

WebPages::WebPages(std::string webDir) : webDir_(std::move(webDir)) {
    // With exceptions off, broken JSON gives a discarded value, which is no object either, so the
    // check below catches both cases.
    texts_ = json::parse(readFile(webDir_ + "/text_da.json"), nullptr, false);
    if (!texts_.is_object()) throw std::runtime_error("web version: text_da.json is no JSON object");
    std::map<std::string, std::string> sources;
    // All sources are gathered before any is expanded, because the directory order is unspecified
    // and a page may come before the part it needs.
    for (const auto& entry : std::filesystem::directory_iterator(webDir_ + "/pages"))
        if (entry.path().extension() == ".html") {
            std::string source = readFile(entry.path().string());
            if (!source.empty() && source.back() == '\n') source.pop_back();
            sources[entry.path().stem().string()] = std::move(source);
        }
    // Reads texts_, so the texts must be loaded before the first template is built.
    auto lookUp = [this](const std::string& key) { return text(key); };
    for (const auto& [name, source] : sources) {
        try {
            // Parts become templates under their own names too, so an error in one is found at
            // start even if no page takes it in.
            templates_.emplace(name, HtmlTemplate(withParts(source, sources), lookUp));
        } catch (const std::runtime_error& error) {
            throw std::runtime_error("web version: pages/" + name + ".html: " + error.what());
        }
    }
}

std::string WebPages::text(const std::string& key) const {
    auto found = texts_.find(key);
    if (found == texts_.end() || !found->is_string()) return "no: " + key;
    return found->get<std::string>();
}

// The reference points into templates_, which is not changed after the constructor.
const HtmlTemplate& WebPages::find(const std::string& templateName) const {
    auto found = templates_.find(templateName);
    if (found == templates_.end()) throw std::runtime_error("web version: no page " + templateName);
    return found->second;
}

Markup WebPages::render(const std::string& templateName, const TemplateValues& values) const {
    return find(templateName).render(values);
}

std::string WebPages::page(const std::string& titleKey, const Markup& body, const std::string& script,
                           const json& data, bool loggedIn, const std::string& csrf) const {
    auto [before, after] = frame(titleKey, script, data, loggedIn, csrf);
    return before + body.html() + after;
}

std::pair<std::string, std::string> WebPages::frame(const std::string& titleKey, const std::string& script,
                                                    const json& data, bool loggedIn,
                                                    const std::string& csrf) const {
    // The title comes in as a text key and is looked up here, while the script name is passed on
    // unchanged.
    return find("frame").renderAround({{"title", text(titleKey)},
                                       {"script", script},
                                       {"data", dataBlock(data)},
                                       {"logged_in", loggedIn},
                                       {"csrf", csrf}},
                                      "body");
}

Markup WebPages::message(const std::string& key, bool error) const {
    if (key.empty()) return {};
    return render("message", {{"text", text(key)}, {"error", error}});
}

std::string WebPages::missingPage(bool loggedIn, const std::string& csrf) const {
    return page("missing_title", render("missing", {{"logged_in", loggedIn}}), "", json::object(), loggedIn,
                csrf);
}

std::optional<std::string> WebPages::staticFile(const std::string& name) const {
    // web/static is served as one flat folder, so a name with a slash is refused even when the
    // path stays inside.
    if (!InputRules::isSafeRelativePath(name) || name.find('/') != std::string::npos) return std::nullopt;
    // contentType() doubles as the list of what may be served: a file with another ending is
    // treated as missing.
    if (contentType(name).empty()) return std::nullopt;
    std::string path = webDir_ + "/static/" + name;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

std::string WebPages::contentType(const std::string& name) {
    auto ends = [&](const std::string& suffix) {
        // The strict comparison means that a bare ".js" has no type.
        return name.size() > suffix.size() &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (ends(".js")) return "text/javascript; charset=utf-8";
    if (ends(".css")) return "text/css; charset=utf-8";
    if (ends(".svg")) return "image/svg+xml";
    if (ends(".png")) return "image/png";
    return {};
}

Markup WebPages::dataBlock(const json& data) {
    // Invalid UTF-8 is replaced; the default handler would throw.
    std::string text = data.dump(-1, ' ', false, json::error_handler_t::replace);
    std::string out;
    out.reserve(text.size());
    // In JSON these three characters can occur only inside strings, where an escape means the
    // same, so the page's script reads the original values back.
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
    // JSON with <, > and & written as escapes cannot end the script element or open another.
    return Markup::trusted(std::move(out));
}
