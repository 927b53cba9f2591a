// How pupils' login names, class tags and passwords are made.
#include "PupilLogins.h"

#include <gtest/gtest.h>

#include <set>

TEST(PupilLogins, FirstNamesBecomeWhatTheAppsLoginFormTakes) {
    // The rows fix the rules: spaces, hyphens and digits go, é and ë lose their accents while å, ø
    // and ü stay, and the result stops at 20 letters, counted after the hyphen is gone. A name
    // with no letters gives an empty string.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Ida", "ida"},
        {"  Noah ", "noah"},
        {"Anne-Sofie", "annesofie"},
        {"Zoë", "zoe"},
        {"Åse", "åse"},
        {"SØREN", "søren"},
        {"Ümit", "ümit"},
        {"José María", "josemaria"},
        {"1234", ""},
        {"", ""},
        {"Maximiliansebastian-Frederik", "maximiliansebastianf"},
    };
    for (const auto& [typed, first] : cases)
        EXPECT_EQ(PupilLogins::firstName(typed), first) << typed;
}

TEST(PupilLogins, AClassNameSuggestsItsTag) {
    // Each tag here is the first two letters or digits plus the last, in lower case: "3.B 2027"
    // reduces to 3b2027 and gives 3b7. Fewer than three, as in "3b", gives no tag.
    const std::vector<std::pair<std::string, std::string>> cases = {{"3.B 2027", "3b7"},    {"3b", ""},
                                                                    {"Solsikkerne", "soe"}, {"10.A", "10a"},
                                                                    {"7 2026", "726"},      {"!!", ""}};
    for (const auto& [name, tag] : cases)
        EXPECT_EQ(PupilLogins::preferredTag(name), tag) << name;
}

TEST(PupilLogins, PasswordsAreThreeWordsFromTheList) {
    // Counts 0, 1, 2 instead of drawing at random, so the password must be the first three words
    // in list order.
    std::uint32_t next = 0;
    auto counting = [&](std::uint32_t bound) { return next++ % bound; };
    const auto& words = PupilLogins::words();
    EXPECT_EQ(PupilLogins::password(counting), words[0] + words[1] + words[2]);
    // A set drops repeats, so equal sizes mean the words are distinct; a repeated word would be
    // drawn more often.
    EXPECT_EQ(std::set<std::string>(words.begin(), words.end()).size(), words.size()) << "no word twice";
    // 128 words give at least 128^3 = 2,097,152 ordered draws.
    EXPECT_GE(words.size(), 128u);
    for (const std::string& word : words)
        EXPECT_EQ(word.find_first_not_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos) << word;
    // Number 1 is left out; from 2 it follows the first name directly, before the space.
    EXPECT_EQ(PupilLogins::loginName("ida", "3b7", 1), "ida 3b7");
    EXPECT_EQ(PupilLogins::loginName("ida", "3b7", 2), "ida2 3b7");
}

TEST(PupilLogins, APasswordIsShownAsTheWordsItWasMadeOf) {
    // A password that can't be split into exactly three list words is expected back whole, as a
    // single element.
    struct Case {
        std::string password;
        std::vector<std::string> words;
    };
    // "bi" is the start of "bil" and "bil" of nothing longer here: the split must try on.
    for (const Case& c : std::vector<Case>{{"sokrisged", {"sok", "ris", "ged"}},
                                           {"bibilbad", {"bi", "bil", "bad"}},
                                           {"isisis", {"is", "is", "is"}},
                                           {"bilbil", {"bilbil"}},
                                           {"ingenord", {"ingenord"}}})
        EXPECT_EQ(PupilLogins::wordsOf(c.password), c.words) << c.password;
    // The fixed seed makes every run test the same 2000 passwords, so a failure can be repeated.
    std::uint32_t state = 12345;
    auto draw = [&](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so they are shifted out
        // before the modulo.
        return (state >> 8) % bound;
    };
    for (int i = 0; i < 2000; ++i) {
        std::string password = PupilLogins::password(draw);
        auto words = PupilLogins::wordsOf(password);
        // ASSERT ends the test on a wrong count, before the indexing below could run past the end.
        ASSERT_EQ(words.size(), 3u) << password;
        EXPECT_EQ(words[0] + words[1] + words[2], password);
    }
}
