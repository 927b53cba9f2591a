// What keeps a login someone else's against the real server, on each storage backend: a new
// password ends every session, no id passes to another account, guesses at one account from many
// addresses end in a lock, logging out, and pupils' names typed loosely.
#include "AccountService.h"
#include "BackendTest.h"
#include "ClassRig.h"
#include "WebSessions.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>

using namespace ClassRig;
using nlohmann::json;

// Adds nothing to the base class. Each test starts its own server with databaseArgs(), so it
// begins with accounts of its own on the backend it is run for.
class LoginGuard : public BackendTest {};
VIDORA_ON_EACH_BACKEND(LoginGuard);

namespace {
// A request that got no response counts as not containing the text.
bool contains(const httplib::Result& result, const std::string& text) {
    return result && result->body.find(text) != std::string::npos;
}

// The path of the pupil's row on the class page ("/vidora/klasser/N/elever/M").
std::string pupilPath(Browser& teacher, const std::string& classPath, std::size_t index) {
    // The ids are read from the links that end in "/kode", in the order they stand on the page, so
    // index 0 is the first pupil listed.
    auto page = teacher.get(classPath);
    std::vector<std::string> found;
    std::regex row("/elever/(\\d+)/kode");
    for (std::sregex_iterator it(page->body.begin(), page->body.end(), row), end; it != end; ++it)
        found.push_back(classPath + "/elever/" + (*it)[1].str());
    // ASSERT cannot be used in a function that returns a value, so a missing row is noted here and
    // an empty path is returned.
    EXPECT_LT(index, found.size());
    return index < found.size() ? found[index] : std::string();
}

// The links of every reset mail so far, oldest first (no mail command: the log has them).
std::vector<std::string> resetTokens(const ServerProcess& server) {
    // Kept in a named string because the regex iterators point into it for as long as the loop
    // runs.
    const std::string log = server.operatorLog();
    std::vector<std::string> tokens;
    std::regex link("/reset\\.php\\?token=([0-9a-f]{64})");
    for (std::sregex_iterator it(log.begin(), log.end(), link), end; it != end; ++it)
        tokens.push_back((*it)[1]);
    return tokens;
}

// Gives the HTTP status, or 0 when no reply came, which matches none of the statuses the tests
// expect.
int setPassword(ServerProcess& server, const std::string& token, const std::string& password) {
    auto reply =
        server.client().Post("/reset.php", httplib::Params{{"token", token}, {"password", password}});
    return reply ? reply->status : 0;
}

// Logs in the way the app does. On success the "password" field of the reply holds the device's
// app key, which the tests below take from there.
json appLoginAs(ServerProcess& server, const std::string& name, const std::string& password) {
    return server.action({{"action", "login"}, {"name", name}, {"password", password}, {"email", ""}});
}

// A status of 0 means that the login page lacked its token or cookie, or that the post got no
// reply.
struct Answer {
    int status = 0;
    std::string body;
};

// The login page's answer to a login with this name and password.
Answer webLogin(ServerProcess& server, const std::string& name, const std::string& password) {
    // A login on the web takes two requests: the page gives a token in its form and a cookie, and
    // the post sends both back. A new client is used each time, so nothing is carried over from an
    // earlier login.
    httplib::Client client("127.0.0.1", server.port());
    auto form = client.Get("/vidora/login");
    std::smatch csrf, cookie;
    const std::string cookies = form->get_header_value("Set-Cookie");
    if (!std::regex_search(form->body, csrf, std::regex("name=\"csrf\" value=\"([0-9a-f]+)\"")) ||
        !std::regex_search(cookies, cookie, std::regex("vidora_login=([0-9a-f]+)")))
        return {};
    auto reply = client.Post("/vidora/login", {{"Cookie", "vidora_login=" + cookie[1].str()}},
                             httplib::Params{{"name", name}, {"password", password}, {"csrf", csrf[1]}});
    return reply ? Answer{reply->status, reply->body} : Answer{};
}
} // namespace

TEST_P(LoginGuard, ATeachersNewPasswordEndsThePupilsWebSessionsAndAppKeys) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B 2027");
    Login ida = addPupils(anne, classPath, "Ida").at(0).second;
    Browser tablet(server);
    // The web session and the app key are both shown to work before the password is changed, so
    // that the refusals further down can only come from the change.
    ASSERT_TRUE(tablet.logIn(ida));
    const std::string appKey = appLoginAs(server, ida.name, ida.password).value("password", "");
    ASSERT_TRUE(appLogin(server, Login{ida.name, appKey}));

    // The answer to this post is the sheet with the pupil's new login, so the new password is read
    // from the page itself.
    auto sheet = anne.post(pupilPath(anne, classPath, 0) + "/kode", {{"confirm", "ja"}});
    auto fresh = sheetLogins(sheet->body);
    ASSERT_EQ(fresh.size(), 1u);
    // A page that needs a login answers 303 when the session is not valid, so this status stands
    // for "logged out" throughout these tests.
    EXPECT_EQ(tablet.get("/vidora/mine")->status, 303) << "the old password's session is over";
    EXPECT_FALSE(appLogin(server, Login{ida.name, appKey})) << "and so is the device's key";
    EXPECT_FALSE(appLogin(server, ida));
    EXPECT_TRUE(appLogin(server, fresh[0].second));
    EXPECT_TRUE(anne.get(classPath)->status == 200) << "the teacher's own session goes on";
}

TEST_P(LoginGuard, AResetLinkEndsEveryWebSessionAndEveryOtherLink) {
    ServerProcess server(databaseArgs());
    Login eva = makeAccount(server, "Eva");
    Browser laptop(server);
    ASSERT_TRUE(laptop.logIn(eva));
    // Asks for two mails, so that there is an older link left to try once the newer one has been
    // used. The list is oldest first: tokens[1] is the newer.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(server.action({{"action", "forgot"}, {"email", "Eva@skole.dk"}}).value("success", false));
    auto tokens = resetTokens(server);
    ASSERT_EQ(tokens.size(), 2u);

    EXPECT_EQ(setPassword(server, tokens[1], "ny kode"), 200);
    EXPECT_EQ(laptop.get("/vidora/mine")->status, 303) << "a session made with the old password ends";
    EXPECT_EQ(setPassword(server, tokens[0], "tyvens kode"), 400) << "the older link is void";
    EXPECT_TRUE(appLogin(server, Login{"Eva", "ny kode"}));
    // Checked beside the 400 above: the refused link must not have changed the password either.
    EXPECT_FALSE(appLogin(server, Login{"Eva", "tyvens kode"}));
}

// The list page is kept per account id; a new pupil of a deleted one's name must never get her id.
TEST_P(LoginGuard, ANewPupilOfADeletedOnesNameSeesOnlyHerOwnFilms) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B 2027");
    Login first = addPupils(anne, classPath, "Ida").at(0).second;
    exportFilm(server, first, "Den første Idas film", 1);
    Browser before(server);
    ASSERT_TRUE(before.logIn(first)); // the list once, and again: then its page is kept
    ASSERT_TRUE(contains(before.get("/vidora/mine"), "Den første Idas film"));
    // Fetched before the deletion, because the row that holds her id is gone afterwards; it is
    // compared with the new pupil's path further down.
    const std::string firstPath = pupilPath(anne, classPath, 0);
    ASSERT_EQ(anne.post(firstPath + "/slet", {{"confirm", "ja"}})->status, 303);

    Login second = addPupils(anne, classPath, "Ida").at(0).second;
    EXPECT_EQ(second.name, first.name) << "the name is free again";
    EXPECT_NE(pupilPath(anne, classPath, 0), firstPath) << "the id is not";
    exportFilm(server, second, "Den anden Idas film", 1);
    Browser after(server);
    ASSERT_TRUE(after.logIn(second));
    // Looked at twice because the first look may build the page and the second may get the kept
    // one; neither may show the deleted pupil's film.
    for (int look = 0; look < 2; ++look) {
        auto list = after.get("/vidora/mine");
        EXPECT_TRUE(contains(list, "Den anden Idas film")) << look;
        EXPECT_FALSE(contains(list, "Den første Idas film")) << look;
    }
}

TEST_P(LoginGuard, GuessesAtOneAccountFromManyAddressesWaitThenLockUntilTheTeacherLiftsIt) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B 2027");
    auto logins = addPupils(anne, classPath, "Emil\nNoah");
    const Login emil = logins[0].second;
    // Counts the guesses whose password was really checked. Those get "alert_login_usernotfound",
    // while one turned away because of a wait or a lock gets "alert_login_toomany".
    int checked = 0;
    // Makes one wrong guess from the given address and adds it to checked if it was looked at.
    // Either of the two refusals is accepted here; how many there are of each is for the test to
    // judge.
    auto guess = [&](const std::string& address, int n) {
        json reply = appLoginFrom(server.port(), address, emil.name, "gæt" + std::to_string(n));
        EXPECT_FALSE(reply.value("success", true));
        const std::string msg = reply.value("msg", "");
        checked += msg == "alert_login_usernotfound" ? 1 : 0;
        EXPECT_TRUE(msg == "alert_login_usernotfound" || msg == "alert_login_toomany") << msg;
    };
    // Ten from each of six addresses at once: only the free ones and one more are checked. Once
    // the waiting starts the server's clock is set back, so that no wait runs out during the test.
    for (int address = 1; address <= 6; ++address)
        for (int n = 0; n < 10; ++n) {
            guess("127.0.0." + std::to_string(address), n);
            // kFreeFailures is 10, so the ten guesses from the first address are free, and the
            // first from the second address is the eleventh and starts the wait. Just then the
            // clock goes back ten minutes, and the other 49 guesses fall within the wait however
            // slowly the test runs.
            if (checked == AccountService::kFreeFailures + 1 && address == 2 && n == 0)
                server.advanceClock(-600);
        }
    // Of the sixty guesses eleven were checked. The count belongs to the account, so changing the
    // address does not start it afresh.
    EXPECT_EQ(checked, AccountService::kFreeFailures + 1);
    EXPECT_FALSE(appLoginFrom(server.port(), "127.0.0.7", emil.name, emil.password).value("success", true))
        << "the right password from a seventh address waits as well";
    // Another account of the same class is not held up by the failures counted against this one.
    EXPECT_TRUE(appLogin(server, logins[1].second)) << "the rest of the class logs in";

    // Waiting out every delay, the guesses go on up to the lock.
    for (int n = 0; checked < AccountService::kLockFailures; ++n) {
        // Ends the loop if the guesses stop being checked, as checked would then never reach
        // kLockFailures.
        ASSERT_LT(n, 2 * AccountService::kLockFailures);
        // One second more than the longest wait, so each guess finds the wait before it over,
        // however far the doubling has come.
        server.advanceClock(AccountService::kLongestWait + 1);
        guess("127.0.0.8", n);
    }
    // Two more hours without a guess: time alone must not open a lock.
    server.advanceClock(2 * 3600);
    json locked = appLoginFrom(server.port(), "127.0.0.9", emil.name, emil.password);
    EXPECT_FALSE(locked.value("success", true)) << "locked, hours later, even for the right password";
    EXPECT_EQ(locked.value("msg", ""), "alert_login_toomany");
    // The app gets the same code for a wait and for a lock, but the web page tells the pupil in
    // words that the account is locked.
    EXPECT_NE(webLogin(server, emil.name, emil.password).body.find("låst ude"), std::string::npos);

    // The teacher sees the lock at the pupil's row and lifts it.
    const std::string emilPath = pupilPath(anne, classPath, 0);
    // The link for lifting a lock stands only at the row of a locked pupil, so its path tells the
    // two pupils apart.
    auto page = anne.get(classPath);
    EXPECT_TRUE(contains(page, emilPath + "/laas-op"));
    EXPECT_FALSE(contains(page, pupilPath(anne, classPath, 1) + "/laas-op")) << "Noah is not locked";
    EXPECT_EQ(anne.post(emilPath + "/laas-op")->status, 303);
    EXPECT_FALSE(contains(anne.get(classPath), "/laas-op"));
    // Works at once, without moving the clock: lifting the lock also ends the wait that the last
    // failures had earned.
    EXPECT_TRUE(appLogin(server, emil));
}

// The owner logging in with a remembered password (no hash) forgets the failures as a hashed
// login does: tomorrow's mistypes are free again.
TEST_P(LoginGuard, ARememberedPasswordsSuccessForgetsTheAccountsFailures) {
    ServerProcess server(databaseArgs());
    Login carl = makeAccount(server, "Carl"); // its password is remembered from here
    // Makes count wrong guesses from one address and returns how many of them were checked rather
    // than turned away.
    auto wrong = [&](const std::string& address, int count) {
        int checked = 0;
        for (int n = 0; n < count; ++n)
            checked +=
                appLoginFrom(server.port(), address, carl.name, "gæt" + std::to_string(n)).value("msg", "") ==
                "alert_login_usernotfound";
        return checked;
    };
    // Ten free failures, then an eleventh that is still checked but starts the first wait.
    ASSERT_EQ(wrong("127.0.0.1", 10) + wrong("127.0.0.2", 1), AccountService::kFreeFailures + 1);
    // The wait after eleven failures is 2 seconds, so the clock moves 3 and the right password is
    // let through to be checked.
    server.advanceClock(AccountService::waitAfterFailures(AccountService::kFreeFailures + 1) + 1);
    ASSERT_TRUE(appLoginFrom(server.port(), "127.0.0.3", carl.name, carl.password).value("success", false));
    // Had the eleven failures still counted, the first of these would have been the twelfth and
    // started a wait of 4 seconds, and the next one would have been turned away. Ten checked means
    // the count began again at zero.
    EXPECT_EQ(wrong("127.0.0.4", 10), 10) << "all checked: none waits";
}

TEST_P(LoginGuard, OnlyTheNewestWebSessionsOfAnAccountLive) {
    ServerProcess server(databaseArgs());
    Login anna = makeAccount(server, "Anna");
    std::vector<std::unique_ptr<Browser>> browsers;
    // Two more than are kept, so the first two sessions must have made room for the later ones.
    const std::size_t logins = WebSessions::kKeptSessions + 2;
    for (std::size_t i = 0; i < logins; ++i) {
        browsers.push_back(std::make_unique<Browser>(server));
        ASSERT_TRUE(browsers.back()->logIn(anna));
    }
    // Checked only after the last login, as each login can end an older session. The first two
    // browsers are sent away with 303 and the others still get their page.
    for (std::size_t i = 0; i < logins; ++i)
        EXPECT_EQ(browsers[i]->get("/vidora/mine")->status, i < 2 ? 303 : 200) << i;
}

TEST_P(LoginGuard, OnlyTheSessionWithItsTokenLogsOutAndEverywhereEndsEveryLogin) {
    ServerProcess server(databaseArgs());
    Login anna = makeAccount(server, "Anna");
    Browser laptop(server), phone(server);
    ASSERT_TRUE(laptop.logIn(anna));
    ASSERT_TRUE(phone.logIn(anna));
    // Two browsers and one device are now logged in to the same account, so that "everywhere" has
    // both kinds of login to end.
    const std::string appKey = appLoginAs(server, "Anna", anna.password).value("password", "");

    // A form of another site posts here: the browser sends no cookie (SameSite) and no token.
    httplib::Client other("127.0.0.1", server.port());
    // A new client has neither the cookie nor the token, just like such a form. Clearing the
    // cookie in the reply would log the user out in the browser, so the reply must not set one.
    auto crossSite = other.Post("/vidora/logout", httplib::Params{});
    ASSERT_TRUE(crossSite);
    EXPECT_FALSE(crossSite->has_header("Set-Cookie")) << "the browser's cookie is not cleared";
    // The last argument leaves the token out of the post. The check on the phone after it shows
    // that the refused request ended no session.
    EXPECT_EQ(laptop.post("/vidora/logout/alle", {}, false)->status, 403) << "without the token: nothing";
    EXPECT_EQ(phone.get("/vidora/mine")->status, 200);

    auto out = laptop.post("/vidora/logout/alle");
    EXPECT_EQ(out->status, 303);
    // Max-Age=0 tells the browser to drop its cookie at once.
    EXPECT_NE(out->get_header_value("Set-Cookie").find("Max-Age=0"), std::string::npos);
    // Follows the redirect by hand; the page it leads to must open without a login, since the
    // session has just ended.
    EXPECT_TRUE(contains(laptop.get(out->get_header_value("Location")), "Du er logget ud på alle enheder"));
    EXPECT_EQ(laptop.get("/vidora/mine")->status, 303);
    EXPECT_EQ(phone.get("/vidora/mine")->status, 303) << "every browser";
    EXPECT_FALSE(appLogin(server, Login{"Anna", appKey})) << "every device";
    EXPECT_TRUE(appLogin(server, anna)) << "the password still works";
}

TEST_P(LoginGuard, APupilsNameIsTakenWithExtraSpacesAndInAnyCaseOthersOnlyAsTheyAre) {
    ServerProcess server(databaseArgs());
    Browser anne(server);
    const std::string classPath = teacherWithClass(server, anne, "Anne", "3.B 2027");
    const Login ida = addPupils(anne, classPath, "Ida").at(0).second;
    // A pupil's name ends in a tag of three characters that the server chooses, so the test takes
    // it from the name it was given.
    const std::string tag = ida.name.substr(ida.name.size() - 3);
    std::string upperTag = tag;
    // toupper is only defined for values of an unsigned char, so each character is converted
    // before the call.
    for (char& c : upperTag)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // In turn: a space at the end, the tag in capitals, no space before the tag, and extra spaces
    // around and between with the name in capitals.
    for (const std::string& typed :
         {ida.name + " ", "Ida " + upperTag, "ida" + tag, "  IDA   " + tag + "  "}) {
        json reply = appLoginAs(server, typed, ida.password);
        EXPECT_TRUE(reply.value("success", false)) << typed;
        EXPECT_EQ(reply.value("name", ""), ida.name) << "the reply names the account as it is: " << typed;
        // The same spelling is tried on the web page too, as both ways in must read a name alike.
        Browser web(server);
        EXPECT_TRUE(web.logIn(Login{typed, ida.password})) << typed;
    }

    // An account of its own keeps its exact name, even one that looks like a pupil's.
    ASSERT_TRUE(server
                    .action({{"action", "create"},
                             {"name", "bo 123"},
                             {"password", "bos kode"},
                             {"email", "bo@skole.dk"}})
                    .value("success", false));
    EXPECT_TRUE(appLogin(server, Login{"bo 123", "bos kode"}));
    // Both would be read as "bo 123" if the loose rule applied, one by adding a space and one by
    // dropping it. The account is not a pupil's, so neither finds it.
    for (const char* typed : {"bo123", "bo 123 "}) {
        json reply = appLoginAs(server, typed, "bos kode");
        EXPECT_FALSE(reply.value("success", true)) << typed;
        EXPECT_EQ(reply.value("msg", ""), "alert_login_usernotfound") << "the app's reply keeps its keys";
    }

    // A refused login says how a pupil's name is written.
    Answer refused = webLogin(server, "ida", ida.password);
    // The web page refuses with 401, whereas the app's endpoint says it in a JSON reply. The name
    // lacks its tag here, so the right password does not help.
    EXPECT_EQ(refused.status, 401);
    EXPECT_NE(refused.body.find("id=\"pupil-name-help\""), std::string::npos);
    EXPECT_NE(refused.body.find("klassens mærke"), std::string::npos);
}
