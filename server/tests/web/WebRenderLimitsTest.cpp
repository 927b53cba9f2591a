// The work one account can start on the web version: its share of the render queue, render
// folders only for renders a worker took, and thumbnails made by a bounded pool.
#include "ClassRig.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sys/stat.h>
#include <thread>

using namespace ClassRig;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {
// A folder of the test's own with an ffmpeg in it that runs the real one after `before`.
class StandInFfmpeg {
public:
    // Writes a shell script that sets DIR to this folder, runs the given lines and then becomes
    // the real ffmpeg with the same arguments. Because of exec, the process the server started is
    // the one that does the work.
    explicit StandInFfmpeg(const std::string& before) {
        std::string pattern = (std::filesystem::temp_directory_path() / "vidora-ffmpeg-XXXXXX").string();
        // mkdtemp writes the folder's final name over the X's, so it needs a string it may change.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir = pattern;
        program = dir + "/ffmpeg.sh";
        std::ofstream(program) << "#!/bin/sh\nDIR='" << dir << "'\n" << before << "\nexec ffmpeg \"$@\"\n";
        // A file made by ofstream is not executable. The stream was a temporary, closed at the end
        // of its statement, so the script is complete by now.
        chmod(program.c_str(), 0755);
    }
    // The error_code form does not throw for file system errors, which a destructor must not let
    // out.
    ~StandInFfmpeg() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    bool has(const std::string& file) const { return std::filesystem::exists(dir + "/" + file); }
    std::string dir;
    std::string program;
};

// Asks every 20 ms until the bound, then once more, so that a condition met during the last sleep
// still counts.
bool within(std::chrono::seconds bound, const std::function<bool()>& done) {
    for (auto end = std::chrono::steady_clock::now() + bound; std::chrono::steady_clock::now() < end;) {
        if (done()) return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

// Gives null when no reply came, and a discarded value instead of an exception when the body is
// not JSON.
json startRender(Browser& browser, long long project) {
    auto reply = browser.post("/vidora/api/films/" + std::to_string(project) + "/render");
    return reply ? json::parse(reply->body, nullptr, false) : json();
}
} // namespace

TEST(WebRenderLimits, OneAccountHoldsItsShareOfTheQueueAndWaitingRendersHaveNoFolder) {
    // Every ffmpeg run waits until the test lets go, so the renders stay where they are.
    StandInFfmpeg ffmpeg("touch \"$DIR/started\"\nwhile [ ! -e \"$DIR/go\" ]; do sleep 0.05; done");
    ServerProcess server({"--ffmpeg", ffmpeg.program, "--render-workers", "1", "--render-queue", "8"});
    Login greedy = makeAccount(server, "Grete"), other = makeAccount(server, "Olav");
    Film greedys = exportFilm(server, greedy, "Gretes film", 2),
         others = exportFilm(server, other, "Olavs film", 2);
    Browser first(server), second(server);
    ASSERT_TRUE(first.logIn(greedy) && second.logIn(other));

    // Ten renders asked for at once by one account: it gets its share, the rest are told why.
    std::vector<json> replies(10);
    std::vector<std::thread> askers;
    // Each thread takes its own i by value and writes its own element of the presized vector, so
    // no lock is needed.
    for (std::size_t i = 0; i < replies.size(); ++i)
        askers.emplace_back([&, i] {
            // A Browser for each thread, with the first one's session and token, so that the
            // server sees one account asking ten times.
            Browser browser(server);
            browser.session = first.session;
            browser.csrf = first.csrf;
            replies[i] = startRender(browser, greedys.project);
        });
    for (std::thread& asker : askers)
        asker.join();
    std::vector<std::string> tickets;
    for (const json& reply : replies) {
        if (reply.value("success", false))
            tickets.push_back(reply["job"]);
        else
            EXPECT_EQ(reply.value("msg", ""), "error_render_own") << reply.dump();
    }
    // Two of the ten are accepted, with room for eight in the queue: the limit met is the
    // account's, not the queue's.
    EXPECT_EQ(tickets.size(), 2u);
    json theirs = startRender(second, others.project);
    ASSERT_TRUE(theirs.value("success", false)) << "another account is not told busy: " << theirs.dump();

    // One worker: one render under way, the others wait without a folder.
    ASSERT_TRUE(within(30s, [&] { return ffmpeg.has("started"); }));
    // Three renders are accepted by now, but one worker has taken one of them.
    EXPECT_EQ(server.renderFolders(), 1u);

    // The empty file ends the waiting loop of the script running now, and later runs find it
    // already there.
    std::ofstream(ffmpeg.dir + "/go");
    tickets.push_back(theirs["job"]);
    for (std::size_t i = 0; i < tickets.size(); ++i) {
        // Olav's ticket was added last. With three tickets, 0 and 1 are asked for by Grete's
        // browser and 2 by Olav's.
        Browser& owner = i + 1 < tickets.size() ? first : second;
        EXPECT_TRUE(within(120s, [&] {
            json state = json::parse(owner.get("/vidora/api/render/" + tickets[i])->body, nullptr, false);
            return state.value("step", "") == "done";
        })) << tickets[i];
    }
    // With all three done, each has the folder it lacked while waiting.
    EXPECT_EQ(server.renderFolders(), tickets.size());
    EXPECT_TRUE(startRender(first, greedys.project).value("success", false)) << "the share is free again";
}

TEST(WebRenderLimits, ThumbnailsAreMadeByAPoolNoLargerThanTheCores) {
    const int frames = 48;
    // hardware_concurrency may give 0 when the number is unknown, so at least 1 is used.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // With 48 cores or more, 48 requests could not exceed the limit and the test would prove
    // nothing.
    ASSERT_LT(cores, static_cast<unsigned>(frames)) << "the machine has more cores than the test asks";
    // The pause keeps each child alive long enough for the count below, taken about every 20 ms,
    // to see it.
    StandInFfmpeg ffmpeg("sleep 0.3");
    ServerProcess server({"--ffmpeg", ffmpeg.program});
    Login mia = makeAccount(server, "Mia");
    Film film = exportFilm(server, mia, "Mias film", frames);
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(mia));

    std::atomic<int> done{0}, pictures{0};
    std::vector<std::thread> requests;
    for (long long image : film.images)
        requests.emplace_back([&, image] {
            Browser each(server);
            each.session = browser.session;
            auto reply = each.get("/vidora/thumb/" + std::to_string(image));
            // A JPEG starts with the bytes FF D8. The result adds 1 or 0.
            pictures += reply && reply->status == 200 && reply->body.rfind("\xFF\xD8", 0) == 0;
            // Counted for failed requests as well, so that the wait below ends when all have been
            // answered.
            ++done;
        });
    int most = 0;
    // The condition also takes the samples: each round keeps the highest number of children seen
    // so far.
    within(120s, [&] {
        most = std::max(most, server.childProcesses());
        return done == frames;
    });
    for (std::thread& request : requests)
        request.join();
    EXPECT_EQ(pictures, frames);
    // Shows that the sampling saw children at all; a count stuck at 0 would pass the upper limit
    // below.
    EXPECT_GE(most, 1);
    EXPECT_LE(most, static_cast<int>(cores)) << "ffmpeg children at once";
}

TEST(WebRenderLimits, AFilmDeletedWhileItsRendersRunOrWaitLeavesNoFolder) {
    StandInFfmpeg ffmpeg("touch \"$DIR/started\"\nwhile [ ! -e \"$DIR/go\" ]; do sleep 0.05; done");
    ServerProcess server({"--ffmpeg", ffmpeg.program, "--render-workers", "1"});
    Login mia = makeAccount(server, "Mia");
    Film film = exportFilm(server, mia, "Mias film", 2);
    Browser browser(server);
    ASSERT_TRUE(browser.logIn(mia));
    std::vector<std::string> tickets;
    for (int i = 0; i < 2; ++i) {
        json reply = startRender(browser, film.project);
        ASSERT_TRUE(reply.value("success", false)) << reply.dump();
        tickets.push_back(reply["job"]);
    }
    // The script leaves this file as it begins, so from here on the first render is held in its
    // loop and the only worker is taken.
    ASSERT_TRUE(within(30s, [&] { return ffmpeg.has("started"); })) << "the first runs, the second waits";
    // Deleted while the script still waits for "go", so neither render can have finished.
    ASSERT_EQ(browser.post("/vidora/api/films/" + std::to_string(film.project) + "/delete")->status, 200);
    for (const std::string& ticket : tickets)
        EXPECT_EQ(browser.get("/vidora/api/render/" + ticket)->status, 404) << "gone with its film";
    // Another film's render, behind both on the one worker: once it is done, they have had their turn.
    Film next = exportFilm(server, mia, "Næste film", 2);
    json after = startRender(browser, next.project);
    ASSERT_TRUE(after.value("success", false)) << after.dump();
    // Lets the held script go on only after the deletion and after the other film's render has
    // been queued.
    std::ofstream(ffmpeg.dir + "/go");
    EXPECT_TRUE(within(120s, [&] {
        json state = json::parse(browser.get("/vidora/api/render/" + after["job"].get<std::string>())->body,
                                 nullptr, false);
        return state.value("step", "") == "done";
    }));
    EXPECT_EQ(server.renderFolders(), 1u) << "only the other film's";
}
