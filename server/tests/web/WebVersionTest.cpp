// The web version against the real server: sessions, CSRF, the walls between accounts, and edits
// saved and read back, on each storage backend.
#include "BackendTest.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

using nlohmann::json;

// Drives a real server process over HTTP from both sides: app actions, which send name and
// password with each call, and web pages, which need a session cookie and a CSRF token. A test
// starts its own server, makes accounts, exports a film through the app's actions and logs in with
// a Browser before it edits or reads anything. Edits go in through the web API, and most results
// are checked by a fresh request, so what is compared is what the server stored and not what the
// edit replied. The helpers hand on IDs from the server's replies, so accounts come before films
// and films before edits.
class WebVersion : public BackendTest {};
VIDORA_ON_EACH_BACKEND(WebVersion);

namespace {
// The password stays in plain text because each app action and each login sends it again; id is
// needed only as the userID of projectsave.
struct Account {
    std::string name;
    std::string password;
    long long id = 0;
};

Account makeAccount(ServerProcess& server, const std::string& name) {
    // The password is built from the name, so two accounts never share one: "Anna" gets "Annas
    // hemmelige kode". id stays 0 until the reply is read.
    Account account{name, name + "s hemmelige kode"};
    json reply = server.action({{"action", "create"},
                                {"name", name},
                                {"password", account.password},
                                {"email", name + "@skole.dk"}});
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so work only
    // in void functions. After a failure the test runs on with whatever the reply held.
    EXPECT_TRUE(reply.value("success", false)) << reply.dump();
    account.id = reply.value("ID", 0LL);
    return account;
}

// App actions know no session: the credentials are written into the caller's variables on each
// call, replacing a name or password already there. The map is taken by value, so callers can pass
// a braced list.
json as(ServerProcess& server, const Account& account, std::map<std::string, std::string> variables) {
    variables["name"] = account.name;
    variables["password"] = account.password;
    return server.action(variables);
}

// IDs as the server gave them out. images holds each frame once, in film order, however often the
// timeline repeats it; the scene's ID is not kept.
struct Film {
    long long project = 0, sound = 0;
    std::vector<long long> images;
};

// A film as the app exports it: project, scene, recording, frames, then the 12-per-second timeline.
Film exportFilm(ServerProcess& server, const Account& account, const std::string& title, int frames,
                int repeat) {
    Film film;
    // The project comes first because the scene, the frames and the final save all name its ID. If
    // a reply lacks the ID, converting the null to a number throws, which ends the test here
    // instead of going on with a false ID.
    film.project = as(server, account,
                      {{"action", "projectnew"}, {"title", title}, {"format", "ipad"}})["project"]["ID"];
    long long scene = as(server, account,
                         {{"action", "scenenew"},
                          {"projectID", std::to_string(film.project)},
                          {"title", "Scene 1"}})["scene"]["ID"];
    // No project ID is sent with the sound: it becomes part of the film only through snd0 in the
    // timeline below.
    film.sound = server.upload({{"action", "soundsave"},
                                {"name", account.name},
                                {"password", account.password},
                                {"catID", "4"},
                                {"title", "app animation rec"}},
                               TestMedia::wav(1.0))["snd"]["ID"];
    // Uploaded one after another, so images[0] is the film's first frame. The tests index into
    // this order.
    for (const std::string& jpeg : TestMedia::jpegs(frames))
        film.images.push_back(server.upload({{"action", "imagesave"},
                                             {"name", account.name},
                                             {"password", account.password},
                                             {"format", "ipad"},
                                             {"projectID", std::to_string(film.project)},
                                             {"sceneID", std::to_string(scene)}},
                                            jpeg)["img"]["ID"]);
    // The empty objects and the array are spelled out because a default json value would be
    // written as null. Track 151 under snd1 is what the web API later reports as "track", and the
    // sound under snd0 as "voice".
    json timeline = {
        {"snd0", {{{"type", "usr_sound"}, {"volume", 1}, {"node", json::object()}, {"ID", film.sound}}}},
        {"snd1", {{{"type", "sys_sound"}, {"volume", 1}, {"node", json::object()}, {"ID", 151}}}},
        {"img", json::array()}};
    // Speed is expressed by repetition: each frame fills `repeat` neighbouring entries of a
    // timeline running at 12 per second. Four frames with repeat 2 give 8 entries, and 12 / 2 = 6
    // frames per second.
    for (long long id : film.images)
        for (int i = 0; i < repeat; ++i)
            timeline["img"].push_back({{"thumb", json::object()}, {"node", json::object()}, {"ID", id}});
    // The timeline travels as JSON text inside a form variable, so whoever loads the project has
    // to parse it a second time. Until this save the uploaded frames have no order or length in
    // the film.
    json saved = as(server, account,
                    {{"action", "projectsave"},
                     {"ID", std::to_string(film.project)},
                     {"userID", std::to_string(account.id)},
                     {"title", title},
                     {"mixer", "[]"},
                     {"timeline", timeline.dump()},
                     {"format", "ipad"},
                     {"public", "0"},
                     {"groups", ""}});
    EXPECT_TRUE(saved.value("success", false)) << saved.dump();
    return film;
}

// Returns the value of the first Set-Cookie header for this name, or an empty string when there is
// none. The result must hold a response, as it is dereferenced unchecked.
std::string cookieFrom(const httplib::Result& result, const std::string& name) {
    for (const auto& [key, value] : result->headers)
        if (key == "Set-Cookie" && value.rfind(name + "=", 0) == 0)
            return value.substr(name.size() + 1, value.find(';') - name.size() - 1);
    return {};
}

// Depends on the exact markup: name before value, double quotes, lower-case hex. If the page
// writes the field another way this returns an empty string, and logIn then fails for every test
// that uses it.
std::string csrfIn(const std::string& page) {
    std::smatch found;
    std::regex pattern("name=\"csrf\" value=\"([0-9a-f]+)\"");
    return std::regex_search(page, found, pattern) ? found[1].str() : std::string();
}

// One browser: its cookie and the CSRF token its pages carry.
class Browser {
public:
    explicit Browser(ServerProcess& server) : client_("127.0.0.1", server.port()) {}

    // Logs in through the login form; true when the list of films opens.
    bool logIn(const Account& account, const std::string& password = {}) {
        // The form has to be fetched first: it sets a login cookie and carries a token, and both
        // are sent back with the name and password.
        auto form = client_.Get("/vidora/login");
        if (!form) return false;
        std::string loginCookie = cookieFrom(form, "vidora_login");
        // An empty password argument stands for the account's own, so a wrong password has to be
        // passed as non-empty text.
        httplib::Params fields{{"name", account.name},
                               {"password", password.empty() ? account.password : password},
                               {"csrf", csrfIn(form->body)}};
        auto done = client_.Post("/vidora/login", {{"Cookie", "vidora_login=" + loginCookie}}, fields);
        // The client does not follow redirects by default, so the 303 itself is visible and marks
        // success. After a failed login, session and csrf keep their former values.
        if (!done || done->status != 303) return false;
        // session must be set before get(), because headers() builds the cookie from it. The token
        // is then taken from the list page, replacing nothing but the field here; the login form's
        // token is not used again.
        session = cookieFrom(done, "vidora_session");
        auto list = get("/vidora/mine");
        csrf = csrfIn(list->body);
        return list->status == 200 && !csrf.empty();
    }
    httplib::Result get(const std::string& path) { return client_.Get(path, headers()); }
    // With withCsrf false the header is left out altogether, which differs from sending an empty
    // one. The content type is JSON for every body, also for the logout's "csrf=..." text.
    httplib::Result post(const std::string& path, const std::string& body, bool withCsrf = true) {
        auto sent = headers();
        if (withCsrf) sent.emplace("X-CSRF-Token", csrf);
        return client_.Post(path, sent, body, "application/json");
    }
    // The status is ignored so that refusals can be read from the body as well. A body that is not
    // JSON gives a discarded value instead of an exception, and no response gives null; calling
    // value() on either throws.
    json edit(long long project, const json& change) {
        auto reply = post("/vidora/api/films/" + std::to_string(project) + "/edit", change.dump());
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    // Anything but a 200 gives null, so a later comparison of a title fails as a normal
    // expectation.
    json film(long long project) {
        auto reply = get("/vidora/api/films/" + std::to_string(project));
        return reply && reply->status == 200 ? json::parse(reply->body)["film"] : json();
    }

    // Public so that a test can plant a copied, cut or made-up cookie or token without logging in.
    std::string session;
    std::string csrf;

private:
    // The client keeps no cookies itself, so the session is added to each request here. With an
    // empty session no Cookie header is sent, and the request arrives as a visitor's.
    httplib::Headers headers() const {
        return session.empty() ? httplib::Headers{}
                               : httplib::Headers{{"Cookie", "vidora_session=" + session}};
    }
    httplib::Client client_;
};

// A run is a pair: image ID first, then how many timeline entries it fills. The film must have
// been loaded, since a const json does not create a missing "runs".
std::vector<long long> framesOf(const json& film) {
    std::vector<long long> ids;
    for (const json& run : film["runs"])
        ids.push_back(run[0]);
    return ids;
}
} // namespace

TEST_P(WebVersion, ASessionLivesFromLoginToLogoutOrExpiry) {
    ServerProcess server(databaseArgs());
    Account anna = makeAccount(server, "Anna");
    // The markup in the title is there for the escaping checks below: the escaped form must appear
    // and the raw tag must not, which also catches a page that escapes it in one place only.
    exportFilm(server, anna, "Hunden <b>Fido</b>", 3, 2);

    Browser browser(server);
    EXPECT_FALSE(browser.logIn(anna, "forkert")) << "a wrong password opens nothing";
    ASSERT_TRUE(browser.logIn(anna));
    auto list = browser.get("/vidora/mine");
    EXPECT_NE(list->body.find("Hunden &lt;b&gt;Fido&lt;/b&gt;"), std::string::npos) << "titles are escaped";
    EXPECT_EQ(list->body.find("<b>Fido"), std::string::npos);
    EXPECT_NE(list->get_header_value("Content-Security-Policy").find("script-src 'self'"), std::string::npos);
    // Checked after the account was made, the film exported and both a wrong and a right login, so
    // the password has passed through all of those by now.
    EXPECT_EQ(server.operatorLog().find(anna.password), std::string::npos) << "the password is never logged";

    // Logging out needs the CSRF token, then ends the session for good.
    Browser thief(server);
    // Only the cookie is copied; the thief's csrf stays empty, as for someone who holds the
    // session but has not read a page.
    thief.session = browser.session;
    auto refused = thief.post("/vidora/logout", "", false);
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(browser.get("/vidora/mine")->status, 200) << "a refused logout leaves the session";
    auto out = browser.post("/vidora/logout", "csrf=" + browser.csrf);
    EXPECT_EQ(out->status, 303);
    // The thief's copy of the cookie is unchanged, so the redirect shows that the session ended on
    // the server and was not merely cleared in one browser.
    EXPECT_EQ(thief.get("/vidora/mine")->status, 303) << "the copied cookie is worthless after the logout";
    EXPECT_EQ(thief.get("/vidora/mine")->get_header_value("Location"), "/vidora/login");

    Browser later(server);
    ASSERT_TRUE(later.logIn(anna));
    // 28,860 seconds, one minute past eight hours, on the server's clock, so the test need not
    // wait. It shows that the session is over by then, not the exact moment it ends.
    server.advanceClock(8 * 3600 + 60);
    EXPECT_EQ(later.get("/vidora/mine")->status, 303) << "a session expires";
}

TEST_P(WebVersion, MadeUpTokensAndRequestsWithoutCsrfAreRefused) {
    ServerProcess server(databaseArgs());
    Account anna = makeAccount(server, "Anna");
    Film film = exportFilm(server, anna, "Min film", 3, 1);
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(anna));

    struct Case {
        const char* what;
        std::string session;
        std::string csrf;
        int status;
    };
    const std::string edit = "/vidora/api/films/" + std::to_string(film.project) + "/edit";
    // Each row spoils one thing only. The first two pair a bad session with the genuine token and
    // expect 401; the last two pair the genuine session with a missing or different token and
    // expect 403.
    const std::vector<Case> cases = {
        {"made-up session", std::string(64, 'a'), browser.csrf, 401},
        {"session of the wrong form", browser.session.substr(0, 40), browser.csrf, 401},
        {"no CSRF token", browser.session, "", 403},
        {"another CSRF token", browser.session, std::string(32, '0'), 403},
    };
    for (const Case& c : cases) {
        // A new Browser for each row, so nothing carries over and the genuine one stays logged in
        // for the check after the loop. An empty csrf means that the header is not sent.
        Browser other(server);
        other.session = c.session;
        other.csrf = c.csrf;
        auto reply = other.post(edit, json{{"op", "title"}, {"title", "Overtaget"}}.dump(), !c.csrf.empty());
        EXPECT_EQ(reply->status, c.status) << c.what;
    }
    EXPECT_EQ(browser.film(film.project)["title"], "Min film") << "no refused request changed anything";

    // The login form without its own token logs nobody in.
    httplib::Client bare("127.0.0.1", server.port());
    // The name and password are right, so the refusal can only come from the missing login cookie
    // and token.
    auto forged =
        bare.Post("/vidora/login", httplib::Params{{"name", anna.name}, {"password", anna.password}});
    EXPECT_NE(forged->status, 303);
    EXPECT_EQ(cookieFrom(forged, "vidora_session"), "");
}

TEST_P(WebVersion, AnotherAccountsFilmIsRefusedOnEveryRoute) {
    ServerProcess server(databaseArgs());
    Account anna = makeAccount(server, "Anna");
    Account bo = makeAccount(server, "Bo");
    Film annas = exportFilm(server, anna, "Annas film", 3, 1);
    Browser annaBrowser(server);
    ASSERT_TRUE(annaBrowser.logIn(anna));
    // Anna starts a real render so that its job ID exists: Bo's 404 on it below is then a refusal
    // and not just an unknown job.
    json started = json::parse(
        annaBrowser.post("/vidora/api/films/" + std::to_string(annas.project) + "/render", "")->body);
    ASSERT_TRUE(started.value("success", false)) << started.dump();

    Browser boBrowser(server);
    ASSERT_TRUE(boBrowser.logIn(bo));
    const std::string film = std::to_string(annas.project);
    // 404 and not 403, so the reply does not tell Bo that the film exists. Each path must be a
    // std::string, as the list's type is deduced from its elements.
    for (const std::string& path :
         {"/vidora/mine/" + film, "/vidora/api/films/" + film,
          "/vidora/image/" + std::to_string(annas.images[0]),
          "/vidora/thumb/" + std::to_string(annas.images[0]), "/vidora/sound/" + std::to_string(annas.sound),
          "/vidora/api/render/" + started["job"].get<std::string>()})
        EXPECT_EQ(boBrowser.get(path)->status, 404) << path;
    // Bo sends his own valid session and token, so what stops him is the ownership of the film and
    // not the CSRF check.
    for (const char* action : {"edit", "delete", "render"}) {
        auto reply = boBrowser.post("/vidora/api/films/" + film + "/" + std::string(action),
                                    json{{"op", "title"}, {"title", "Bos"}}.dump());
        EXPECT_EQ(reply->status, 404) << action;
    }
    EXPECT_EQ(boBrowser.get("/vidora/mine")->body.find("Annas film"), std::string::npos);
    // Read by the owner after the refused edit and delete: both the title and the full row of
    // frames must be as exported.
    json kept = annaBrowser.film(annas.project);
    EXPECT_EQ(kept["title"], "Annas film");
    EXPECT_EQ(framesOf(kept), annas.images);
}

TEST_P(WebVersion, EditsAreSavedAndReadBack) {
    ServerProcess server(databaseArgs());
    Account anna = makeAccount(server, "Anna");
    Film film = exportFilm(server, anna, "Min film", 4, 2); // 6 frames per second
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(anna));
    auto& f = film.images;
    json state = browser.film(film.project);
    EXPECT_EQ(state["fps"], 6) << "the rate comes from the repeats of the app's timeline";
    EXPECT_EQ(state["voice"], film.sound);
    EXPECT_EQ(state["track"], 151);

    // One edit and the film expected after it: the runs' image IDs and, in the same order, their
    // lengths in timeline entries.
    struct Step {
        json change;
        std::vector<long long> frames;
        std::vector<int> entries;
    };
    // The steps build on each other, so their order matters. Holding f[0] for 3 frames at 6 per
    // second makes 3 * 2 = 6 entries; going to 12 per second halves every run, 2, 6, 2 to 1, 3, 1,
    // so the hold is kept. "before" 0 moves a frame to the end.
    const std::vector<Step> steps = {
        {{{"op", "delete"}, {"image", f[1]}}, {f[0], f[2], f[3]}, {2, 2, 2}},
        {{{"op", "move"}, {"image", f[3]}, {"before", f[0]}}, {f[3], f[0], f[2]}, {2, 2, 2}},
        {{{"op", "hold"}, {"image", f[0]}, {"frames", 3}}, {f[3], f[0], f[2]}, {2, 6, 2}},
        {{{"op", "fps"}, {"fps", 12}}, {f[3], f[0], f[2]}, {1, 3, 1}},
        {{{"op", "move"}, {"image", f[3]}, {"before", 0}}, {f[0], f[2], f[3]}, {3, 1, 1}},
        {{{"op", "delete"}, {"image", f[1]}}, {f[0], f[2], f[3]}, {3, 1, 1}}, // gone already: nothing changes
    };
    for (const Step& step : steps) {
        json reply = browser.edit(film.project, step.change);
        ASSERT_TRUE(reply.value("success", false)) << step.change.dump() << " " << reply.dump();
        json read = browser.film(film.project);
        EXPECT_EQ(framesOf(read), step.frames) << step.change.dump();
        std::vector<int> entries;
        for (const json& run : read["runs"])
            entries.push_back(run[1]);
        EXPECT_EQ(entries, step.entries) << step.change.dump();
    }
    // Track 0 takes the music away; the empty snd1 below depends on it.
    ASSERT_TRUE(browser.edit(film.project, {{"op", "title"}, {"title", "Ny titel"}}).value("success", false));
    ASSERT_TRUE(browser.edit(film.project, {{"op", "track"}, {"track", 0}}).value("success", false));

    struct Refusal {
        json change;
        const char* msg;
    };
    // At this point the film runs at 12 per second, so holding one picture for 2000 frames would
    // last nearly 167 seconds. A rate of 5 does not divide 12, so no whole number of repeats gives
    // it.
    for (const Refusal& r :
         std::vector<Refusal>{{{{"op", "title"}, {"title", "  "}}, "error_title"},
                              {{{"op", "fps"}, {"fps", 5}}, "error_bad_request"},
                              {{{"op", "track"}, {"track", 7}}, "error_bad_request"},
                              {{{"op", "hold"}, {"image", f[0]}, {"frames", 2000}}, "error_too_long"},
                              {{{"op", "spin"}}, "error_bad_request"}}) {
        json reply = browser.edit(film.project, r.change);
        // The default is true here, the reverse of the checks for success, so a reply without the
        // field fails in both cases.
        EXPECT_FALSE(reply.value("success", true)) << r.change.dump();
        EXPECT_EQ(reply.value("msg", ""), r.msg) << r.change.dump();
    }

    // What the app's own action reads back is the edited film.
    json loaded = as(server, anna, {{"action", "projectload"}, {"ID", std::to_string(film.project)}});
    EXPECT_EQ(loaded["project"]["title"], "Ny titel");
    // Parsed again because the project holds its timeline as text. Its 5 entries are the last
    // step's 3 + 1 + 1, which also shows that the refused edits left no trace.
    json timeline = json::parse(loaded["project"]["timeline"].get<std::string>());
    EXPECT_EQ(timeline["img"].size(), 5u);
    EXPECT_TRUE(timeline["snd1"].empty());
    EXPECT_EQ(timeline["snd0"][0]["ID"], film.sound);

    auto page = browser.get("/vidora/mine");
    EXPECT_NE(page->body.find("Ny titel"), std::string::npos);
    // f[0] is the first frame since the fifth step moved f[3] to the end.
    EXPECT_NE(page->body.find("/vidora/thumb/" + std::to_string(f[0])), std::string::npos)
        << "the first frame's small picture";

    auto removed = browser.post("/vidora/api/films/" + std::to_string(film.project) + "/delete", "");
    EXPECT_EQ(removed->status, 200);
    EXPECT_EQ(browser.get("/vidora/mine/" + std::to_string(film.project))->status, 404);
    EXPECT_EQ(browser.get("/vidora/image/" + std::to_string(f[0]))->status, 404);
}

// The list's page is made once and kept: every change to the account's films shows at once, made
// by the web version, by the app or by another server process on the same database, and a
// logout ends it at once.
TEST_P(WebVersion, TheListShowsEveryChangeAtOnceWhoeverMadeIt) {
    ServerProcess server(databaseArgs());
    Account anna = makeAccount(server, "Anna");
    Account bo = makeAccount(server, "Bo");
    Film film = exportFilm(server, anna, "Min film", 3, 1);
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(anna));
    auto list = [&] { return browser.get("/vidora/mine")->body; };
    auto shows = [&](const std::string& part) { return list().find(part) != std::string::npos; };
    ASSERT_TRUE(shows("Min film"));
    ASSERT_TRUE(shows("/vidora/thumb/" + std::to_string(film.images[0])));
    // The '>' anchors the number to the start of its text, so a count of 13 would not match.
    ASSERT_TRUE(shows(">3 ")) << "three frames";

    // Shares the first server's database, media folder and clock, but none of its memory: a list
    // kept by the first process must notice changes that never passed through it.
    ServerProcess other(
        databaseArgs({"--data", server.dataDir(), "--clock-offset-file", server.clockFile()}));
    const std::string project = std::to_string(film.project);
    // After the change the page must contain `shown` and must not contain `gone`; an empty `gone`
    // skips the second check.
    struct Change {
        const char* what;
        std::function<void()> change;
        std::string shown;
        std::string gone;
    };
    // The order counts, as later rows expect texts left by earlier ones: "Ny titel" has to vanish
    // in the fourth. The lambdas run only in the loop below, and a failed ASSERT inside one leaves
    // just that lambda, not the test.
    const std::vector<Change> changes = {
        {"a title edited in the browser",
         [&] {
             ASSERT_TRUE(browser.edit(film.project, {{"op", "title"}, {"title", "Ny titel"}})
                             .value("success", false));
         },
         "Ny titel", "Min film"},
        {"the first frame deleted in the browser",
         [&] {
             ASSERT_TRUE(browser.edit(film.project, {{"op", "delete"}, {"image", film.images[0]}})
                             .value("success", false));
         },
         "/vidora/thumb/" + std::to_string(film.images[1]),
         "/vidora/thumb/" + std::to_string(film.images[0])},
        {"a new film exported from the app",
         [&] {
             as(server, anna, {{"action", "projectnew"}, {"title", "Fra appen"}, {"format", "ipad"}});
         },
         "Fra appen", ""},
        {"a title saved through the other process",
         [&] {
             // A separate login at the other process; the first browser never hears of this edit
             // except through the list.
             Browser there(other);
             ASSERT_TRUE(there.logIn(anna));
             ASSERT_TRUE(there.edit(film.project, {{"op", "title"}, {"title", "Anden proces"}})
                             .value("success", false));
         },
         "Anden proces", "Ny titel"},
        {"the film deleted in the browser",
         [&] { ASSERT_EQ(browser.post("/vidora/api/films/" + project + "/delete", "")->status, 200); },
         "Fra appen", "/vidora/mine/" + project + "\""},
    };
    for (const Change& c : changes) {
        c.change();
        // Fetched once per change, so both checks see the same page. The previous round's fetch,
        // or the checks before the loop, gave the server a page to keep, which this change must
        // make outdated.
        const std::string page = list();
        EXPECT_NE(page.find(c.shown), std::string::npos) << c.what;
        if (!c.gone.empty()) {
            EXPECT_EQ(page.find(c.gone), std::string::npos) << c.what;
        }
    }

    Browser boBrowser(server);
    ASSERT_TRUE(boBrowser.logIn(bo));
    EXPECT_EQ(boBrowser.get("/vidora/mine")->body.find("Fra appen"), std::string::npos)
        << "each account its own list";
    ASSERT_EQ(browser.post("/vidora/logout", "csrf=" + browser.csrf)->status, 303);
    EXPECT_EQ(browser.get("/vidora/mine")->status, 303) << "the kept list needs a live session";
}

TEST_P(WebVersion, TwoTabsKeepEachOthersChanges) {
    ServerProcess server(databaseArgs());
    Account anna = makeAccount(server, "Anna");
    Film film = exportFilm(server, anna, "Min film", 5, 1);
    // Two logins give two sessions for one account, each with its own token.
    Browser tab1(server), tab2(server);
    ASSERT_TRUE(tab1.logIn(anna));
    ASSERT_TRUE(tab2.logIn(anna));
    auto& f = film.images;
    // Both tabs opened the film before either changed it.
    ASSERT_TRUE(tab1.edit(film.project, {{"op", "delete"}, {"image", f[1]}}).value("success", false));
    // f[1] is already deleted, so the place to move to no longer exists. The edit still succeeds:
    // f[0], f[2], f[3], f[4] remain, with f[4] last.
    ASSERT_TRUE(
        tab2.edit(film.project, {{"op", "move"}, {"image", f[4]}, {"before", f[1]}}).value("success", false));
    ASSERT_TRUE(tab1.edit(film.project, {{"op", "title"}, {"title", "Fra fane 1"}}).value("success", false));
    // Each edit carries one operation and names images by ID, not a whole film, so this one does
    // not bring back tab 2's old title or the deleted frame.
    ASSERT_TRUE(tab2.edit(film.project, {{"op", "track"}, {"track", 196}}).value("success", false));
    ASSERT_TRUE(tab2.edit(film.project, {{"op", "title"}, {"title", "Fra fane 2"}}).value("success", false));
    json read = tab1.film(film.project);
    EXPECT_EQ(framesOf(read), (std::vector<long long>{f[0], f[2], f[3], f[4]}))
        << "the deleted frame stays deleted, the moved one went to the end as its place was gone";
    EXPECT_EQ(read["track"], 196);
    EXPECT_EQ(read["title"], "Fra fane 2") << "the last save wins per field";
}

// The editing strip's small pictures: the owner's only, 160 wide, made once and kept beside the
// frames; a frame that does not decode gives no picture and the server goes on.
TEST_P(WebVersion, ThumbnailsAreSmallTheOwnersOnlyAndMadeOnce) {
    namespace fs = std::filesystem;
    ServerProcess server(databaseArgs());
    Account anna = makeAccount(server, "Anna");
    Account bo = makeAccount(server, "Bo");
    Film film = exportFilm(server, anna, "Annas film", 2, 1);
    const std::string first = "/vidora/thumb/" + std::to_string(film.images[0]);
    const fs::path media = fs::path(server.dataDir()) / "media";

    Browser boBrowser(server);
    ASSERT_TRUE(boBrowser.logIn(bo));
    // Must come before Anna's first view: only while no thumbnail exists can the check below show
    // that a refused request makes none.
    EXPECT_EQ(boBrowser.get(first)->status, 404);
    EXPECT_FALSE(fs::exists(media / "thumbs")) << "nothing is made for another account";
    EXPECT_EQ(Browser(server).get(first)->status, 401) << "nor without a session";

    Browser browser(server);
    ASSERT_TRUE(browser.logIn(anna));
    auto served = browser.get(first);
    ASSERT_EQ(served->status, 200);
    EXPECT_EQ(served->get_header_value("Content-Type"), "image/jpeg");
    const std::string shown = server.workDir() + "/thumb.jpg";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is probed.
    std::ofstream(shown, std::ios::binary) << served->body;
    json stream = TestMedia::probe(shown)["streams"][0];
    EXPECT_EQ(stream["codec_name"], "mjpeg");
    // 160 * 9 / 16 = 90.
    EXPECT_EQ(stream["width"], 160);
    EXPECT_EQ(stream["height"], 90) << "the frame's 16:9 kept";

    // Kept in the media folder under the frame's own name: the second view is the same file.
    std::vector<fs::path> kept;
    // The folder is searched because the test does not know the file's name. Iterating throws if
    // the folder is missing, which is why the 200 above is an ASSERT.
    for (const auto& entry : fs::recursive_directory_iterator(media / "thumbs"))
        if (entry.is_regular_file()) kept.push_back(entry.path());
    ASSERT_EQ(kept.size(), 1u) << "one picture, no half-made files left";
    // Thumbnails mirror the frames' relative paths: thumbs/a/b.jpg belongs to images/a/b.jpg.
    const fs::path frame = media / "images" / fs::relative(kept[0], media / "thumbs");
    EXPECT_TRUE(fs::exists(frame));
    EXPECT_EQ(TestMedia::readFile(kept[0].string()), served->body);
    EXPECT_EQ(browser.get(first)->body, served->body);

    // The other frame, spoilt on disk before its picture was made.
    fs::path spoilt;
    // The film has two frames, so the file that is not the first frame's must be images[1]. This
    // works only while the media folder holds no other images.
    for (const auto& entry : fs::recursive_directory_iterator(media / "images"))
        if (entry.is_regular_file() && entry.path() != frame) spoilt = entry.path();
    ASSERT_FALSE(spoilt.empty());
    // The text begins like a media playlist, so the file has a recognisable start but no picture
    // to decode. It is spoilt before its thumbnail was ever asked for, or a kept one could be
    // served instead.
    std::ofstream(spoilt, std::ios::binary | std::ios::trunc) << "#EXTM3U\nnot a picture\n";
    EXPECT_EQ(browser.get("/vidora/thumb/" + std::to_string(film.images[1]))->status, 404);
    EXPECT_FALSE(fs::exists(media / "thumbs" / fs::relative(spoilt, media / "images")));
    // Asked again to show that the failed decode neither stopped the server nor harmed the other
    // thumbnail.
    EXPECT_EQ(browser.get(first)->status, 200);

    // Deleting the film takes its thumbnails with its frames.
    ASSERT_EQ(browser.post("/vidora/api/films/" + std::to_string(film.project) + "/delete", "")->status, 200);
    // Checked on disk as well as by request, because a 404 alone could hide a file left behind.
    EXPECT_FALSE(fs::exists(kept[0]));
    EXPECT_EQ(browser.get(first)->status, 404);
}
