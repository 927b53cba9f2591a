#include "InputRules.h"

#include <cctype>

namespace {
bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Counts the characters of well-formed UTF-8 without NUL (and, unless allowed, without ASCII
// control characters); empty when the text is not such.
std::optional<std::size_t> utf8Characters(const std::string& text, bool controlsAllowed) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++chars) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            if (lead == 0 || (!controlsAllowed && (lead < 0x20 || lead == 0x7F))) return std::nullopt;
            ++i;
            continue;
        }
        std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                             : lead >= 0xE0 && lead <= 0xEF ? 3
                             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                            : 0;
        if (length == 0 || i + length > text.size()) return std::nullopt;
        // The second byte's range rules out overlong forms, surrogates and code points past U+10FFFF.
        unsigned char second = static_cast<unsigned char>(text[i + 1]);
        unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (second < low || second > high) return std::nullopt;
        for (std::size_t k = 2; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return std::nullopt;
        i += length;
    }
    return chars;
}
} // namespace

bool InputRules::isRenderFolder(const std::string& text) {
    if (text.size() != kRenderFolderLength) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::optional<std::int64_t> InputRules::positiveId(const std::string& text, std::int64_t max) {
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > max) return std::nullopt;
    return value;
}

bool InputRules::isSafeRelativePath(const std::string& path) {
    if (path.empty() || path.size() > 200) return false;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string segment = path.substr(start, end - start);
        if (segment.empty() || !(isAsciiAlnum(segment[0]) || segment[0] == '_' || segment[0] == '-'))
            return false;
        for (char c : segment)
            if (!(isAsciiAlnum(c) || c == '_' || c == '-' || c == '.')) return false;
        if (segment.find("..") != std::string::npos) return false;
        start = end + 1;
    }
    return true;
}

bool InputRules::isUtf8(const std::string& text) {
    return utf8Characters(text, true).has_value();
}

bool InputRules::isPlainText(const std::string& text, std::size_t maxChars) {
    auto chars = utf8Characters(text, false);
    return chars && *chars <= maxChars;
}

bool InputRules::isEmail(const std::string& text) {
    if (text.size() < 3 || text.size() > 254 || !isPlainText(text, 254)) return false;
    // The address ends up on the mail command's command line: it never reads as an option.
    if (text.front() == '-') return false;
    std::size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= text.size() ||
        text.find('@', at + 1) != std::string::npos)
        return false;
    return text.find(' ') == std::string::npos;
}

std::string InputRules::nameKey(const std::string& name) {
    std::string key = name;
    for (std::size_t i = 0; i < key.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(key[i]);
        if (c >= 'A' && c <= 'Z')
            key[i] = static_cast<char>(c + 32);
        else if (c == 0xC3 && i + 1 < key.size()) {
            unsigned char next = static_cast<unsigned char>(key[i + 1]);
            if (next >= 0x80 && next <= 0x9E && next != 0x97) key[i + 1] = static_cast<char>(next + 0x20);
            ++i;
        }
    }
    return key;
}

std::string InputRules::fileNameFromTitle(const std::string& title) {
    std::string name;
    for (char c : title) {
        if (isAsciiAlnum(c) || c == '-' || c == '_')
            name += c;
        else if (c == ' ' && !name.empty() && name.back() != '_')
            name += '_';
        if (name.size() >= 60) break;
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name.empty() ? "film" : name;
}
