#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// How pupils' logins are made. Everything here is typed on a shared tablet into the app's login
// form, which takes only letters, digits and spaces: so a name is the first name and the class's
// tag ("ida 3b7"), and a password three short Danish words without æ, ø, å (any keyboard has them).
class PupilLogins {
public:
    static constexpr std::size_t kMaxPupilsAtOnce = 40;
    static constexpr std::size_t kMaxFirstNameChars = 20;

    // The first name as it goes into a login name: lower case, accents dropped ("Zoë" → "zoe"),
    // only letters the login form takes; empty when nothing is left.
    static std::string firstName(const std::string& typed);
    // What others see of a pupil (a gallery is open to anyone with its link): the first word of
    // what the teacher typed, as typed ("Ida Marie Hansen" → "Ida").
    static std::string shownName(const std::string& typed);
    // The tag a class's name suggests: "3.B 2027" → "3b7" (first sign, first letter after it,
    // last sign); empty when the name has fewer than three letters and digits.
    static std::string preferredTag(const std::string& className);
    // A tag of three signs that cannot be mistaken for one another (no l/1, o/0), drawn with
    // `uniform(n)` giving 0..n-1.
    static std::string randomTag(const std::function<std::uint32_t(std::uint32_t)>& uniform);
    // The login name of the `count`-th pupil of that first name in the class (1 for the first).
    static std::string loginName(const std::string& firstName, const std::string& tag, int count);
    static std::string password(const std::function<std::uint32_t(std::uint32_t)>& uniform);
    static const std::vector<std::string>& words();
    // The three words a password was made of, to show them apart on the sheet (it is typed
    // without the gaps); the whole text as one when it is no three words of the list.
    static std::vector<std::string> wordsOf(const std::string& password);
    // The lines a teacher typed, one first name each; blank lines skipped.
    static std::vector<std::string> lines(const std::string& text);
};
