#pragma once

#include "HtmlTemplate.h"

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The web version's pages: HTML templates (web/pages/NAME.html, see HtmlTemplate for what they
// hold) and the Danish texts from the server's own text file (web/text_da.json), read once at
// start. A page takes in a part it shares with other pages with {{>name}}: the source of
// pages/name.html. A file's last line break is not part of its template.
class WebPages {
public:
    explicit WebPages(std::string webDir);

    std::string text(const std::string& key) const;
    const nlohmann::json& texts() const { return texts_; }
    Markup render(const std::string& templateName, const TemplateValues& values = {}) const;
    // A whole page: the frame around a body, with the module script that runs it (or none) and
    // the data it reads.
    std::string page(const std::string& titleKey, const Markup& body, const std::string& script,
                     const nlohmann::json& data, bool loggedIn, const std::string& csrf) const;
    // The page's frame before and after its body, for a body kept apart (page() is the three joined).
    std::pair<std::string, std::string> frame(const std::string& titleKey, const std::string& script,
                                              const nlohmann::json& data, bool loggedIn,
                                              const std::string& csrf) const;

    // The text of `key` as a page's message: news (a status) or an error (an alert); nothing for
    // no key.
    Markup message(const std::string& key, bool error) const;
    // The page of an address that is not there (or not the session's), with the way on: to the
    // films when logged in, else to the login and the films about making films.
    std::string missingPage(bool loggedIn, const std::string& csrf) const;

    // The path of a file of web/static that may be served, or nothing.
    std::optional<std::string> staticFile(const std::string& name) const;
    static std::string contentType(const std::string& name);
    // JSON that stays data inside <script type="application/json">.
    static Markup dataBlock(const nlohmann::json& data);

private:
    const HtmlTemplate& find(const std::string& templateName) const;

    std::string webDir_;
    nlohmann::json texts_;
    std::map<std::string, HtmlTemplate, std::less<>> templates_;
};
