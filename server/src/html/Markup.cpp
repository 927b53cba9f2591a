/*
 * Escapes text for HTML by appending it character by character to a string, with five characters
 * replaced by entities.
 */
#include "Markup.h"

Markup Markup::escaped(std::string_view text) {
    return Markup(escapeHtml(text));
}

std::string escapeHtml(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscapedHtml(out, text);
    return out;
}

void appendEscapedHtml(std::string& out, std::string_view text) {
    // Each input character is looked at once, so the & of an entity just written is not escaped
    // again. Input that already holds "&lt;" does become "&amp;lt;".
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
}
