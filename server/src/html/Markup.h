#pragma once

#include <string>
#include <string_view>

// HTML that may stand in a page as it is. Text becomes markup only by being escaped or by being
// rendered from a template; `trusted` is for markup this program writes itself, never for anything
// that came from a request, a file or the database.
class Markup {
public:
    Markup() = default;
    static Markup escaped(std::string_view text);
    static Markup trusted(std::string html) { return Markup(std::move(html)); }

    const std::string& html() const { return html_; }
    bool empty() const { return html_.empty(); }
    Markup& operator+=(const Markup& more) {
        html_ += more.html_;
        return *this;
    }
    bool operator==(const Markup& other) const = default;

private:
    explicit Markup(std::string html) : html_(std::move(html)) {}
    std::string html_;
};

// The one HTML escape of the server: & < > " ' become entities, in text and in attribute values.
std::string escapeHtml(std::string_view text);
void appendEscapedHtml(std::string& out, std::string_view text);
