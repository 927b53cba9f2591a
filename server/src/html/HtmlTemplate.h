#pragma once

#include "Markup.h"
#include "TemplateValues.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// An HTML template, read once and filled in many times. What it may hold:
//   {{key}}             a text of the text file (looked up when the template is made), escaped
//   {{=name}}           a value, always escaped (markup given here is shown as text)
//   {{&name}}           markup: a value made by another template or escaped; text is escaped
//   {{#name}}..{{/name}} shown once a row of a list, or once for a yes, a text or markup that is
//                      not empty; inside, a name is looked up in the row first, then outside it
//   {{^name}}..{{/name}} shown when {{#name}} would not be
// So nothing is put in unescaped unless both the template and the value say it is markup.
class HtmlTemplate {
public:
    using Texts = std::function<std::string(const std::string& key)>;
    // Throws std::runtime_error for a tag that is not closed or a section that does not end.
    explicit HtmlTemplate(std::string_view source, const Texts& texts = {});

    Markup render(const TemplateValues& values = {}) const;
    // Filled in but for the markup slot `at`: what comes before it and what after (the slot must
    // stand outside any section).
    std::pair<std::string, std::string> renderAround(const TemplateValues& values,
                                                     const std::string& at) const;

private:
    struct Node {
        enum Kind { Literal, Text, Markup, Section, Inverted } kind;
        std::string content; // the literal, or the value's name
        std::vector<Node> children;
    };
    struct Output;
    static void renderNodes(const std::vector<Node>& nodes, std::vector<const TemplateValues*>& scopes,
                            Output& out);

    std::vector<Node> nodes_;
};
