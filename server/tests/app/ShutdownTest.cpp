// A stop as the service manager makes it (SIGTERM): the requests under way are answered, then the
// server ends cleanly.
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <sys/wait.h>
#include <thread>

using nlohmann::json;

TEST(Shutdown, SigtermAnswersTheRenderUnderWayThenEndsCleanly) {
    // Encoding only at the render request, so that the request is still running when the signal
    // comes.
    ServerProcess server({"--encoder-idle", "0"});
    json project = server.action({{"action", "apptmp_project"}, {"name", "apprender"}});
    ASSERT_TRUE(project.value("success", false)) << project.dump();
    const std::string folder = project["folder"];
    ASSERT_TRUE(server
                    .upload({{"name", "apprender"}, {"action", "apptmp_sound"}, {"folder", folder}},
                            TestMedia::wav(10.0))["success"]
                    .get<bool>());
    const auto jpegs = TestMedia::jpegs(120);
    for (int i = 0; i < 120; ++i)
        ASSERT_TRUE(server
                        .upload({{"name", "apprender"},
                                 {"action", "apptmp_imagesave"},
                                 {"folder", folder},
                                 {"imgNum", std::to_string(i + 1)}},
                                jpegs[i])["success"]
                        .get<bool>());

    auto rendered = std::async(std::launch::async, [&] {
        httplib::Client client(server.baseUrl());
        client.set_read_timeout(std::chrono::seconds(120));
        auto reply = client.Post("/scripts/data.php", httplib::Params{{"action", "apptmp_render"},
                                                                      {"name", "apprender"},
                                                                      {"folder", folder},
                                                                      {"fps", "12"}});
        return reply ? json::parse(reply->body, nullptr, false) : json();
    });
    // The render is under way once its ffmpeg runs.
    for (int i = 0; i < 2000 && server.childProcesses() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GT(server.childProcesses(), 0) << server.operatorLog();

    int status = server.stop();
    json reply = rendered.get();
    EXPECT_TRUE(reply.value("success", false)) << reply.dump();
    EXPECT_EQ(reply.value("frames", 0), 120) << reply.dump();
    ASSERT_NE(status, -1) << "the server did not end";
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
