#include "RequestHead.h"

#include "FormBody.h"

#include <algorithm>
#include <cctype>

namespace {
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// RFC 9110's token characters: what a method and a field name are made of.
bool isToken(std::string_view text) {
    static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || kSymbols.find(c) != std::string_view::npos;
    });
}

// A CR that does not end a line, an LF that a CR does not lead, or a NUL: a proxy in front may
// read such a head otherwise than this server, and see another request in its body.
bool hasStrayControl(std::string_view head) {
    for (std::size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '\0' || (c == '\r' && (i + 1 == head.size() || head[i + 1] != '\n')) ||
            (c == '\n' && (i == 0 || head[i - 1] != '\r')))
            return true;
    }
    return false;
}

bool containsToken(std::string_view list, std::string_view token) {
    while (!list.empty()) {
        std::size_t comma = list.find(',');
        if (sameText(trimmed(list.substr(0, comma)), token)) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}
// Whether the last item of a comma-separated list is `token`.
bool endsWithToken(std::string_view list, std::string_view token) {
    std::size_t comma = list.rfind(',');
    return sameText(trimmed(comma == std::string_view::npos ? list : list.substr(comma + 1)), token);
}
} // namespace

std::string RequestHead::header(const char* name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

std::string RequestHead::queryValue(const char* name) const {
    auto found = query.find(name);
    return found == query.end() ? std::string() : found->second;
}

std::size_t RequestHead::end(std::string_view bytes) {
    std::size_t at = bytes.find("\r\n\r\n");
    return at == std::string_view::npos ? std::string_view::npos : at + 4;
}

std::optional<RequestHead> RequestHead::parse(std::string_view head) {
    if (hasStrayControl(head)) return std::nullopt;
    RequestHead parsed;
    std::size_t lineEnd = head.find("\r\n");
    if (lineEnd == std::string_view::npos) return std::nullopt;
    std::string_view line = head.substr(0, lineEnd);
    std::size_t space1 = line.find(' ');
    std::size_t space2 = space1 == std::string_view::npos ? space1 : line.find(' ', space1 + 1);
    if (space1 == 0 || space2 == std::string_view::npos || space2 == space1 + 1) return std::nullopt;
    if (!isToken(line.substr(0, space1))) return std::nullopt;
    parsed.method = std::string(line.substr(0, space1));
    std::string_view target = line.substr(space1 + 1, space2 - space1 - 1);
    std::string_view version = line.substr(space2 + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return std::nullopt;
    std::size_t question = target.find('?');
    parsed.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos)
        FormBody::parse(std::string(target.substr(question + 1)), parsed.query);

    std::optional<std::size_t> length;
    bool transferEncoding = false;
    std::string connection;
    std::size_t at = lineEnd + 2;
    while (at < head.size()) {
        std::size_t next = head.find("\r\n", at);
        if (next == std::string_view::npos) next = head.size();
        std::string_view field = head.substr(at, next - at);
        at = next + 2;
        if (field.empty()) break;
        // No colon, a name with a space or another odd character before it ("Content-Length :"),
        // or a line folded onto the one before (it starts with a space): refused, not guessed at.
        std::size_t colon = field.find(':');
        if (colon == std::string_view::npos || !isToken(field.substr(0, colon))) return std::nullopt;
        std::string name(field.substr(0, colon));
        std::string value(trimmed(field.substr(colon + 1)));
        if (sameText(name, "Content-Length")) {
            if (value.empty() || value.size() > 18 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            std::size_t number = std::stoull(value);
            if (length && *length != number) return std::nullopt;
            length = number;
        } else if (sameText(name, "Transfer-Encoding")) {
            transferEncoding = true;
            parsed.chunked = endsWithToken(value, "chunked");
        } else if (sameText(name, "Expect")) {
            parsed.expectsContinue = sameText(value, "100-continue");
        } else if (sameText(name, "Connection")) {
            connection = value;
        }
        parsed.headers.emplace(std::move(name), std::move(value));
    }
    // Both framings at once, or codings whose end is not "chunked": no length this server and a
    // proxy would surely agree on.
    if (transferEncoding && (length || !parsed.chunked)) return std::nullopt;
    parsed.contentLength = length.value_or(0);
    parsed.keepAlive =
        version == "HTTP/1.1" ? !containsToken(connection, "close") : containsToken(connection, "keep-alive");
    return parsed;
}

std::string RequestHead::without(std::string_view head, std::string_view name) {
    std::string out;
    out.reserve(head.size());
    std::size_t at = 0;
    bool first = true;
    while (at < head.size()) {
        std::size_t next = head.find("\r\n", at);
        next = next == std::string_view::npos ? head.size() : next + 2;
        std::string_view line = head.substr(at, next - at);
        std::size_t colon = line.find(':');
        bool drop = !first && colon != std::string_view::npos && sameText(line.substr(0, colon), name);
        if (!drop) out.append(line);
        first = false;
        at = next;
    }
    return out;
}
