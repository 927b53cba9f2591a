/*
 * Turns a template's source into a tree of nodes in the constructor and walks that tree for each
 * rendering. Keys of the text file are settled while parsing and melt into the literals, while
 * names of values stay in the nodes and are looked up during the walk. The walk carries a stack of
 * scopes, to which each row of a list is added while its section is rendered. render and
 * renderAround share this walk and differ only in whether the output is split at a slot.
 */
#include "HtmlTemplate.h"

#include <stdexcept>

bool TemplateValue::shown() const {
    if (const bool* yes = std::get_if<bool>(&value_)) return *yes;
    if (const std::string* text = std::get_if<std::string>(&value_)) return !text->empty();
    if (const Markup* markup = std::get_if<Markup>(&value_)) return !markup->empty();
    // Only a list is left at this point; one without rows hides its section and shows the inverted
    // one.
    return !std::get<TemplateList>(value_).empty();
}

HtmlTemplate::HtmlTemplate(std::string_view source, const Texts& texts) {
    // The open sections, innermost last, each with the list its nodes go into.
    std::vector<std::pair<std::string, std::vector<Node>*>> open{{"", &nodes_}};
    std::string literal;
    // Puts the text gathered so far into the innermost open section. It has to run before a node
    // is added or a section closed, or the text would end up behind that node or in the outer
    // section.
    auto flush = [&] {
        if (!literal.empty()) open.back().second->push_back({Node::Literal, std::move(literal), {}});
        literal.clear();
    };
    std::size_t at = 0;
    while (true) {
        std::size_t start = source.find("{{", at);
        if (start == std::string_view::npos) break;
        std::size_t end = source.find("}}", start + 2);
        if (end == std::string_view::npos)
            throw std::runtime_error("template: {{ without }} at " + std::to_string(start));
        literal.append(source.substr(at, start - at));
        const std::string tag(source.substr(start + 2, end - start - 2));
        // An empty tag gets a zero sigil and so falls through to the last branch, as a text with
        // an empty key.
        const char sigil = tag.empty() ? '\0' : tag[0];
        const std::string name = tag.empty() ? "" : tag.substr(1);
        at = end + 2;
        if (sigil == '=' || sigil == '&') {
            flush();
            open.back().second->push_back({sigil == '=' ? Node::Text : Node::Markup, name, {}});
        } else if (sigil == '#' || sigil == '^') {
            flush();
            auto* into = open.back().second;
            into->push_back({sigil == '#' ? Node::Section : Node::Inverted, name, {}});
            // The pointer to the children stays valid while the section is open: new nodes go only
            // into the innermost list, so the list that holds this node does not grow until the
            // section is closed.
            open.emplace_back(name, &into->back().children);
        } else if (sigil == '/') {
            // The first entry of open is the template itself, so fewer than two means no section
            // is open. Comparing names with the innermost one enforces proper nesting.
            if (open.size() < 2 || open.back().first != name)
                throw std::runtime_error("template: {{/" + name + "}} closes no section of that name");
            flush();
            open.pop_back();
        } else {
            // The whole tag is the key here, since it has no sigil. Without a lookup function the
            // key itself is shown.
            appendEscapedHtml(literal, texts ? texts(tag) : tag);
        }
    }
    literal.append(source.substr(at));
    if (open.size() > 1) throw std::runtime_error("template: section " + open.back().first + " does not end");
    flush();
}

// Where a rendering writes: into points at before until the slot named by at is met, then at
// after. It points into its own object, so pass it by reference; a copy would still write to the
// first one.
struct HtmlTemplate::Output {
    std::string before;
    std::string after;
    std::string* into = &before;
    const std::string* at = nullptr;
};

namespace {
const TemplateValue* lookUp(const std::vector<const TemplateValues*>& scopes, const std::string& name) {
    // Goes from the innermost row outwards, so a row's value hides an outer one of the same name.
    for (auto scope = scopes.rbegin(); scope != scopes.rend(); ++scope)
        if (const TemplateValue* value = (*scope)->find(name)) return value;
    return nullptr;
}
} // namespace

void HtmlTemplate::renderNodes(const std::vector<Node>& nodes, std::vector<const TemplateValues*>& scopes,
                               Output& out) {
    for (const Node& node : nodes) {
        if (node.kind == Node::Literal) {
            *out.into += node.content;
            continue;
        }
        // With one scope on the stack the walk is not inside a list's row. The slot writes nothing
        // itself, even when the values hold its name; it only turns the output over to after.
        if (node.kind == Node::Markup && out.at && node.content == *out.at && scopes.size() == 1) {
            out.into = &out.after;
            continue;
        }
        const TemplateValue* value = lookUp(scopes, node.content);
        switch (node.kind) {
        case Node::Text:
        case Node::Markup:
            // A name without a value puts out nothing, and so does a yes/no or a list used outside
            // a section.
            if (!value) break;
            if (const std::string* text = value->text())
                appendEscapedHtml(*out.into, *text);
            else if (const Markup* markup = value->markup())
                node.kind == Node::Markup ? void(*out.into += markup->html())
                                          : appendEscapedHtml(*out.into, markup->html());
            break;
        case Node::Section:
            if (!value || !value->shown()) break;
            if (const TemplateList* rows = value->rows()) {
                for (const TemplateValues& row : *rows) {
                    // The row is in scope only for its own pass; the pop keeps its names from
                    // reaching the next row or the nodes after the section.
                    scopes.push_back(&row);
                    renderNodes(node.children, scopes, out);
                    scopes.pop_back();
                }
            } else {
                // A yes, text or markup opens no new scope, so its children see the same names as
                // the nodes around it.
                renderNodes(node.children, scopes, out);
            }
            break;
        case Node::Inverted:
            if (!value || !value->shown()) renderNodes(node.children, scopes, out);
            break;
        case Node::Literal:
            break;
        }
    }
}

Markup HtmlTemplate::render(const TemplateValues& values) const {
    std::vector<const TemplateValues*> scopes{&values};
    Output out;
    // out.at stays null here, so no slot splits the output and all of it is in before.
    renderNodes(nodes_, scopes, out);
    return Markup::trusted(std::move(out.before));
}

std::pair<std::string, std::string> HtmlTemplate::renderAround(const TemplateValues& values,
                                                               const std::string& at) const {
    std::vector<const TemplateValues*> scopes{&values};
    Output out;
    out.at = &at;
    renderNodes(nodes_, scopes, out);
    return {std::move(out.before), std::move(out.after)};
}
