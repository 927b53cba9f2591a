// Two server processes as on two machines: a data folder each, one PostgreSQL, one media store
// (a shared folder, or the database itself). Whatever is made through one is found, played,
// edited, rendered and downloaded through the other; a process that dies mid-upload leaves a
// film the other finishes; the sweeps run once for both.
#include "ClassRig.h"
#include "PostgresRig.h"
#include "RawConnection.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <thread>

using nlohmann::json;
using namespace ClassRig;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {
class SharedMedia : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!PostgresRig::adminUrl()) GTEST_SKIP() << PostgresRig::kMissing;
        database_ = PostgresRig::createDatabase();
        std::string pattern = (fs::temp_directory_path() / "vidora-shared-media-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        shared_ = pattern;
    }
    void TearDown() override {
        if (!database_.empty()) PostgresRig::dropDatabase(database_);
        if (!shared_.empty()) fs::remove_all(shared_);
    }
    // One process's arguments: its own data folder (ServerProcess makes it), the shared rest.
    std::vector<std::string> args(std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), {"--database", PostgresRig::databaseUrl(database_)});
        if (GetParam() == "database")
            extra.insert(extra.end(), {"--media-store", "database"});
        else
            extra.insert(extra.end(), {"--media-folder", shared_});
        return extra;
    }
    // The second process reads the first one's clock, as machines share the time.
    std::vector<std::string> besides(const ServerProcess& first, std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), {"--clock-offset-file", first.clockFile()});
        return args(extra);
    }
    std::string database_;
    std::string shared_;
};
INSTANTIATE_TEST_SUITE_P(Stores, SharedMedia, ::testing::Values("folder", "database"),
                         [](const auto& store) { return store.param; });

// The same session on another process: its cookie and token are rows of the database.
Browser sameSession(ServerProcess& server, const Browser& original) {
    Browser other(server);
    other.session = original.session;
    other.csrf = original.csrf;
    return other;
}

httplib::Result editFilm(ServerProcess& server, const Browser& browser, long long project,
                         const json& change) {
    httplib::Client client("127.0.0.1", server.port());
    return client.Post("/vidora/api/films/" + std::to_string(project) + "/edit",
                       {{"Cookie", "vidora_session=" + browser.session}, {"X-CSRF-Token", browser.csrf}},
                       change.dump(), "application/json");
}

bool contains(const httplib::Result& reply, const std::string& part) {
    return reply && reply->body.find(part) != std::string::npos;
}

json frame(ServerProcess& server, const std::string& folder, int number, const std::string& jpeg) {
    return server.upload({{"name", "app"},
                          {"action", "apptmp_imagesave"},
                          {"folder", folder},
                          {"imgNum", std::to_string(number)}},
                         jpeg);
}

} // namespace

TEST_P(SharedMedia, EveryRequestMadeOnOneIsAnsweredByTheOther) {
    ServerProcess one(args());
    ServerProcess two(besides(one));
    // A teacher's class on the first process; a pupil exports a film through the second.
    Browser anneOne(one);
    const std::string classPath = teacherWithClass(one, anneOne, "Anne", "3.B");
    auto logins = addPupils(anneOne, classPath, "Ida");
    ASSERT_EQ(logins.size(), 1u);
    const Login ida = logins[0].second;
    Film film = exportFilm(two, ida, "Idas film", 3);
    ASSERT_EQ(film.images.size(), 3u);

    Browser idaOne(one);
    ASSERT_TRUE(idaOne.logIn(ida));
    Browser idaTwo = sameSession(two, idaOne);
    Browser anneTwo = sameSession(two, anneOne);
    const std::string project = std::to_string(film.project);
    const std::string image = std::to_string(film.images[1]);
    const std::string sound = std::to_string(film.sound);
    // What one process answers, the other answers alike, byte for byte.
    struct Ask {
        std::string path;
        std::string shows; // a part of the body, or empty to compare the two bodies
    };
    auto askBoth = [&](Browser& first, Browser& second, const std::vector<Ask>& asks) {
        for (const Ask& ask : asks) {
            auto a = first.get(ask.path), b = second.get(ask.path);
            ASSERT_TRUE(a && b) << ask.path;
            EXPECT_EQ(a->status, 200) << ask.path;
            EXPECT_EQ(b->status, 200) << ask.path;
            if (ask.shows.empty())
                EXPECT_EQ(a->body, b->body) << ask.path;
            else
                EXPECT_TRUE(contains(a, ask.shows) && contains(b, ask.shows)) << ask.path << " " << ask.shows;
        }
    };
    askBoth(idaOne, idaTwo,
            {{"/vidora/mine", "Idas film"},
             {"/vidora/mine/" + project, "Idas film"},
             {"/vidora/image/" + image, ""},
             {"/vidora/thumb/" + image, ""},
             {"/vidora/sound/" + sound, ""}});
    askBoth(anneOne, anneTwo,
            {{classPath, "Idas film"},
             {classPath + "/image/" + image, ""},
             {classPath + "/thumb/" + std::to_string(film.images[2]), ""},
             {classPath + "/sound/" + sound, ""}});
    EXPECT_EQ(idaOne.get("/vidora/image/" + image)->body.substr(0, 2), "\xFF\xD8") << "the frame itself";
    // The app loads the film through the process it did not export it through.
    auto load = [&] {
        return one.action(
            {{"action", "projectload"}, {"name", ida.name}, {"password", ida.password}, {"ID", project}});
    };
    json loaded = load();
    EXPECT_TRUE(loaded.value("success", false)) << loaded.dump();

    // An edit through one shows on the other's list and film at once (kept pages included).
    ASSERT_EQ(editFilm(two, idaTwo, film.project, {{"op", "delete"}, {"image", film.images[0]}})->status,
              200);
    json state = json::parse(idaOne.get("/vidora/api/films/" + project)->body);
    ASSERT_EQ(state["film"]["runs"].size(), 2u) << state.dump();
    EXPECT_EQ(state["film"]["runs"][0][0], film.images[1]);
    EXPECT_TRUE(contains(idaOne.get("/vidora/mine"), "/vidora/thumb/" + image))
        << "the list's first picture moved";
    EXPECT_NE(load().dump(), loaded.dump()) << "the first process's kept reply gives way to the edit";

    // "Hent som MP4" started on one, followed and downloaded on the other.
    const std::string mp4 = webRender(idaOne, idaTwo, film.project);
    ASSERT_FALSE(mp4.empty()) << one.operatorLog();
    auto filmOne = one.client().Get(mp4.c_str()), filmTwo = two.client().Get(mp4.c_str());
    ASSERT_TRUE(filmOne && filmTwo);
    EXPECT_EQ(filmTwo->status, 200);
    EXPECT_GT(filmTwo->body.size(), 1000u);
    EXPECT_EQ(filmOne->body, filmTwo->body);
    auto ranged = two.client().Get(mp4.c_str(), {{"Range", "bytes=10-99"}});
    ASSERT_TRUE(ranged);
    EXPECT_EQ(ranged->status, 206);
    EXPECT_EQ(ranged->body, filmTwo->body.substr(10, 90));

    // The gallery opened on one, visited on the other.
    auto opened = anneOne.post(classPath + "/galleri", {{"enabled", "1"}, {"days", "2"}, {"film", project}});
    std::smatch found;
    ASSERT_TRUE(opened &&
                std::regex_search(opened->body, found, std::regex("/vidora/galleri/([0-9a-f]{64})")));
    const std::string link = "/vidora/galleri/" + found[1].str();
    Browser visitorOne(one), visitorTwo(two);
    askBoth(visitorOne, visitorTwo,
            {{link, "Idas film"}, {link + "/image/" + image, ""}, {link + "/thumb/" + image, ""}});

    // Deleting the film through one takes its media from both.
    ASSERT_EQ(idaTwo.post("/vidora/api/films/" + project + "/delete")->status, 200);
    EXPECT_EQ(idaOne.get("/vidora/image/" + image)->status, 404);
    EXPECT_EQ(idaTwo.get("/vidora/thumb/" + image)->status, 404);
}

TEST_P(SharedMedia, AFilmWhoseProcessDiedMidUploadIsFinishedThroughTheOther) {
    ServerProcess one(args());
    ServerProcess two(besides(one));
    json made = one.action({{"action", "apptmp_project"}, {"name", "app"}});
    ASSERT_TRUE(made.value("success", false)) << made.dump();
    const std::string folder = made["folder"];
    auto jpegs = TestMedia::jpegs(8);
    ASSERT_TRUE(
        one.upload({{"name", "app"}, {"action", "apptmp_sound"}, {"folder", folder}}, TestMedia::wav(0.6))
            .value("success", false));
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(frame(one, folder, i + 1, jpegs[i]).value("success", false));
    // Frame 5 is half sent when the first process dies.
    RawConnection half(one.port());
    half.send("POST /scripts/data.php?" +
              ServerProcess::queryString(
                  {{"name", "app"}, {"action", "apptmp_imagesave"}, {"folder", folder}, {"imgNum", "5"}}) +
              " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(jpegs[4].size()) + "\r\n\r\n" +
              jpegs[4].substr(0, jpegs[4].size() / 2));
    std::this_thread::sleep_for(100ms);
    one.crash();

    // The app tries again through the other process, from frame 5 on.
    for (int i = 4; i < 8; ++i)
        ASSERT_TRUE(frame(two, folder, i + 1, jpegs[i]).value("success", false)) << two.operatorLog();
    json render =
        two.action({{"action", "apptmp_render"}, {"name", "app"}, {"folder", folder}, {"fps", "12"}});
    ASSERT_TRUE(render.value("success", false)) << render.dump() << two.operatorLog();
    EXPECT_EQ(render["frames"], 8);
    auto film = two.client().Get(("/render/" + folder + "/film.mp4").c_str());
    ASSERT_TRUE(film);
    EXPECT_EQ(film->status, 200);
    const std::string local = shared_ + "/probe.mp4";
    std::ofstream(local, std::ios::binary) << film->body;
    json probe = TestMedia::probe(local);
    std::string frames;
    for (const json& stream : probe.value("streams", json::array()))
        if (stream.value("codec_type", "") == "video") frames = stream.value("nb_read_frames", "");
    EXPECT_EQ(frames, "8") << probe.dump();

    // Restarted, the first serves the film the second made.
    one.restart();
    auto again = one.client().Get(("/render/" + folder + "/film.mp4").c_str());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, film->body);
}

TEST_P(SharedMedia, TheSweepsRunOnceForBoth) {
    ServerProcess one(args({"--sweep-interval", "1"}));
    ServerProcess two(besides(one, {"--sweep-interval", "1"}));
    json made = one.action({{"action", "apptmp_project"}, {"name", "app"}});
    const std::string folder = made.value("folder", "");
    ASSERT_TRUE(frame(two, folder, 1, TestMedia::jpegs(1)[0]).value("success", false));
    Login idle = makeAccount(one, "Glemt");
    ASSERT_TRUE(appLogin(two, idle));

    one.advanceClock(184 * 24 * 3600); // past the render folders' day and the accounts' half year
    auto logs = [&] { return one.operatorLog() + two.operatorLog(); };
    auto swept = [&] {
        return count(logs(), "sweep removed 1 idle accounts") > 0 &&
               count(logs(), "removed 1 expired render folders") > 0;
    };
    for (int i = 0; i < 200 && !swept(); ++i)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(swept()) << logs();
    EXPECT_FALSE(appLogin(two, idle));
    // Give both more wake-ups: neither sweeps what the other swept, nor sweeps again.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(count(logs(), "sweep removed 1 idle accounts"), 1) << logs();
    EXPECT_EQ(count(logs(), "removed 1 expired render folders"), 1) << logs();
    EXPECT_EQ(two.client().Get(("/render/" + folder + "/film.mp4").c_str())->status, 404);
    if (GetParam() == "folder") {
        EXPECT_FALSE(fs::exists(shared_ + "/render/" + folder));
    }
}

// A browser that resends a frame whose reply was lost may reach the other process while the
// first copy is still being stored there: both copies race, one is the film's frame, and the
// other leaves neither an image record nor a media object behind.
TEST_P(SharedMedia, AFrameSentToBothAtOnceIsStoredOnceAndLeavesNothingBehind) {
    ServerProcess one(args());
    ServerProcess two(besides(one));
    Login anna = makeAccount(one, "Anna");
    Browser annaOne(one);
    ASSERT_TRUE(annaOne.logIn(anna));
    Browser annaTwo = sameSession(two, annaOne);
    auto made = annaOne.post("/vidora/ny", {{"title", "Kapløb"}});
    ASSERT_TRUE(made && made->status == 303);
    const std::string film = made->get_header_value("Location").substr(std::string("/vidora/studio/").size());

    const std::string take = "0123456789abcdef0123456789abcdef";
    const auto jpegs = TestMedia::jpegs(4);
    const int frames = 12;
    auto send = [&](ServerProcess& server, const Browser& browser, int number, json& reply) {
        httplib::Client client("127.0.0.1", server.port());
        auto result =
            client.Post("/vidora/api/films/" + film + "/takes/" + take + "/frames/" + std::to_string(number),
                        {{"Cookie", "vidora_session=" + browser.session}, {"X-CSRF-Token", browser.csrf}},
                        jpegs[number % jpegs.size()], "image/jpeg");
        reply = result && result->status == 200 ? json::parse(result->body, nullptr, false) : json();
    };
    std::vector<long long> stored;
    for (int number = 1; number <= frames; ++number) {
        json first, second;
        std::thread other([&] { send(two, annaTwo, number, second); });
        send(one, annaOne, number, first);
        other.join();
        ASSERT_TRUE(first.value("success", false) && second.value("success", false))
            << first.dump() << second.dump() << one.operatorLog() << two.operatorLog();
        EXPECT_NE(first.value("stored", false), second.value("stored", false))
            << "frame " << number << " stored by exactly one: " << first.dump() << second.dump();
        stored.push_back(first.value("stored", false) ? first.value("image", 0LL)
                                                      : second.value("image", 0LL));
    }
    json state = json::parse(annaOne.get("/vidora/api/films/" + film)->body)["film"];
    std::vector<long long> runs;
    for (const json& run : state["runs"])
        runs.push_back(run[0]);
    EXPECT_EQ(runs, stored) << "every frame once, in order";

    // Every image record is a frame of the film, and every frame object is a record's.
    auto records = PostgresRig::column(database_, "SELECT file FROM images WHERE project_id = " + film);
    std::set<std::string> files(records.begin(), records.end());
    EXPECT_EQ(records.size(), static_cast<std::size_t>(frames)) << "no record of a copy that lost";
    std::set<std::string> objects;
    if (GetParam() == "database") {
        for (const std::string& key :
             PostgresRig::column(database_, "SELECT key FROM media_objects WHERE key LIKE 'media/images/%'"))
            objects.insert(key.substr(std::string("media/images/").size()));
    } else {
        for (const auto& entry : fs::directory_iterator(shared_ + "/media/images"))
            objects.insert(entry.path().filename().string());
    }
    EXPECT_EQ(objects, files) << "no media object of a copy that lost";
}
