// Undo of a film's edits in the web version and the browser studio: one history per film on the
// server, shared by every tab and kept across restarts, on each storage backend.
#include "BackendTest.h"
#include "ClassRig.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using ClassRig::Browser;
using nlohmann::json;

// Edits films on a real server over HTTP and checks that undo restores the state seen before. The
// helpers post with edit(), undo() or send(), and shown() reads the film back, so a test keeps
// these states and compares them with what each undo leaves. Undo names no edit: the server picks
// the newest step of the film, which makes the order of the calls part of every expectation. Each
// test has its own server and film, so its history starts empty. The fixture itself only carries
// the name under which the tests are repeated on each backend.
class FilmUndo : public BackendTest {};
VIDORA_ON_EACH_BACKEND(FilmUndo);

namespace {
// One take for all frames sent here, so that a frame sent again is recognised by take and number.
const std::string kTake = "0123456789abcdef0123456789abcdef";

struct Reply {
    // 0 when the server gave no reply, which no test accepts as a status.
    int status = 0;
    json body;
};

// A request of the film page or the studio page: the session's cookie and CSRF token.
Reply send(ServerProcess& server, const Browser& browser, const std::string& path, const std::string& body,
           const std::string& type = "application/json") {
    // A client of its own for each request, so calls from two threads share no connection.
    httplib::Client client("127.0.0.1", server.port());
    httplib::Headers headers{{"Cookie", "vidora_session=" + browser.session}, {"X-CSRF-Token", browser.csrf}};
    auto result = client.Post(path, headers, body, type);
    if (!result) return {};
    // A body that is not JSON becomes a discarded value instead of an exception, and the status is
    // still there to check.
    return {result->status, json::parse(result->body, nullptr, false)};
}

// Joins a prefix and a number, so numbered("Titel ", 3) gives "Titel 3".
std::string numbered(const char* prefix, long long n) {
    std::string text = prefix;
    text += std::to_string(n);
    return text;
}

std::string filmPath(long long film) {
    return numbered("/vidora/api/films/", film);
}

// Sends one change, whose "op" names its kind and whose other fields are that kind's arguments.
Reply edit(ServerProcess& server, const Browser& browser, long long film, const json& change) {
    return send(server, browser, filmPath(film) + "/edit", change.dump());
}

// The body is empty because the request does not say which edit is meant; the server takes the
// newest one.
Reply undo(ServerProcess& server, const Browser& browser, long long film) {
    return send(server, browser, filmPath(film) + "/undo", "");
}

// What the film page shows of the film, without the count of edits to undo.
json shown(Browser& browser, long long film) {
    auto reply = browser.get(filmPath(film));
    if (!reply || reply->status != 200) return json();
    json state = json::parse(reply->body)["film"];
    // The count rises with each recorded step. Left in, it alone would make two states differ, and
    // the check that a change altered the film would prove nothing.
    state.erase("undo");
    return state;
}

// Gives -1 when the request fails or the film has no such field, so neither can pass for an empty
// history, which is 0.
long long undoSteps(Browser& browser, long long film) {
    auto reply = browser.get(filmPath(film));
    return reply && reply->status == 200 ? json::parse(reply->body)["film"].value("undo", -1LL) : -1;
}
} // namespace

// Every kind of change, each undone on its own: the film is exactly what it was before.
TEST_P(FilmUndo, EachKindOfChangeIsTakenBackExactly) {
    ServerProcess server(databaseArgs());
    ClassRig::Login anna = ClassRig::makeAccount(server, "Anna");
    ClassRig::Film film = ClassRig::exportFilm(server, anna, "Min film", 4);
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(anna));
    const auto& f = film.images;
    const std::string jpeg = TestMedia::jpegs(1)[0];
    const std::string wav = TestMedia::wav(0.5);
    // Shared by reference with the frame's change below, which raises it to 1 when it runs. The
    // resend after the loop reads it again to repeat exactly that number.
    int frameNumber = 0;
    struct Change {
        const char* what;
        // Called only in the loop below, one change at a time, so each starts from the exported
        // film that the undo before it restored.
        std::function<Reply()> make;
    };
    const std::vector<Change> changes = {
        {"title",
         [&] {
             return edit(server, browser, film.project, {{"op", "title"}, {"title", "Ny titel"}});
         }},
        {"frame deleted",
         [&] {
             return edit(server, browser, film.project, {{"op", "delete"}, {"image", f[1]}});
         }},
        {"frame moved",
         [&] {
             // Moves the last frame to the front: images 0, 1, 2, 3 become 3, 0, 1, 2.
             return edit(server, browser, film.project, {{"op", "move"}, {"image", f[3]}, {"before", f[0]}});
         }},
        {"frame held (duplicated)",
         [&] {
             return edit(server, browser, film.project, {{"op", "hold"}, {"image", f[2]}, {"frames", 5}});
         }},
        {"rate",
         [&] {
             // The rate must differ from the exported film's, since setting the same rate again
             // changes nothing and leaves no step to undo.
             return edit(server, browser, film.project, {{"op", "fps"}, {"fps", 3}});
         }},
        {"music",
         [&] {
             return edit(server, browser, film.project, {{"op", "track"}, {"track", 196}});
         }},
        {"frame taken in the browser studio",
         [&] {
             return send(server, browser,
                         filmPath(film.project) + "/takes/" + kTake + numbered("/frames/", ++frameNumber),
                         jpeg, "image/jpeg");
         }},
        {"voice recorded in the browser studio",
         [&] { return send(server, browser, filmPath(film.project) + "/voice", wav, "audio/wav"); }},
    };
    for (const Change& change : changes) {
        const json before = shown(browser, film.project);
        // shown() gives null when the film cannot be read, and a null state would be no basis for
        // the comparisons that follow.
        ASSERT_FALSE(before.is_null());
        Reply made = change.make();
        ASSERT_EQ(made.status, 200) << change.what << " " << made.body.dump();
        // Shows that there is something to take back. Without it, a change that did nothing would
        // pass as perfectly undone.
        ASSERT_NE(shown(browser, film.project), before) << change.what << " changed the film";
        EXPECT_GE(made.body["film"].value("undo", 0), 1) << change.what;
        Reply undone = undo(server, browser, film.project);
        ASSERT_EQ(undone.status, 200) << change.what;
        // The outcome of an undo is in the body's success field, so the status alone is not
        // enough. A body without the field counts as failed.
        ASSERT_TRUE(undone.body.value("success", false)) << change.what << " " << undone.body.dump();
        EXPECT_EQ(shown(browser, film.project), before) << change.what << " undone";
    }
    // A frame undone and sent again (its reply lost) is not stored twice: the take's count stays.
    Reply again =
        send(server, browser, filmPath(film.project) + "/takes/" + kTake + numbered("/frames/", frameNumber),
             jpeg, "image/jpeg");
    EXPECT_EQ(again.status, 200);
    // The default is true, so a reply that lacks the field fails the check as well.
    EXPECT_FALSE(again.body.value("stored", true));
    // What the app loads is the film as it was exported.
    json loaded = server.action({{"action", "projectload"},
                                 {"name", anna.name},
                                 {"password", anna.password},
                                 {"ID", std::to_string(film.project)}});
    EXPECT_EQ(loaded["project"]["title"], "Min film");
}

// At least the last 20 edits can be undone one after the other, also after a restart of the
// server; an edit that changes nothing is no step, and an empty history says so.
TEST_P(FilmUndo, TheLastEditsAreUndoneInTurnAcrossARestart) {
    ServerProcess server(databaseArgs());
    ClassRig::Login anna = ClassRig::makeAccount(server, "Anna");
    ClassRig::Film film = ClassRig::exportFilm(server, anna, "Titel 0", 3);
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(anna));
    // states[i] is the film after i edits, with the exported film at index 0. After the loop it
    // holds 25 states for 24 edits.
    std::vector<json> states{shown(browser, film.project)};
    for (int i = 1; i <= 24; ++i) {
        ASSERT_EQ(
            edit(server, browser, film.project, {{"op", "title"}, {"title", numbered("Titel ", i)}}).status,
            200);
        states.push_back(shown(browser, film.project));
    }
    // Sends back the rate the film already has. The request succeeds, but the count below must
    // stay at 24 and not become 25.
    ASSERT_EQ(
        edit(server, browser, film.project, {{"op", "fps"}, {"fps", shown(browser, film.project)["fps"]}})
            .status,
        200);
    EXPECT_EQ(undoSteps(browser, film.project), 24) << "the same rate again is no step";

    server.restart();
    // A new login after the restart, so the history can only come from what the server kept, not
    // from anything the first browser held.
    Browser again(server);
    ASSERT_TRUE(again.logIn(anna));
    // Starts at 23 because the first undo takes back edit 24 and leaves the film as it was after
    // edit 23. The last of the 24 rounds reaches states[0].
    for (int i = 23; i >= 0; --i) {
        Reply undone = undo(server, again, film.project);
        ASSERT_TRUE(undone.body.value("success", false)) << i << " " << undone.body.dump();
        EXPECT_EQ(shown(again, film.project), states[static_cast<std::size_t>(i)]) << "back to edit " << i;
    }
    // The 25th undo finds no step left. It must say so and leave the film as it is.
    Reply none = undo(server, again, film.project);
    EXPECT_FALSE(none.body.value("success", true));
    EXPECT_EQ(none.body.value("msg", ""), "error_nothing_to_undo");
    EXPECT_EQ(shown(again, film.project), states[0]);

    // The history keeps the newest 30.
    for (int i = 1; i <= 35; ++i)
        ASSERT_EQ(edit(server, again, film.project, {{"op", "title"}, {"title", numbered("T", i)}}).status,
                  200);
    EXPECT_EQ(undoSteps(again, film.project), 30);
}

// Two tabs share one history: each undo takes the film's newest edit, whoever made it, and undos
// sent at once from both take every step exactly once.
TEST_P(FilmUndo, TwoTabsShareOneHistoryWithoutTakingAStepTwice) {
    ServerProcess server(databaseArgs());
    ClassRig::Login anna = ClassRig::makeAccount(server, "Anna");
    ClassRig::Film film = ClassRig::exportFilm(server, anna, "Min film", 4);
    Browser tab1(server), tab2(server);
    ASSERT_TRUE(tab1.logIn(anna));
    ASSERT_TRUE(tab2.logIn(anna));
    const json original = shown(tab1, film.project);
    ASSERT_EQ(edit(server, tab1, film.project, {{"op", "title"}, {"title", "Fra fane 1"}}).status, 200);
    ASSERT_EQ(edit(server, tab2, film.project, {{"op", "delete"}, {"image", film.images[2]}}).status, 200);
    // Tab 1 made the older edit, yet its undo takes tab 2's delete, because that is the film's
    // newest step.
    Reply first = undo(server, tab1, film.project);
    ASSERT_TRUE(first.body.value("success", false));
    EXPECT_EQ(first.body["film"]["title"], "Fra fane 1") << "the title stays";
    EXPECT_EQ(first.body["film"]["runs"].size(), 4u) << "the other tab's delete is taken back";
    ASSERT_TRUE(undo(server, tab2, film.project).body.value("success", false));
    EXPECT_EQ(shown(tab2, film.project), original);

    std::vector<json> states{original};
    for (int i = 1; i <= 20; ++i) {
        // Each of the 20 edits must really change the film, or it would leave no step. Odd rounds
        // set a new title from tab 1, and even rounds set the rate from tab 2, in turn 6 for i =
        // 2, 3 for i = 4, 6 for i = 6 and so on.
        json change = i % 2 ? json{{"op", "title"}, {"title", numbered("Titel ", i)}}
                            : json{{"op", "fps"}, {"fps", i % 4 ? 6 : 3}};
        ASSERT_EQ(edit(server, i % 2 ? tab1 : tab2, film.project, change).status, 200);
        states.push_back(shown(tab1, film.project));
    }
    // Atomic because both threads count in them. The third one catches a reply that is neither a
    // success nor an empty history, such as an undo that collided with the other tab's.
    std::atomic<int> undone{0}, nothing{0}, other{0};
    auto press = [&](Browser& tab) {
        // Two tabs with 15 presses each make 30 undos for 20 steps, so 20 must succeed and 10 must
        // find nothing, however the threads interleave. A step taken twice or lost would shift
        // these numbers.
        for (int i = 0; i < 15; ++i) {
            Reply reply = undo(server, tab, film.project);
            if (reply.body.value("success", false))
                ++undone;
            else if (reply.body.value("msg", "") == "error_nothing_to_undo")
                ++nothing;
            else
                ++other;
        }
    };
    // std::ref is needed because std::thread copies its arguments, while press takes the browser
    // by reference.
    std::thread one(press, std::ref(tab1)), two(press, std::ref(tab2));
    // Both threads must be done before the counts and the final state are read.
    one.join();
    two.join();
    EXPECT_EQ(undone.load(), 20) << "every step once";
    EXPECT_EQ(nothing.load(), 10);
    EXPECT_EQ(other.load(), 0);
    EXPECT_EQ(shown(tab1, film.project), original);
}

// The app's export saves the whole film anew: the web version's steps before it would throw the
// exported film away, so they go, and an undo has nothing to take.
TEST_P(FilmUndo, TheAppsSaveIsNotUndoneByEditsMadeBeforeIt) {
    ServerProcess server(databaseArgs());
    ClassRig::Login anna = ClassRig::makeAccount(server, "Anna");
    ClassRig::Film film = ClassRig::exportFilm(server, anna, "Min film", 3);
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(anna));
    ASSERT_EQ(edit(server, browser, film.project, {{"op", "title"}, {"title", "Fra nettet"}}).status, 200);
    // Makes sure that a step exists before the app saves; otherwise the 0 after the save would
    // prove nothing.
    ASSERT_EQ(undoSteps(browser, film.project), 1);
    // The save below needs the film's own userID and timeline, so they are loaded first and sent
    // back unchanged. Only the title is new.
    json loaded = server.action({{"action", "projectload"},
                                 {"name", anna.name},
                                 {"password", anna.password},
                                 {"ID", std::to_string(film.project)}});
    json saved = server.action({{"action", "projectsave"},
                                {"name", anna.name},
                                {"password", anna.password},
                                {"ID", std::to_string(film.project)},
                                {"userID", std::to_string(loaded["project"].value("userID", 0LL))},
                                {"title", "Fra appen"},
                                {"mixer", "[]"},
                                {"timeline", loaded["project"]["timeline"].get<std::string>()},
                                {"format", "ipad"},
                                {"public", "0"},
                                {"groups", ""}});
    ASSERT_TRUE(saved.value("success", false)) << saved.dump();
    EXPECT_EQ(undoSteps(browser, film.project), 0);
    EXPECT_EQ(undo(server, browser, film.project).body.value("msg", ""), "error_nothing_to_undo");
    // An undo of the older edit would have brought back "Min film" and lost the title that the app
    // saved.
    EXPECT_EQ(shown(browser, film.project)["title"], "Fra appen");
}
