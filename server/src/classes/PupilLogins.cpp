#include "PupilLogins.h"

#include <cctype>
#include <map>

namespace {
// Latin-1 letters as UTF-8 (second byte after 0xC3), lower-cased and, outside the Danish and
// German letters the login form takes, written without their accent.
const std::map<unsigned char, std::string>& latinLetters() {
    static const std::map<unsigned char, std::string> letters = {
        {0xA6, "æ"}, {0x86, "æ"}, {0xB8, "ø"}, {0x98, "ø"}, {0xA5, "å"}, {0x85, "å"}, {0xA4, "ä"},
        {0x84, "ä"}, {0xB6, "ö"}, {0x96, "ö"}, {0xBC, "ü"}, {0x9C, "ü"}, {0xA0, "a"}, {0xA1, "a"},
        {0xA2, "a"}, {0xA3, "a"}, {0x80, "a"}, {0x81, "a"}, {0x82, "a"}, {0x83, "a"}, {0xA7, "c"},
        {0x87, "c"}, {0xA8, "e"}, {0xA9, "e"}, {0xAA, "e"}, {0xAB, "e"}, {0x88, "e"}, {0x89, "e"},
        {0x8A, "e"}, {0x8B, "e"}, {0xAC, "i"}, {0xAD, "i"}, {0xAE, "i"}, {0xAF, "i"}, {0x8C, "i"},
        {0x8D, "i"}, {0x8E, "i"}, {0x8F, "i"}, {0xB1, "n"}, {0x91, "n"}, {0xB2, "o"}, {0xB3, "o"},
        {0xB4, "o"}, {0xB5, "o"}, {0x92, "o"}, {0x93, "o"}, {0x94, "o"}, {0x95, "o"}, {0xB9, "u"},
        {0xBA, "u"}, {0xBB, "u"}, {0x99, "u"}, {0x9A, "u"}, {0x9B, "u"}, {0xBD, "y"}, {0xBF, "y"},
        {0x9D, "y"}};
    return letters;
}

const char kTagSigns[] = "abcdefghjkmnpqrstuvwxyz23456789";
} // namespace

std::string PupilLogins::firstName(const std::string& typed) {
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < typed.size() && chars < kMaxFirstNameChars; ++i) {
        unsigned char c = static_cast<unsigned char>(typed[i]);
        if (std::isalpha(c)) {
            out += static_cast<char>(std::tolower(c));
            ++chars;
        } else if (c == 0xC3 && i + 1 < typed.size()) {
            auto found = latinLetters().find(static_cast<unsigned char>(typed[++i]));
            if (found != latinLetters().end()) {
                out += found->second;
                ++chars;
            }
        }
    }
    return out;
}

std::string PupilLogins::preferredTag(const std::string& className) {
    std::string signs;
    for (char c : className)
        if (std::isalnum(static_cast<unsigned char>(c)))
            signs += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (signs.size() < 3) return {};
    std::size_t second = 1;
    while (second + 1 < signs.size() && !std::isalpha(static_cast<unsigned char>(signs[second])))
        ++second;
    if (second + 1 >= signs.size()) second = 1;
    return std::string{signs[0], signs[second], signs.back()};
}

std::string PupilLogins::randomTag(const std::function<std::uint32_t(std::uint32_t)>& uniform) {
    std::string tag;
    for (int i = 0; i < 3; ++i)
        tag += kTagSigns[uniform(sizeof kTagSigns - 1)];
    return tag;
}

std::string PupilLogins::shownName(const std::string& typed) {
    const char* blanks = " \t\r\n";
    std::size_t start = typed.find_first_not_of(blanks);
    if (start == std::string::npos) return {};
    return typed.substr(start, typed.find_first_of(blanks, start) - start);
}

std::string PupilLogins::loginName(const std::string& firstName, const std::string& tag, int count) {
    return firstName + (count > 1 ? std::to_string(count) : "") + " " + tag;
}

std::string PupilLogins::password(const std::function<std::uint32_t(std::uint32_t)>& uniform) {
    const auto& list = words();
    std::string out;
    for (int i = 0; i < 3; ++i)
        out += list[uniform(static_cast<std::uint32_t>(list.size()))];
    return out;
}

const std::vector<std::string>& PupilLogins::words() {
    // Short, concrete and friendly; none is a prefix of a longer one in a way that misleads.
    static const std::vector<std::string> list = {
        "abe",    "and",    "bad",   "bakke", "bamse",  "banan", "bi",      "bil",    "bjerg", "blad",
        "bold",   "bog",    "bord",  "bro",   "bus",    "dag",   "dal",     "dans",   "due",   "dukke",
        "dyr",    "elg",    "fisk",  "fjer",  "flag",   "flue",  "fod",     "fugl",   "gade",  "ged",
        "gran",   "gris",   "gryde", "gulv",  "haj",    "hat",   "have",    "hest",   "hjul",  "hund",
        "hus",    "hval",   "is",    "jord",  "kage",   "kam",   "kat",     "kiks",   "ko",    "kop",
        "kort",   "krage",  "lam",   "lampe", "land",   "lys",   "mark",    "mus",    "myre",  "nat",
        "net",    "nisse",  "ost",   "pakke", "pande",  "pil",   "pind",    "pose",   "prik",  "ravn",
        "ris",    "rose",   "sand",  "sav",   "sko",    "skov",  "sky",     "slot",   "snegl", "sne",
        "sol",    "spand",  "stok",  "stol",  "sten",   "suppe", "tag",     "tog",    "tand",  "tiger",
        "top",    "tromme", "ugle",  "ulv",   "vand",   "vej",   "vind",    "zebra",  "agurk", "drage",
        "frugt",  "guld",   "kanin", "kasse", "citron", "ske",   "kniv",    "gaffel", "hylde", "skab",
        "seng",   "pude",   "dyne",  "sok",   "hue",    "vante", "jakke",   "kjole",  "buks",  "sofa",
        "fe",     "trold",  "heks",  "prins", "robot",  "raket", "stjerne", "maane",  "regn",  "storm",
        "blomst", "kugle"};
    return list;
}

namespace {
// Splits `rest` into `count` words of the list, into `out`; false when it cannot be.
bool splitInto(const std::string& rest, int count, std::vector<std::string>& out) {
    if (count == 0) return rest.empty();
    for (const std::string& word : PupilLogins::words()) {
        if (rest.compare(0, word.size(), word) != 0) continue;
        out.push_back(word);
        if (splitInto(rest.substr(word.size()), count - 1, out)) return true;
        out.pop_back();
    }
    return false;
}
} // namespace

std::vector<std::string> PupilLogins::wordsOf(const std::string& password) {
    std::vector<std::string> out;
    if (splitInto(password, 3, out)) return out;
    return {password};
}

std::vector<std::string> PupilLogins::lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos) out.push_back(line);
        start = end + 1;
    }
    return out;
}
