#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The strict patterns every outside value passes before it names a file or a record.
class InputRules {
public:
    static constexpr std::size_t kRenderFolderLength = 32;

    // A render folder name as the server makes them: 32 lowercase hex digits.
    static bool isRenderFolder(const std::string& text);
    // Decimal digits only, 1..max.
    static std::optional<std::int64_t> positiveId(const std::string& text, std::int64_t max);
    // Relative path of plain segments ([A-Za-z0-9_-] first, then also "."), no "..", no "//".
    static bool isSafeRelativePath(const std::string& path);
    // Well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF) without NUL:
    // what the database keeps and a JSON reply can carry.
    static bool isUtf8(const std::string& text);
    // Well-formed UTF-8 without ASCII control characters, at most maxChars characters.
    static bool isPlainText(const std::string& text, std::size_t maxChars);
    // A plausible e-mail address: one "@", something on both sides, no spaces.
    static bool isEmail(const std::string& text);
    // The form of a user name that uniqueness and login compare: ASCII and Latin-1 letters
    // (Æ Ø Å Ä Ö Ü ...) in lower case, so "Åse" and "åse" are one account.
    static std::string nameKey(const std::string& name);
    // A file name made from a film title: letters, digits, "-" and "_" only.
    static std::string fileNameFromTitle(const std::string& title);
};
