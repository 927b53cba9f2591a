// The studio in the browser against the real server, on each storage backend: a new film is an
// online project like an exported one, and its frames arrive as frame N of a take, each stored
// once and in order whatever is sent again, out of turn or by someone else.
#include "BackendTest.h"
#include "ClassRig.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

using nlohmann::json;

// Runs a real server process on the backend's databaseArgs() and talks to it over HTTP, as a
// browser would. Each test makes its accounts through ClassRig, gets a film from newFilm() or
// exportFilm(), posts to it and reads the result back with filmState() and imagesOf(). The id from
// newFilm() goes into the later addresses, so a test stops with ASSERT when it is 0. Where a reply
// cannot prove enough, openStorage() looks at the stored records themselves. The fixture adds
// nothing to BackendTest; it only gives these tests a name to be repeated under.
class BrowserStudio : public BackendTest {};
VIDORA_ON_EACH_BACKEND(BrowserStudio);

namespace {
// Two takes of one film, each counting its own frames from 1. They stand for two browsers, so
// frame 1 of the second must be stored although frame 1 of the first already is.
const std::string kTakeA = "0123456789abcdef0123456789abcdef";
const std::string kTakeB = "fedcba9876543210fedcba9876543210";

struct Sent {
    // Stays 0 when no reply came, which equals none of the expected statuses, so a lost connection
    // fails the check instead of passing it.
    int status = 0;
    json reply;
};

// A frame as the studio page sends it: the session's cookie and CSRF token, the JPEG as body.
Sent sendFrame(ServerProcess& server, const ClassRig::Browser& browser, long long film,
               const std::string& take, int number, const std::string& jpeg, bool withCsrf = true) {
    httplib::Client client("127.0.0.1", server.port());
    httplib::Headers headers{{"Cookie", "vidora_session=" + browser.session}};
    if (withCsrf) headers.emplace("X-CSRF-Token", browser.csrf);
    auto result = client.Post("/vidora/api/films/" + std::to_string(film) + "/takes/" + take + "/frames/" +
                                  std::to_string(number),
                              headers, jpeg, "image/jpeg");
    if (!result) return {};
    // With exceptions turned off, a body that is not JSON gives a discarded value. The caller can
    // then still compare the status and print the reply in its message.
    return {result->status, json::parse(result->body, nullptr, false)};
}

// The new film's id, from the address the studio opens at.
long long newFilm(ClassRig::Browser& browser, const std::string& title) {
    auto made = browser.post("/vidora/ny", {{"title", title}});
    // The status alone does not prove that a film was made: a post without a session is also
    // answered with 303. The address it leads to decides.
    if (!made || made->status != 303) return 0;
    std::string to = made->get_header_value("Location");
    const std::string prefix = "/vidora/studio/";
    // The prefix must stand at the very start, so "/vidora/studio/17" gives 17 and another address
    // gives 0. Callers assert that the id is above 0 before they use it.
    return to.rfind(prefix, 0) == 0 ? std::stoll(to.substr(prefix.size())) : 0;
}

// Reads the film through the same session as the page does. A failed request gives a null value
// rather than an exception from parsing an error page.
json filmState(ClassRig::Browser& browser, long long film) {
    auto reply = browser.get("/vidora/api/films/" + std::to_string(film));
    return reply && reply->status == 200 ? json::parse(reply->body)["film"] : json();
}

// Takes the first element of each run, its image id, in playing order. A frame held for many
// counts is one run and so appears once here.
std::vector<long long> imagesOf(const json& film) {
    std::vector<long long> ids;
    for (const json& run : film["runs"])
        ids.push_back(run[0]);
    return ids;
}
} // namespace

TEST_P(BrowserStudio, ANewFilmTakesEachFrameOnceAndInTheOrderOfItsTake) {
    ServerProcess server(databaseArgs());
    ClassRig::Login anna = ClassRig::makeAccount(server, "Anna");
    ClassRig::Browser browser(server);
    ASSERT_TRUE(browser.logIn(anna));
    EXPECT_NE(browser.get("/vidora/mine")->body.find("href=\"/vidora/ny\""), std::string::npos)
        << "the empty list offers a new film";

    // The spaces around the title are there to be trimmed: the state below must show the bare
    // "Katten på taget".
    long long film = newFilm(browser, "  Katten på taget ");
    ASSERT_GT(film, 0);
    json state = filmState(browser, film);
    EXPECT_EQ(state["title"], "Katten på taget");
    EXPECT_EQ(state["fps"], 12);
    EXPECT_TRUE(state["runs"].empty());
    EXPECT_EQ(browser.get("/vidora/studio/" + std::to_string(film))->status, 200);

    const auto jpegs = TestMedia::jpegs(3);
    // What a browser sends through lost replies and a second tab: each row with what it gets.
    struct Step {
        const char* what;
        std::string take;
        int number;
        int status;
        bool stored;
    };
    // The rows build on each other and must stay in this order. Frame 3 is refused while the take
    // holds only frame 1, and the same frame 3 is accepted once frame 2 is in.
    const std::vector<Step> steps = {
        {"the first frame", kTakeA, 1, 200, true},
        {"the first frame again (its reply was lost)", kTakeA, 1, 200, false},
        {"a frame ahead of its turn", kTakeA, 3, 409, false},
        {"a frame far ahead (a take outlives deleted frames)", kTakeA, 5000, 409, false},
        {"the second frame", kTakeA, 2, 200, true},
        {"the first frame once more", kTakeA, 1, 200, false},
        {"another browser's first frame", kTakeB, 1, 200, true},
        {"the third frame", kTakeA, 3, 200, true},
        {"the third frame again", kTakeA, 3, 200, false},
    };
    // Ids of the frames stored so far, in order. The list is both the expected content of the film
    // and the source of the next picture's index.
    std::vector<long long> stored;
    for (const Step& step : steps) {
        // The index follows the number of stored frames, so a repeated frame carries another
        // picture than the first time: frame 1 goes out with jpegs[0], then with jpegs[1]. The
        // server must therefore know a repeat by take and number, not by its bytes.
        Sent sent =
            sendFrame(server, browser, film, step.take, step.number, jpegs[stored.size() % jpegs.size()]);
        ASSERT_EQ(sent.status, step.status) << step.what << ": " << sent.reply.dump();
        if (step.status == 409) {
            EXPECT_EQ(sent.reply["msg"], "error_frame_waits") << step.what;
            // Both refused rows come when take A holds just frame 1, so the server asks for 2
            // whether 3 or 5000 was sent. A row refused at another point would need its own
            // expected number.
            EXPECT_EQ(sent.reply["next"], 2) << step.what;
            continue;
        }
        EXPECT_EQ(sent.reply["stored"], step.stored) << step.what;
        // The new id is added before the comparison below, which expects the reply to show the
        // film with this frame already in it. For a repeat the list stays as it was.
        if (step.stored) stored.push_back(sent.reply["image"]);
        EXPECT_EQ(imagesOf(sent.reply["film"]), stored) << step.what;
    }
    state = filmState(browser, film);
    EXPECT_EQ(imagesOf(state), stored) << "every frame once, in the order it came";
    // Three frames of take A and one of take B, each shown for one count at 12 frames a second.
    EXPECT_EQ(state["entries"], 4);
    // Relies on ids being given out one after the other with nothing else adding images meanwhile.
    // A record made for a repeat and then dropped would leave a gap, such as 7 followed by 9, that
    // the film's own list could not show.
    for (std::size_t i = 1; i < stored.size(); ++i)
        EXPECT_EQ(stored[i], stored[i - 1] + 1) << "no record was made for a frame sent again";

    // The film is one of the account's online projects, as an exported one is.
    auto list = browser.get("/vidora/mine")->body;
    EXPECT_NE(list.find("href=\"/vidora/studio/" + std::to_string(film) + "\""), std::string::npos);
    EXPECT_NE(list.find("4 billeder"), std::string::npos) << list;
    EXPECT_EQ(browser.get("/vidora/mine/" + std::to_string(film))->status, 200);
    // Loads the film by the app's own request, with name and password instead of a session, to
    // show that a film made in the browser opens there too.
    json loaded = server.action({{"action", "projectload"},
                                 {"name", anna.name},
                                 {"password", anna.password},
                                 {"ID", std::to_string(film)}});
    EXPECT_EQ(loaded["project"]["format"], "ipad");
    // Goes past the web replies to the records: each image must name this film and a scene that
    // belongs to the same film.
    auto storage = openStorage(server);
    for (long long id : stored) {
        auto image = storage->findImage(id);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->projectId, film);
        auto scene = storage->findScene(image->sceneId);
        ASSERT_TRUE(scene) << "every frame is in the film's scene";
        EXPECT_EQ(scene->projectId, film);
        EXPECT_EQ(scene->title, "Scene 1");
    }
}

TEST_P(BrowserStudio, WhatIsNoFrameOfTheSessionsOwnFilmIsRefusedAndStoresNothing) {
    ServerProcess server(databaseArgs());
    ClassRig::Login anna = ClassRig::makeAccount(server, "Anna");
    ClassRig::Login bo = ClassRig::makeAccount(server, "Bo");
    ClassRig::Browser annas(server), bos(server), nobody(server);
    ASSERT_TRUE(annas.logIn(anna));
    ASSERT_TRUE(bos.logIn(bo));
    long long film = newFilm(annas, "Annas film");
    ASSERT_GT(film, 0);
    const std::string frame = TestMedia::jpegs(1)[0];

    struct Case {
        const char* what;
        // A reference, so the browsers must be declared before the table and outlive it.
        const ClassRig::Browser& browser;
        std::string body;
        bool withCsrf;
        int status;
    };
    const std::vector<Case> cases = {
        {"no session", nobody, frame, true, 401},
        {"no CSRF token", annas, frame, false, 403},
        {"somebody else's film", bos, frame, true, 404},
        {"no JPEG", annas, "GIF89a not a frame", true, 400},
        {"a frame of another size", annas, TestMedia::jpegs(1, 640, 480)[0], true, 400},
        {"an empty body", annas, "", true, 400},
    };
    // Each row sends frame 1 of a take that is still empty, so the number is in turn and cannot be
    // the cause of a refusal. It also means that a frame stored by mistake would show in the
    // empty-runs check below.
    for (const Case& c : cases)
        EXPECT_EQ(sendFrame(server, c.browser, film, kTakeA, 1, c.body, c.withCsrf).status, c.status)
            << c.what;
    EXPECT_EQ(sendFrame(server, annas, film, kTakeA, 0, frame).status, 400) << "frames count from 1";
    // The same 404 as for Bo's attempt, so the status does not tell a film of somebody else from
    // one that does not exist.
    EXPECT_EQ(sendFrame(server, annas, film + 1000, kTakeA, 1, frame).status, 404)
        << "a film that is not there";
    EXPECT_TRUE(filmState(annas, film)["runs"].empty());

    // A new film needs its form's CSRF token and a title.
    EXPECT_EQ(annas.post("/vidora/ny", {{"title", "Uden kode"}}, false)->status, 400);
    // A title of spaces alone is empty after trimming and counts as none.
    EXPECT_EQ(annas.post("/vidora/ny", {{"title", "   "}})->status, 400);
    // Without a session the form is answered by a redirect, not by an error status as the frame
    // requests are.
    EXPECT_EQ(nobody.post("/vidora/ny", {{"title", "Ingen"}})->status, 303);
    EXPECT_EQ(bos.get("/vidora/studio/" + std::to_string(film))->status, 404)
        << "Bo cannot open Anna's studio";
    EXPECT_EQ(nobody.get("/vidora/studio/" + std::to_string(film))->get_header_value("Location"),
              "/vidora/login");
}

TEST_P(BrowserStudio, AnExportedFilmGoesOnInTheStudioUpTo90SecondsAndEditsKeepTheTakes) {
    ServerProcess server(databaseArgs());
    ClassRig::Login anna = ClassRig::makeAccount(server, "Anna");
    ClassRig::Film exported = ClassRig::exportFilm(server, anna, "Fra appen", 2);
    ClassRig::Browser browser(server);
    ASSERT_TRUE(browser.logIn(anna));
    const std::string frame = TestMedia::jpegs(1)[0];

    Sent first = sendFrame(server, browser, exported.project, kTakeA, 1, frame);
    ASSERT_EQ(first.status, 200) << first.reply.dump();
    long long added = first.reply["image"];
    EXPECT_EQ(imagesOf(first.reply["film"]),
              (std::vector<long long>{exported.images[0], exported.images[1], added}));
    EXPECT_EQ(first.reply["film"]["voice"], exported.sound) << "the app's voice stays";

    // An edit in the film page keeps what the takes hold: the deleted frame sent again stays deleted.
    auto edit = [&](const json& change) {
        // Posts one change as JSON and returns only the reply's body, since the callers look at
        // its success field.
        httplib::Client client("127.0.0.1", server.port());
        auto done =
            client.Post("/vidora/api/films/" + std::to_string(exported.project) + "/edit",
                        {{"Cookie", "vidora_session=" + browser.session}, {"X-CSRF-Token", browser.csrf}},
                        change.dump(), "application/json");
        return done ? json::parse(done->body, nullptr, false) : json();
    };
    EXPECT_TRUE(edit({{"op", "delete"}, {"image", added}})["success"]);
    Sent again = sendFrame(server, browser, exported.project, kTakeA, 1, frame);
    // The take remembers that its frame 1 was received even though the image is gone, so sending
    // it again does not bring it back.
    EXPECT_EQ(again.reply["stored"], false);
    EXPECT_EQ(imagesOf(filmState(browser, exported.project)), exported.images);

    // At 1 frame a second the two frames last 90 seconds: the next one is refused.
    EXPECT_TRUE(edit({{"op", "fps"}, {"fps", 1}})["success"]);
    // 89 counts for the first image and 1 for the second make 90, which at 1 frame a second is 90
    // seconds.
    EXPECT_TRUE(edit({{"op", "hold"}, {"image", exported.images[0]}, {"frames", 89}})["success"]);
    // Number 2 is the next in its take, because the deletion did not lower the count. The 409 can
    // thus only come from the length, which the message confirms.
    Sent tooLong = sendFrame(server, browser, exported.project, kTakeA, 2, frame);
    EXPECT_EQ(tooLong.status, 409);
    EXPECT_EQ(tooLong.reply["msg"], "error_too_long");
    // Entries count twelfths of a second: 90 counts of 12 entries each make 1080. The refused
    // frame has added none.
    EXPECT_EQ(filmState(browser, exported.project)["entries"], 1080);
}

TEST_P(BrowserStudio, APupilOfTheClassSheetMakesAFilmThatTheClassPageShows) {
    ServerProcess server(databaseArgs());
    ClassRig::Browser teacher(server);
    const std::string classPath = ClassRig::teacherWithClass(server, teacher, "Anne", "3.B");
    // The pupils' logins are read from the page that answers the teacher's post; the second part
    // of each pair is what logIn() takes.
    auto sheet = ClassRig::sheetLogins(teacher.post(classPath + "/elever", {{"names", "Ida"}})->body);
    ASSERT_EQ(sheet.size(), 1u);

    ClassRig::Browser pupil(server);
    ASSERT_TRUE(pupil.logIn(sheet[0].second));
    long long film = newFilm(pupil, "Idas dinosaur");
    ASSERT_GT(film, 0);
    // The frames must go in this order, as frame 2 before frame 1 would be refused.
    for (int n = 1; n <= 2; ++n)
        ASSERT_EQ(sendFrame(server, pupil, film, kTakeA, n, TestMedia::jpegs(2)[n - 1]).status, 200);

    auto page = teacher.get(classPath);
    ASSERT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Idas dinosaur"), std::string::npos) << "the class page lists the pupil's film";
    // The teacher reads the film under the class's address, not under the address its owner uses.
    auto played = teacher.get(classPath + "/api/films/" + std::to_string(film));
    ASSERT_EQ(played->status, 200);
    EXPECT_EQ(json::parse(played->body)["film"]["runs"].size(), 2u);
}

TEST_P(BrowserStudio, AVoiceIsStoredAsTheAppStoresOneAndOnlyInThatForm) {
    ServerProcess server(databaseArgs());
    ClassRig::Login anna = ClassRig::makeAccount(server, "Anna");
    ClassRig::Login bo = ClassRig::makeAccount(server, "Bo");
    ClassRig::Browser annas(server), bos(server);
    ASSERT_TRUE(annas.logIn(anna));
    ASSERT_TRUE(bos.logIn(bo));
    long long film = newFilm(annas, "Med stemme");
    ASSERT_GT(film, 0);
    // Like sendFrame(), but a voice belongs to the whole film, so its address has neither take nor
    // number.
    auto send = [&](const ClassRig::Browser& browser, const std::string& wav, bool withCsrf = true) {
        httplib::Client client("127.0.0.1", server.port());
        httplib::Headers headers{{"Cookie", "vidora_session=" + browser.session}};
        if (withCsrf) headers.emplace("X-CSRF-Token", browser.csrf);
        auto result =
            client.Post("/vidora/api/films/" + std::to_string(film) + "/voice", headers, wav, "audio/wav");
        return result ? Sent{result->status, json::parse(result->body, nullptr, false)} : Sent{};
    };
    struct Case {
        const char* what;
        const ClassRig::Browser& browser;
        std::string body;
        bool withCsrf;
        int status;
    };
    const std::vector<Case> refused = {
        {"no CSRF token", annas, TestMedia::wav(1.0), false, 403},
        {"somebody else's film", bos, TestMedia::wav(1.0), true, 404},
        {"one channel", annas, TestMedia::wav(1.0, 1), true, 400},
        {"no WAV", annas, "RIFF but not really", true, 400},
    };
    for (const Case& c : refused)
        EXPECT_EQ(send(c.browser, c.body, c.withCsrf).status, c.status) << c.what;
    // 0 means that the film has no voice; none of the refused bodies may have set one.
    EXPECT_EQ(filmState(annas, film)["voice"], 0);

    // Ten seconds of stereo (1.7 MB): more than a form, as much as the app's voices.
    Sent stored = send(annas, TestMedia::wav(10.0));
    ASSERT_EQ(stored.status, 200) << stored.reply.dump();
    long long voice = stored.reply["film"]["voice"];
    EXPECT_GT(voice, 0);
    EXPECT_EQ(filmState(annas, film)["voice"], voice);
    auto sound = openStorage(server)->findSound(voice);
    ASSERT_TRUE(sound);
    auto played = annas.get("/vidora/sound/" + std::to_string(voice));
    ASSERT_EQ(played->status, 200);
    // The expected bytes are made anew, which works because wav() gives the same result for the
    // same arguments.
    EXPECT_EQ(played->body, TestMedia::wav(10.0)) << "kept as sent";
}
