// Server rendering end to end: folder, sound, frames, ffmpeg, the film and its download page.
#include "BackendTest.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

using nlohmann::json;

// Drives a running server over HTTP, as the app does, and checks the JSON replies, the pages and
// films served, and the files under the server's data directory against each other. Each test
// starts a server process of its own, with limits or another ffmpeg given as arguments where
// needed. The steps have an order: a folder is asked for, sound and frames go into it, the render
// comes last, and once the film exists the folder takes nothing more. The helpers make these
// steps, and the tests leave out, repeat or spoil some of them.
class Render : public BackendTest {};
VIDORA_ON_EACH_BACKEND(Render);

namespace {
// Takes the map by value, so the name is added without touching the caller's map.
json renderAction(ServerProcess& server, std::map<std::string, std::string> variables) {
    variables["name"] = "apprender";
    return server.action(variables);
}

// The number goes as text so that a test can also send what is no frame number, such as "../1" or
// "1.jpg".
json uploadFrame(ServerProcess& server, const std::string& folder, const std::string& number,
                 const std::string& body) {
    return server.upload(
        {{"name", "apprender"}, {"action", "apptmp_imagesave"}, {"folder", folder}, {"imgNum", number}},
        body);
}

// EXPECT, because ASSERT compiles only in functions that return void. A refusal marks the test as
// failed but the run goes on, and a reply without a folder gives "".
std::string newFolder(ServerProcess& server) {
    json reply = renderAction(server, {{"action", "apptmp_project"}});
    EXPECT_TRUE(reply["success"].get<bool>()) << reply.dump();
    return reply.value("folder", "");
}

// The whole run as the app makes it; gives the folder.
std::string renderFilm(ServerProcess& server, int frames, int fps, double soundSeconds) {
    std::string folder = newFolder(server);
    json sound = server.upload({{"name", "apprender"}, {"action", "apptmp_sound"}, {"folder", folder}},
                               TestMedia::wav(soundSeconds));
    EXPECT_TRUE(sound["success"].get<bool>()) << sound.dump();
    // Frames are numbered from 1 but the vector from 0: of 24 frames, jpegs[0] goes up as 1 and
    // jpegs[23] as 24.
    auto jpegs = TestMedia::jpegs(frames);
    for (int i = 0; i < frames; ++i)
        EXPECT_TRUE(uploadFrame(server, folder, std::to_string(i + 1), jpegs[i])["success"].get<bool>());
    json render =
        renderAction(server, {{"action", "apptmp_render"}, {"folder", folder}, {"fps", std::to_string(fps)}});
    EXPECT_TRUE(render["success"].get<bool>()) << render.dump() << server.operatorLog();
    EXPECT_EQ(render.value("mp4", ""), server.baseUrl() + "/render/" + folder + "/film.mp4");
    return folder;
}

// Gives a pointer into probe, or null when no stream has the type. It is good only while that
// probe lives unchanged, so pass a named json, not a temporary, and ask again after probe is given
// a new value.
const json* stream(const json& probe, const std::string& type) {
    for (const auto& s : probe["streams"])
        if (s["codec_type"] == type) return &s;
    return nullptr;
}
} // namespace

// 24 frames at 6 a second last 24 / 6 = 4 seconds, the same as the sound, so both tracks call for
// the same length.
TEST_P(Render, MakesAnMp4WithTheRightFramesRateAndSound) {
    ServerProcess server(databaseArgs());
    std::string folder = renderFilm(server, 24, 6, 4.0);
    json probe = TestMedia::probe(server.dataDir() + "/render/" + folder + "/film.mp4");
    const json* video = stream(probe, "video");
    const json* audio = stream(probe, "audio");
    // Ends the test on a missing stream, before a null pointer is read below.
    ASSERT_TRUE(video && audio) << probe.dump();
    EXPECT_EQ((*video)["codec_name"], "h264");
    EXPECT_EQ((*video)["pix_fmt"], "yuv420p");
    EXPECT_EQ((*video)["width"], 1024);
    EXPECT_EQ((*video)["height"], 576);
    EXPECT_EQ((*video)["r_frame_rate"], "6/1");
    EXPECT_EQ((*video)["nb_read_frames"], "24");
    EXPECT_EQ((*audio)["codec_name"], "aac");
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 4.0, 0.1);

    // The film is served, also in pieces (players seek with ranges), and named on download.
    auto film = server.client().Get(("/render/" + folder + "/film.mp4").c_str());
    ASSERT_TRUE(film);
    EXPECT_EQ(film->status, 200);
    EXPECT_EQ(film->get_header_value("Content-Type"), "video/mp4");
    EXPECT_EQ(film->body, TestMedia::readFile(server.dataDir() + "/render/" + folder + "/film.mp4"));
    // Both ends of a byte range count, so 0-99 is 100 bytes, answered with 206 for a part instead
    // of 200 for the whole.
    auto part = server.client().Get(("/render/" + folder + "/film.mp4").c_str(), {{"Range", "bytes=0-99"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, film->body.substr(0, 100));
    auto named = server.client().Get(("/render/" + folder + "/film.mp4?download=1&title=Min%20film").c_str());
    ASSERT_TRUE(named);
    EXPECT_NE(named->get_header_value("Content-Disposition").find("Min_film.mp4"), std::string::npos);
}

// 12 frames at 12 a second make 1 second of film, but the sound lasts 0.2. A film cut to its
// shortest track would fail the length check.
TEST_P(Render, ShortSoundIsPaddedAndMissingSoundIsSilence) {
    ServerProcess server(databaseArgs());
    std::string folder = renderFilm(server, 12, 12, 0.2);
    json probe = TestMedia::probe(server.dataDir() + "/render/" + folder + "/film.mp4");
    ASSERT_TRUE(stream(probe, "audio"));
    EXPECT_EQ((*stream(probe, "video"))["nb_read_frames"], "12");
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), 1.0, 0.1);

    // This folder gets no sound at all, and the film must still have an audio track. Only the
    // first 3 of the 12 pictures go up, hence the 3 frames expected.
    std::string silent = newFolder(server);
    auto jpegs = TestMedia::jpegs(12);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(uploadFrame(server, silent, std::to_string(i + 1), jpegs[i])["success"]);
    json render = renderAction(server, {{"action", "apptmp_render"}, {"folder", silent}, {"fps", "1"}});
    ASSERT_TRUE(render["success"].get<bool>()) << render.dump();
    probe = TestMedia::probe(server.dataDir() + "/render/" + silent + "/film.mp4");
    EXPECT_TRUE(stream(probe, "audio"));
    EXPECT_EQ((*stream(probe, "video"))["nb_read_frames"], "3");
}

TEST_P(Render, DownloadPagePlaysOffersAndWarnsAbout24Hours) {
    ServerProcess server(databaseArgs());
    std::string folder = renderFilm(server, 6, 12, 0.5);
    auto page = server.client().Post("/download.php", httplib::Params{{"lang", "da"},
                                                                      {"folder", folder},
                                                                      {"title", "Katten <b>& musen</b>"},
                                                                      {"fromApp", "1"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    const std::string& html = page->body;
    EXPECT_NE(html.find("lang=\"da\""), std::string::npos);
    EXPECT_NE(html.find("name=\"viewport\""), std::string::npos) << "laid out for a tablet";
    EXPECT_NE(html.find("<video"), std::string::npos);
    EXPECT_NE(html.find("/render/" + folder + "/film.mp4"), std::string::npos);
    EXPECT_NE(html.find(" download>"), std::string::npos);
    EXPECT_NE(html.find("slettes automatisk efter 24 timer"), std::string::npos);
    EXPECT_NE(html.find("Katten &lt;b&gt;&amp; musen&lt;/b&gt;"), std::string::npos)
        << "the title is escaped";
    // Finding the escaped title is not enough: a page that wrote it a second time unescaped would
    // pass that check.
    EXPECT_EQ(html.find("<b>&"), std::string::npos);

    // An empty name, a path out of the render directory and a well-formed name that belongs to no
    // folder must all give 404 with a readable page.
    for (const char* bad : {"", "../../data", "0123456789abcdef0123456789abcdef"}) {
        auto missing =
            server.client().Post("/download.php", httplib::Params{{"folder", bad}, {"fromApp", "1"}});
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404) << bad;
        EXPECT_NE(missing->body.find("findes ikke"), std::string::npos);
    }
}

TEST_P(Render, RenderFoldersAndFilmsExpireAfter24Hours) {
    ServerProcess server(databaseArgs());
    std::string folder = renderFilm(server, 4, 12, 0.3);
    std::string path = server.dataDir() + "/render/" + folder;
    ASSERT_TRUE(std::filesystem::exists(path + "/film.mp4"));

    // Moves the server's clock, so no real day has to pass. 23 * 3600 = 82800 seconds leaves about
    // one hour, which the page must say.
    server.advanceClock(23 * 3600);
    auto page = server.client().Post("/download.php", httplib::Params{{"folder", folder}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << "still there after 23 hours";
    EXPECT_NE(page->body.find("om ca. 1 time"), std::string::npos);

    // Now 86400 seconds in all. Page, film and upload must each refuse the folder by its age,
    // without waiting for the new folder made further down.
    server.advanceClock(3600);
    page = server.client().Post("/download.php", httplib::Params{{"folder", folder}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 404);
    auto film = server.client().Get(("/render/" + folder + "/film.mp4").c_str());
    ASSERT_TRUE(film);
    EXPECT_EQ(film->status, 404);
    EXPECT_FALSE(uploadFrame(server, folder, "5", TestMedia::jpegs(4)[0])["success"].get<bool>());
    // The next run sweeps the old folder off the disk.
    newFolder(server);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_P(Render, AMadeFilmClosesItsFolderToUploadsAndRenders) {
    ServerProcess server(databaseArgs());
    std::string folder = renderFilm(server, 6, 6, 0.5);
    const std::string film = server.dataDir() + "/render/" + folder + "/film.mp4";
    const std::string before = TestMedia::readFile(film);
    // Has the size the server takes, so a refusal must come from the finished film and not from
    // the size check.
    const std::string other = TestMedia::jpegs(1, 1024, 576)[0];
    struct Case {
        const char* what;
        json reply;
    };
    // The replies are gathered while the array is filled, top to bottom, so all four attempts have
    // been made before the film is compared with its earlier bytes.
    const Case cases[] = {
        {"a frame replaced", uploadFrame(server, folder, "1", other)},
        {"a frame added", uploadFrame(server, folder, "7", other)},
        {"the sound replaced",
         server.upload({{"name", "apprender"}, {"action", "apptmp_sound"}, {"folder", folder}},
                       TestMedia::wav(1.0))},
        {"a second render",
         renderAction(server, {{"action", "apptmp_render"}, {"folder", folder}, {"fps", "1"}})},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(c.reply["success"].get<bool>()) << c.what;
        EXPECT_NE(c.reply.value("error", "").find("finished"), std::string::npos) << c.reply.dump();
    }
    EXPECT_EQ(TestMedia::readFile(film), before) << "the film behind the shared link stays";
    // The render had only 6 frames, so a 7.jpg could come only from the refused upload.
    EXPECT_FALSE(std::filesystem::exists(server.dataDir() + "/render/" + folder + "/frames/7.jpg"));
    auto served = server.client().Get(("/render/" + folder + "/film.mp4").c_str());
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, before);
}

TEST_P(Render, TakesOnlyFramesOfTheFilmsSize) {
    ServerProcess server(databaseArgs());
    std::string folder = newFolder(server);
    struct Case {
        int width, height;
    };
    // Too big, sides swapped, the right shape at half size (1024 / 2 = 512, 576 / 2 = 288), and
    // just 2 pixels too high, which a check with some slack would let through.
    for (Case c : {Case{2048, 2048}, Case{576, 1024}, Case{512, 288}, Case{1024, 578}}) {
        json reply = uploadFrame(server, folder, "1", TestMedia::jpegs(1, c.width, c.height)[0]);
        EXPECT_FALSE(reply["success"].get<bool>()) << c.width << "x" << c.height;
        EXPECT_NE(reply.value("error", "").find("1024 x 576"), std::string::npos) << reply.dump();
    }
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(server.dataDir() + "/render/" + folder + "/frames/1.jpg", ec));
    // The number that was refused four times is taken with a picture of the right size: a refusal
    // does not spoil the folder.
    EXPECT_TRUE(uploadFrame(server, folder, "1", TestMedia::jpegs(1)[0])["success"].get<bool>());
}

TEST_P(Render, RefusesBadFoldersNumbersAndBodies) {
    ServerProcess server(databaseArgs({"--max-frame-bytes", "200000", "--max-wav-bytes", "300000"}));
    std::string folder = newFolder(server);
    std::string jpeg = TestMedia::jpegs(2)[0];
    std::string big = jpeg;
    // The zeros go in before the last two bytes, the JPEG end marker, so the picture still begins
    // and ends as a JPEG. The 200001 added bytes alone pass the limit of 200000.
    big.insert(big.size() - 2, std::string(200001, '\0'));
    struct Case {
        const char* what;
        std::string folder;
        std::string imgNum;
        std::string body;
    };
    // Each row spoils one thing and keeps the rest valid. "../../etc/" has 10 characters and takes
    // the place of the first 10 of a real name, so that name has the right length and only its
    // characters are wrong.
    const Case cases[] = {
        {"parent folder", "..", "1", jpeg},
        {"path in folder", "../../etc/" + folder.substr(10), "1", jpeg},
        {"unknown folder", "0123456789abcdef0123456789abcdef", "1", jpeg},
        {"upper case folder", std::string(folder).replace(0, 1, "G"), "1", jpeg},
        {"imgNum zero", folder, "0", jpeg},
        {"imgNum negative", folder, "-3", jpeg},
        {"imgNum path", folder, "../1", jpeg},
        {"imgNum too high", folder, "1081", jpeg},
        {"imgNum text", folder, "1.jpg", jpeg},
        {"not a jpeg", folder, "1", std::string(5000, 'A')},
        {"wav as frame", folder, "1", TestMedia::wav(0.1)},
        {"empty body", folder, "1", ""},
        {"frame too large", folder, "1", big},
    };
    for (const Case& c : cases) {
        json reply = uploadFrame(server, c.folder, c.imgNum, c.body);
        EXPECT_FALSE(reply["success"].get<bool>()) << c.what;
        EXPECT_FALSE(reply.value("error", "").empty()) << c.what;
    }
    // The loop is content with any error text; here it must name the size, which shows that big
    // was not refused as a broken picture.
    EXPECT_NE(uploadFrame(server, folder, "1", big)["error"].get<std::string>().find("too large"),
              std::string::npos);
    // With an error code, a directory that cannot be opened gives the end iterator, so the
    // distance is 0 for an empty frames directory and for none at all.
    std::error_code ec;
    EXPECT_EQ(std::distance(
                  std::filesystem::directory_iterator(server.dataDir() + "/render/" + folder + "/frames", ec),
                  std::filesystem::directory_iterator()),
              0)
        << "nothing was kept";

    auto sound = [&](const std::string& body) {
        return server.upload({{"name", "apprender"}, {"action", "apptmp_sound"}, {"folder", folder}}, body);
    };
    EXPECT_FALSE(sound(jpeg)["success"].get<bool>());
    EXPECT_FALSE(sound("RIFF")["success"].get<bool>());
    // Within 300000 bytes one second of this sound fits and two do not, so the same folder refuses
    // 2.0 and then takes 1.0.
    json tooLong = sound(TestMedia::wav(2.0));
    EXPECT_FALSE(tooLong["success"].get<bool>());
    EXPECT_NE(tooLong["error"].get<std::string>().find("too large"), std::string::npos);
    EXPECT_TRUE(sound(TestMedia::wav(1.0))["success"].get<bool>());

    // Beyond every limit the listener itself refuses, still with a JSON reply.
    auto huge = server.client().Post(
        ("/scripts/data.php" + ServerProcess::queryString({{"action", "apptmp_sound"}, {"folder", folder}}))
            .c_str(),
        std::string(2 * 1024 * 1024, 'x'), "application/octet-stream");
    ASSERT_TRUE(huge);
    // A body that is not JSON parses to a discarded value, on which value() throws, and a missing
    // success counts as true, so either one fails the test.
    EXPECT_FALSE(json::parse(huge->body, nullptr, false).value("success", true));
}

TEST_P(Render, RefusesToRenderWithGapsOrBadRate) {
    ServerProcess server(databaseArgs());
    std::string folder = newFolder(server);
    auto jpegs = TestMedia::jpegs(3);
    ASSERT_TRUE(uploadFrame(server, folder, "1", jpegs[0])["success"]);
    // Frame 2 is missing, yet the upload of 3 is taken: the gap matters only when the render is
    // asked for.
    ASSERT_TRUE(uploadFrame(server, folder, "3", jpegs[2])["success"]);
    json gap = renderAction(server, {{"action", "apptmp_render"}, {"folder", folder}, {"fps", "12"}});
    EXPECT_FALSE(gap["success"].get<bool>());
    for (const char* fps : {"0", "", "twelve", "61", "12;rm -rf /"}) {
        json reply = renderAction(server, {{"action", "apptmp_render"}, {"folder", folder}, {"fps", fps}});
        EXPECT_FALSE(reply["success"].get<bool>()) << fps;
    }
    std::string empty = newFolder(server);
    EXPECT_FALSE(
        renderAction(server, {{"action", "apptmp_render"}, {"folder", empty}, {"fps", "12"}})["success"]);
    EXPECT_FALSE(renderAction(
        server, {{"action", "apptmp_render"}, {"folder", "../" + folder}, {"fps", "12"}})["success"]);
}

TEST_P(Render, LimitsFolderSizeFreeDiskAndNewFolders) {
    auto jpegs = TestMedia::jpegs(4);
    // Room for two frames and half of the third, so 1 and 2 fit and 3 goes over.
    std::size_t budget = jpegs[0].size() + jpegs[1].size() + jpegs[2].size() / 2;
    ServerProcess server(databaseArgs({"--max-render-bytes", std::to_string(budget)}));
    std::string folder = newFolder(server);
    EXPECT_TRUE(uploadFrame(server, folder, "1", jpegs[0])["success"].get<bool>());
    EXPECT_TRUE(uploadFrame(server, folder, "2", jpegs[1])["success"].get<bool>());
    // Counting both copies of frame 2 would need room for about a whole frame more, and only half
    // of one is left.
    EXPECT_TRUE(uploadFrame(server, folder, "2", jpegs[1])["success"].get<bool>())
        << "a frame sent again replaces";
    json over = uploadFrame(server, folder, "3", jpegs[2]);
    EXPECT_FALSE(over["success"].get<bool>());
    EXPECT_NE(over["error"].get<std::string>().find("too large"), std::string::npos);

    // Starts at 1 for the folder made above, so the loop adds 119 and the 121st request is
    // refused. The 130 only ends the loop if no limit holds.
    int made = 1;
    while (made < 130 && renderAction(server, {{"action", "apptmp_project"}})["success"].get<bool>())
        ++made;
    EXPECT_EQ(made, 120) << "120 new render folders an hour from one address";

    // Asks for a billion free megabytes, about 10^15 bytes, so an ordinary disk counts as full. A
    // new folder is still given; the refusal comes when the sound is to be stored.
    ServerProcess full(databaseArgs({"--min-free-mb", "1000000000"}));
    json refused =
        full.upload({{"name", "apprender"}, {"action", "apptmp_sound"}, {"folder", newFolder(full)}},
                    TestMedia::wav(0.2));
    EXPECT_FALSE(refused["success"].get<bool>());
    EXPECT_NE(refused["error"].get<std::string>().find("disk is full"), std::string::npos);
}

TEST_P(Render, AFailingFfmpegGivesAFailureReplyAndNoFilm) {
    // The first program starts and exits with an error, the second cannot be started; both must
    // leave the same reply, log line and missing film.
    for (const char* program : {"false", "no-such-ffmpeg-program"}) {
        ServerProcess server(databaseArgs({"--ffmpeg", program}));
        std::string folder = newFolder(server);
        ASSERT_TRUE(uploadFrame(server, folder, "1", TestMedia::jpegs(1)[0])["success"].get<bool>());
        json reply = renderAction(server, {{"action", "apptmp_render"}, {"folder", folder}, {"fps", "12"}});
        EXPECT_FALSE(reply["success"].get<bool>()) << program;
        EXPECT_FALSE(reply.contains("mp4"));
        EXPECT_FALSE(std::filesystem::exists(server.dataDir() + "/render/" + folder + "/film.mp4"));
        EXPECT_NE(server.operatorLog().find("ffmpeg failed"), std::string::npos) << program;
        auto page = server.client().Post("/download.php", httplib::Params{{"folder", folder}});
        ASSERT_TRUE(page);
        EXPECT_EQ(page->status, 404);
    }
}

TEST_P(Render, TwoRendersOfOneFolderAtOnceNeverRunTwoFfmpegOnTheFilm) {
    // An ffmpeg that counts the runs writing the film and holds the first until the test lets go.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("vidora-twice-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string script = (dir / "ffmpeg.sh").string();
    // The for loop leaves the last argument in $last; only a run whose last argument ends in
    // film.mp4.part is counted and held, and others exit at once. The stream is a temporary that
    // closes at the end of the statement, so the script is complete before it is run.
    std::ofstream(script) << "#!/bin/sh\nfor last; do :; done\nd=$(dirname \"$0\")\n"
                             "case \"$last\" in *film.mp4.part)\n  echo run >> \"$d/runs\"\n"
                             "  while [ ! -e \"$d/release\" ]; do sleep 0.01; done;;\nesac\nexit 1\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    ServerProcess server(databaseArgs({"--ffmpeg", script}));
    std::string folder = newFolder(server);
    ASSERT_TRUE(uploadFrame(server, folder, "1", TestMedia::jpegs(1)[0])["success"].get<bool>());
    const std::map<std::string, std::string> request = {
        {"name", "apprender"}, {"action", "apptmp_render"}, {"folder", folder}, {"fps", "12"}};
    std::string firstReply;
    // This request stays open until the release file appears, so it needs its own thread and
    // client, and a read timeout that outlasts the wait.
    std::thread first([&] {
        httplib::Client client(server.baseUrl());
        client.set_read_timeout(std::chrono::seconds(60));
        auto reply = client.Post("/scripts/data.php", httplib::Params(request.begin(), request.end()));
        firstReply = reply ? reply->body : "no reply";
    });
    while (!std::filesystem::exists(dir / "runs")) // the first render's ffmpeg is running
        std::this_thread::yield();
    // Must be answered while the first render is still held. If the release came earlier, the
    // first could be over before this one asked, and nothing would overlap.
    json second = server.action(request);
    std::ofstream(dir / "release") << "go";
    // Joined before firstReply is read, since the thread writes it without a lock.
    first.join();
    EXPECT_FALSE(second["success"].get<bool>());
    EXPECT_EQ(second.value("error", ""), "this film is being rendered already");
    EXPECT_EQ(TestMedia::readFile((dir / "runs").string()), "run\n") << "one ffmpeg on the film";
    EXPECT_NE(firstReply.find("\"success\":false"), std::string::npos) << firstReply;
    std::filesystem::remove_all(dir);
}
