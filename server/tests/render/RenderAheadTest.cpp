// Films encoded while their frames upload: made from the pieces at the render request, and made
// in full whenever the pieces cannot be trusted; the encoders stay within the render pool and
// never outlive their folder.
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

using nlohmann::json;

namespace {
// 24 frames last 2 s at 12 fps and 4 s at 6 fps, and split evenly into two segments of 12.
const int kFrames = 24;

// The map is taken by value, so the common "name" can be added without touching the caller's copy.
json act(ServerProcess& server, std::map<std::string, std::string> variables) {
    variables["name"] = "apprender";
    return server.action(variables);
}

// Uses EXPECT because a function that returns a value cannot use ASSERT. After a failure the
// folder may be "", and the caller's next upload is left to fail.
std::string newFolder(ServerProcess& server) {
    json reply = act(server, {{"action", "apptmp_project"}});
    EXPECT_TRUE(reply.value("success", false)) << reply.dump();
    return reply.value("folder", "");
}

// A reply without a success field counts as a refusal.
bool sendSound(ServerProcess& server, const std::string& folder, double seconds) {
    return server
        .upload({{"name", "apprender"}, {"action", "apptmp_sound"}, {"folder", folder}},
                TestMedia::wav(seconds))
        .value("success", false);
}

// Frames count from 1 and the vector from 0, so number must lie in 1 to kFrames; it is not
// checked. The pictures are made once, at the first call, and shared by every test in the program,
// so sending a number again sends the same bytes.
bool sendFrame(ServerProcess& server, const std::string& folder, int number) {
    static const std::vector<std::string> jpegs = TestMedia::jpegs(kFrames);
    return server
        .upload({{"name", "apprender"},
                 {"action", "apptmp_imagesave"},
                 {"folder", folder},
                 {"imgNum", std::to_string(number)}},
                jpegs[static_cast<std::size_t>(number - 1)])
        .value("success", false);
}

// Returns the whole reply and checks nothing, since one case below expects the request to be
// refused.
json renderRequest(ServerProcess& server, const std::string& folder, int fps) {
    return act(server, {{"action", "apptmp_render"}, {"folder", folder}, {"fps", std::to_string(fps)}});
}

std::string filmPath(ServerProcess& server, const std::string& folder) {
    return server.dataDir() + "/render/" + folder + "/film.mp4";
}

// The log line that says how the folder's film was made.
std::string howMade(ServerProcess& server, const std::string& folder) {
    std::string log = server.operatorLog();
    std::string key = "render " + folder + ": " + std::to_string(kFrames) + " frames at ";
    // A full render wins wherever its line stands in the log; the plain "frames at" line is looked
    // for only when there is none. rfind takes the latest of several.
    auto at = log.rfind("render " + folder + ": full render (");
    // If the line has no newline yet, find gives npos and the length becomes huge, which substr
    // cuts to the end of the log.
    if (at != std::string::npos) return log.substr(at, log.find('\n', at) - at);
    at = log.rfind(key);
    // An empty result means the log names no film for this folder, and the callers' searches in it
    // then find nothing.
    return at == std::string::npos ? std::string() : log.substr(at, log.find('\n', at) - at);
}

// The pointer leads into probe, which must outlive it. The first stream of the type is returned,
// or null when there is none.
const json* stream(const json& probe, const std::string& type) {
    for (const auto& s : probe["streams"])
        if (s["codec_type"] == type) return &s;
    return nullptr;
}

// The checks every film passes, however it was made.
void expectFilm(ServerProcess& server, const std::string& folder, int frames, int fps) {
    std::string path = filmPath(server, folder);
    // A fatal failure in here ends this helper and not the calling test, which goes on to its own
    // checks.
    ASSERT_TRUE(std::filesystem::exists(path)) << server.operatorLog();
    json probe = TestMedia::probe(path);
    const json* video = stream(probe, "video");
    const json* audio = stream(probe, "audio");
    ASSERT_TRUE(video && audio) << probe.dump();
    // ffprobe writes rates as fractions, such as "12/1".
    std::string rate = std::to_string(fps) + "/1";
    EXPECT_EQ((*video)["codec_name"], "h264");
    EXPECT_EQ((*video)["pix_fmt"], "yuv420p");
    EXPECT_EQ((*video)["width"], 1024);
    EXPECT_EQ((*video)["height"], 576);
    EXPECT_EQ((*video)["r_frame_rate"], rate);
    // The nominal and the average rate must agree, which a film with a gap or a doubled timestamp
    // where its pieces join would fail.
    EXPECT_EQ((*video)["avg_frame_rate"], rate);
    // ffprobe gives this count, like the durations below, as a JSON string, hence to_string here
    // and stod there.
    EXPECT_EQ((*video)["nb_read_frames"], std::to_string(frames));
    // 24 frames at 12 fps must last 2 s. The tolerance of 0.01 s is well below one frame (0.083
    // s), so one frame more or less fails.
    EXPECT_NEAR(std::stod((*video)["duration"].get<std::string>()), double(frames) / fps, 0.01);
    EXPECT_EQ((*audio)["codec_name"], "aac");
    EXPECT_EQ((*audio)["sample_rate"], "44100");
    // Sound gets more room, because AAC comes in blocks of 1024 samples, about 23 ms at 44100 Hz,
    // and seldom ends exactly with the picture. A sound left uncut, 5 s long, would still be far
    // outside.
    EXPECT_NEAR(std::stod((*audio)["duration"].get<std::string>()), double(frames) / fps, 0.05);
    EXPECT_NEAR(std::stod(probe["format"]["duration"].get<std::string>()), double(frames) / fps, 0.05);
    EXPECT_TRUE(TestMedia::indexFirst(path)) << "fast start";
}

// The bytes of one segment of the frame stream encoded so far (the pieces folder holds one
// folder per server process).
std::uintmax_t streamBytes(ServerProcess& server, const std::string& folder, int segment = 0) {
    // The error codes keep this from throwing while the server makes and removes these files. With
    // no pieces folder yet the walk is over at once and the sum is 0, so a caller can simply poll
    // it.
    std::error_code ec;
    std::uintmax_t bytes = 0;
    // Segments count from 0: with kTwoSegments, frames-0.mp4 holds frames 1-12 and frames-1.mp4
    // the rest.
    std::string name = "frames-" + std::to_string(segment) + ".mp4";
    for (auto it = std::filesystem::recursive_directory_iterator(
             server.dataDir() + "/render/" + folder + "/pieces", ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == name) bytes += it->file_size(ec);
    return bytes;
}

// Segments of half the test film: frames 1-12 and 13-24.
const std::vector<std::string> kTwoSegments = {"--encoder-segment", "12"};

// Polls a real process's state, bounded; true once the condition holds.
bool within(int seconds, const std::function<bool()>& condition) {
    // Uses the steady clock, so a change of the system time cannot shorten or stretch the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The condition is tried before the deadline is looked at, so it runs at least once, and then
    // about every 20 ms. It may have side effects; the pool test takes its samples in it.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
} // namespace

TEST(RenderAhead, TheFilmIsMadeFromThePiecesAt12And6FramesPerSecond) {
    ServerProcess ahead;
    ServerProcess segmented(kTwoSegments);
    // With an idle limit of 0 this server is expected to make each film in full, which gives the
    // comparison for the other two.
    ServerProcess full({"--encoder-idle", "0"});
    for (int fps : {12, 6}) {
        // All three servers must give a film that passes the same checks; only the log tells how
        // it was made.
        for (ServerProcess* server : {&ahead, &segmented, &full}) {
            SCOPED_TRACE(std::to_string(fps) + " fps" +
                         (server == &ahead  ? ", ahead"
                          : server == &full ? ", full"
                                            : ", two segments"));
            std::string folder = newFolder(*server);
            ASSERT_TRUE(sendSound(*server, folder, 5.0)); // longer than the film: cut
            for (int i = 1; i <= kFrames; ++i)
                ASSERT_TRUE(sendFrame(*server, folder, i));
            json reply = renderRequest(*server, folder, fps);
            ASSERT_TRUE(reply.value("success", false)) << reply.dump() << server->operatorLog();
            EXPECT_EQ(reply["mp4"], server->baseUrl() + "/render/" + folder + "/film.mp4");
            EXPECT_EQ(reply["frames"], kFrames);
            EXPECT_EQ(reply["fps"], fps);
            EXPECT_DOUBLE_EQ(reply["duration"].get<double>(), double(kFrames) / fps);
            expectFilm(*server, folder, kFrames, fps);
            bool fromPieces = howMade(*server, folder).find("from the pieces") != std::string::npos;
            // Expected true for ahead and segmented, false for full. Without this check a server
            // that quietly fell back to full renders would still pass.
            EXPECT_EQ(fromPieces, server != &full) << howMade(*server, folder);
            if (server == &segmented) {
                EXPECT_NE(server->operatorLog().find("render " + folder + ": 2 segments"), std::string::npos);
                // Key frames are numbered from 0 here, so the second segment's first picture,
                // frame 13, is number 12.
                std::set<int> keys = TestMedia::keyFrames(filmPath(*server, folder));
                EXPECT_EQ(keys.count(12), 1u)
                    << "the second segment starts with a key frame: " << ::testing::PrintToString(keys);
            }
            EXPECT_FALSE(std::filesystem::exists(server->dataDir() + "/render/" + folder + "/pieces"))
                << "the pieces go once the film is made";
        }
    }
}

TEST(RenderAhead, EveryCaseOffThePathStillMakesTheFilm) {
    // A stand-in ffmpeg whose frame encoder fails at once; everything else is the real one.
    std::string wrapper =
        std::filesystem::temp_directory_path() / ("vidora-failing-encoder-" + std::to_string(::getpid()));
    // The script looks for image2pipe as a whole argument, which marks the call that encodes the
    // frames, and hands any other call to the real ffmpeg with its arguments unchanged. The stream
    // closes with the statement, so the script is complete before a server runs it.
    std::ofstream(wrapper) << "#!/bin/sh\nfor a in \"$@\"; do [ \"$a\" = image2pipe ] && exit 1; done\n"
                              "exec ffmpeg \"$@\"\n";
    std::filesystem::permissions(wrapper, std::filesystem::perms::owner_all);
    // One whose encoder of the second segment fails.
    std::string laterFails = wrapper + "-later";
    // Matches an argument that ends in frames-1.mp4, the file of the second segment, so the first
    // segment is still encoded normally.
    std::ofstream(laterFails)
        << "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in *frames-1.mp4) exit 1;; esac; done\n"
           "exec ffmpeg \"$@\"\n";
    std::filesystem::permissions(laterFails, std::filesystem::perms::owner_all);
    // args is a copy, so kTwoSegments itself stays as it is for the other cases.
    auto with = [](std::vector<std::string> args, const std::vector<std::string>& more) {
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // One row is one server. upload runs after the folder and its sound exist and before the
    // render request, and made must occur in the line howMade returns.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void(ServerProcess&, const std::string&)> upload;
        int fps;
        const char* made;             // in the log line
        // Null by default, so rows that expect no further log line leave it out.
        const char* logged = nullptr; // the log also says, of the folder
    };
    auto inOrder = [](ServerProcess& s, const std::string& f, int from, int to) {
        for (int i = from; i <= to; ++i)
            ASSERT_TRUE(sendFrame(s, f, i));
    };
    const Case cases[] = {
        {"frames out of order wait for the one before",
         {},
         [&](ServerProcess& s, const std::string& f) {
             inOrder(s, f, 1, 2);
             // Frame 4 has to be held back until 3 is there; encoded on arrival, it would stand in
             // the wrong place in the film.
             ASSERT_TRUE(sendFrame(s, f, 4));
             ASSERT_TRUE(sendFrame(s, f, 3));
             inOrder(s, f, 5, kFrames);
         },
         12,
         "from the pieces"},
        {"a frame missing at the request, sent later",
         {},
         [&](ServerProcess& s, const std::string& f) {
             inOrder(s, f, 1, 10);
             inOrder(s, f, 12, kFrames);
             // The refused request must not end the encoding: frame 11 still joins the same
             // stream, and the next request uses the pieces.
             EXPECT_FALSE(renderRequest(s, f, 12).value("success", true)) << "frames missing, as ever";
             ASSERT_TRUE(sendFrame(s, f, 11));
         },
         12,
         "from the pieces"},
        {"a frame replaced after it was encoded",
         {},
         [&](ServerProcess& s, const std::string& f) {
             inOrder(s, f, 1, kFrames);
             // The stream's header is written once the encoder holds frame 1.
             ASSERT_TRUE(within(30, [&] { return streamBytes(s, f) > 0; }));
             // The bytes are the same as before, yet the full render is expected: a second upload
             // of an encoded frame counts as a replacement whatever it holds. Without the wait
             // above, the new copy could arrive before the encoder took the old one, and the
             // pieces would still be good.
             ASSERT_TRUE(sendFrame(s, f, 1));
         },
         12,
         "full render (frame 1 was replaced after it was encoded"},
        {"the encoder fails",
         {"--ffmpeg", wrapper},
         [&](ServerProcess& s, const std::string& f) { inOrder(s, f, 1, kFrames); },
         12,
         "full render ("},
        {"a frame count that differs from what was encoded",
         {},
         [&](ServerProcess& s, const std::string& f) {
             inOrder(s, f, 1, kFrames - 1);
             // The last frame is there, but not by an upload the encoder saw.
             std::string frames = s.dataDir() + "/render/" + f + "/frames/";
             // All 24 files are then on the disk, so the request is accepted, while the encoder
             // has seen 23. The counts must be compared, or the film would lack its last frame.
             std::filesystem::copy_file(frames + "1.jpg", frames + std::to_string(kFrames) + ".jpg");
         },
         6,
         "full render (23 frames encoded, 24 asked for"},
        {"a restart of the server between uploads",
         {},
         [&](ServerProcess& s, const std::string& f) {
             inOrder(s, f, 1, 12);
             // The frames on the disk outlive the restart but the encoder does not, so frames 13
             // to 24 reach a process that has no stream to add them to.
             s.restart();
             inOrder(s, f, 13, kFrames);
         },
         6,
         "full render (no encoder ran for it"},
        {"a rate the stream's timestamps cannot take exactly",
         {},
         [&](ServerProcess& s, const std::string& f) { inOrder(s, f, 1, kFrames); },
         17,
         "full render (17 fps is not a whole part"},
        {"two segments: out of order across their boundary, a frame of the second sent twice before it was "
         "encoded",
         kTwoSegments,
         [&](ServerProcess& s, const std::string& f) {
             inOrder(s, f, 1, 12);
             ASSERT_TRUE(sendFrame(s, f, 14)); // the second segment cannot start before frame 13
             // Sent twice before frame 13 lets any encoder reach it, so the later copy simply
             // takes the place of the earlier one and the pieces stay good.
             ASSERT_TRUE(sendFrame(s, f, 14));
             ASSERT_TRUE(sendFrame(s, f, 13));
             inOrder(s, f, 15, kFrames);
         },
         6, "from the pieces"},
        {"two segments: a frame of the first replaced while the second is encoded", kTwoSegments,
         [&](ServerProcess& s, const std::string& f) {
             inOrder(s, f, 1, kFrames);
             // Waits until both segments have bytes, so frame 1 is surely taken and the second
             // segment under way. A replaced frame in one segment then has to spoil the whole film
             // and not just that segment.
             ASSERT_TRUE(within(30, [&] { return streamBytes(s, f, 0) > 0 && streamBytes(s, f, 1) > 0; }));
             ASSERT_TRUE(sendFrame(s, f, 1));
         },
         12, "full render (frame 1 was replaced after it was encoded"},
        {"two segments: the encoder of the second fails", with(kTwoSegments, {"--ffmpeg", laterFails}),
         [&](ServerProcess& s, const std::string& f) { inOrder(s, f, 1, kFrames); }, 12,
         "full render (the encoder"},
        {"two segments: the second one frame short of the count asked for", kTwoSegments,
         [&](ServerProcess& s, const std::string& f) {
             // The second segment gets frames 13 to 23, 11 of its 12, so the shortfall lies in the
             // last segment while the first is complete.
             inOrder(s, f, 1, kFrames - 1);
             std::string frames = s.dataDir() + "/render/" + f + "/frames/";
             std::filesystem::copy_file(frames + "1.jpg", frames + std::to_string(kFrames) + ".jpg");
         },
         6, "full render (23 frames encoded, 24 asked for"},
        {"two segments: the second sent before the first is complete is encoded meanwhile by a helper",
         kTwoSegments,
         [&](ServerProcess& s, const std::string& f) {
             ASSERT_TRUE(
                 sendFrame(s, f, 1)); // the folder's encoder takes the first segment, waits for frame 2
             // The second segment is complete before frame 2 comes, so something other than the
             // folder's waiting encoder has to take it; the log then says "2 at once", and "1 at
             // once" in the next case, which allows no helper.
             inOrder(s, f, 13, kFrames);
             inOrder(s, f, 2, 12);
         },
         12, "from the pieces", "2 segments, 2 at once"},
        {"two segments, no helper: the folder's encoder takes one after the other",
         with(kTwoSegments, {"--encoder-helpers", "0"}),
         [&](ServerProcess& s, const std::string& f) { inOrder(s, f, 1, kFrames); }, 6, "from the pieces",
         "2 segments, 1 at once"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A server for each case, so its log and its child processes are those of this case alone.
        ServerProcess server(c.args);
        std::string folder = newFolder(server);
        // Longer than the longest film here, 4 s at 6 fps, so the sound has to be cut in every
        // case.
        ASSERT_TRUE(sendSound(server, folder, 6.0));
        // A fatal failure inside upload leaves only that function; the request below is still
        // made.
        c.upload(server, folder);
        json reply = renderRequest(server, folder, c.fps);
        ASSERT_TRUE(reply.value("success", false)) << reply.dump() << server.operatorLog();
        EXPECT_EQ(reply["frames"], kFrames);
        expectFilm(server, folder, kFrames, c.fps);
        EXPECT_NE(howMade(server, folder).find(c.made), std::string::npos) << server.operatorLog();
        if (c.logged) {
            EXPECT_NE(server.operatorLog().find("render " + folder + ": " + c.logged), std::string::npos)
                << server.operatorLog();
        }
        // Read right after the reply, with no waiting: the encoders must be gone by the time the
        // request is answered, after a failed encoding too.
        EXPECT_EQ(server.childProcesses(), 0) << "no encoder is left running";
    }
    std::filesystem::remove(wrapper);
    std::filesystem::remove(laterFails);
}

TEST(RenderAhead, AnAbandonedEncoderStopsAndItsPiecesExpireWithTheFolder) {
    // One second without a new frame is enough to stop this server's encoder.
    ServerProcess server({"--encoder-idle", "1"});
    std::string folder = newFolder(server);
    ASSERT_TRUE(sendSound(server, folder, 2.0));
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(sendFrame(server, folder, i));
    // Both are asked for: the process is gone, and the log says it was for want of frames and not
    // for some other failure.
    EXPECT_TRUE(within(30, [&] {
        return server.childProcesses() == 0 &&
               server.operatorLog().find("encoding ahead stopped: no new frame for 1 s") != std::string::npos;
    })) << server.operatorLog();
    for (int i = 4; i <= kFrames; ++i)
        ASSERT_TRUE(sendFrame(server, folder, i)); // the child came back: a full render serves it
    ASSERT_TRUE(renderRequest(server, folder, 12).value("success", false)) << server.operatorLog();
    expectFilm(server, folder, kFrames, 12);
    EXPECT_NE(howMade(server, folder).find("full render"), std::string::npos);

    // An encoder still waiting for frames when its folder expires is stopped with it.
    ServerProcess waiting;
    std::string left = newFolder(waiting);
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(sendFrame(waiting, left, i));
    ASSERT_TRUE(within(30, [&] { return waiting.childProcesses() == 1; })) << "the frame encoder runs";
    // Moves the server's clock a day on, so the folder grows old without the test waiting.
    waiting.advanceClock(24 * 3600);
    newFolder(waiting); // sweeps
    // Polled, because the encoder's process may take a moment to go after the sweep.
    EXPECT_TRUE(within(30, [&] { return waiting.childProcesses() == 0; }));
    EXPECT_NE(waiting.operatorLog().find("render " + left + ": encoding ahead stopped: its folder expired"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(waiting.dataDir() + "/render/" + left));
}

namespace {
// Four folders upload and ask for their films at once: the ffmpeg processes never outnumber the
// render workers and the helpers together.
void expectBoundedEncoders(int workers, int helpers) {
    SCOPED_TRACE(std::to_string(workers) + " workers, " + std::to_string(helpers) + " helpers");
    // Segments of 12 frames give each film two pieces of work, so the four folders together want
    // more encoders than the pool allows.
    ServerProcess server({"--render-workers", std::to_string(workers), "--encoder-helpers",
                          std::to_string(helpers), kTwoSegments[0], kTwoSegments[1]});
    std::vector<std::string> folders;
    for (int i = 0; i < 4; ++i)
        folders.push_back(newFolder(server));
    int most = 0;
    // Sampling can miss a short peak but cannot invent one, so the bound checked below does not
    // fail by chance.
    auto sample = [&] { most = std::max(most, server.childProcesses()); };
    for (const std::string& folder : folders) {
        ASSERT_TRUE(sendSound(server, folder, 2.0));
        sample();
    }
    // Frame 1, the second segment, then the rest of the first: a helper may take the second
    // segment while the folder's encoder waits for frame 2.
    std::vector<int> order = {1};
    for (int i = 13; i <= kFrames; ++i)
        order.push_back(i);
    for (int i = 2; i <= 12; ++i)
        order.push_back(i);
    for (int i : order) {
        // Each number goes to all four folders before the next one, so they compete for encoders
        // during the whole upload.
        for (const std::string& folder : folders) {
            ASSERT_TRUE(sendFrame(server, folder, i));
            sample();
        }
    }
    // All four render requests at once, each on its own connection.
    std::vector<json> replies(folders.size());
    std::vector<std::thread> requests;
    std::atomic<int> done{0};
    for (std::size_t i = 0; i < folders.size(); ++i)
        requests.emplace_back([&, i] {
            httplib::Client client("127.0.0.1", server.port());
            // With fewer workers than requests some have to queue, so the client must wait much
            // longer than one render takes.
            client.set_read_timeout(std::chrono::seconds(120));
            auto result = client.Post("/scripts/data.php", httplib::Params{{"name", "apprender"},
                                                                           {"action", "apptmp_render"},
                                                                           {"folder", folders[i]},
                                                                           {"fps", "12"}});
            // Parsed without exceptions, because one that left the thread would end the test
            // program. A failed connection gives a null value and a broken body a discarded one;
            // is_object() below turns both away before value() is called.
            replies[i] = result ? json::parse(result->body, nullptr, false) : json();
            ++done;
        });
    // Takes a sample on every poll while the renders run, when the most processes are expected.
    // Its result is not needed, since the joins below wait for the requests anyway.
    within(120, [&] {
        sample();
        return done == static_cast<int>(folders.size());
    });
    // Joined before the first check, so no assertion can return past a running thread, and the
    // replies are safe to read.
    for (auto& request : requests)
        request.join();
    EXPECT_LE(most, workers + helpers) << "ffmpeg processes at once";
    int fromPieces = 0;
    for (std::size_t i = 0; i < folders.size(); ++i) {
        SCOPED_TRACE(folders[i]);
        ASSERT_TRUE(replies[i].is_object() && replies[i].value("success", false)) << replies[i].dump();
        expectFilm(server, folders[i], kFrames, 12);
        // How many films come from pieces depends on which folders got an encoder in time; the
        // others are made in full and must pass the same checks.
        if (howMade(server, folders[i]).find("from the pieces") != std::string::npos) ++fromPieces;
    }
    // At least one is asked for, as the bound would mean little if nothing had been encoded ahead.
    EXPECT_GE(fromPieces, 1) << server.operatorLog();
}
} // namespace

TEST(RenderAhead, TheRenderPoolAndTheHelpersBoundTheEncoders) {
    // With 2 workers the bound is 2 processes without helpers and 4 with two of them.
    for (int helpers : {0, 2})
        expectBoundedEncoders(2, helpers);
}
