// Several server processes on one database and one data folder, as behind a proxy; and a
// database that goes away while the server runs.
#include "BackendTest.h"
#include "DatabaseUrl.h"
#include "PostgresRig.h"
#include "ProcessRunner.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using nlohmann::json;

namespace {
json login(ServerProcess& server, const std::string& name, const std::string& password) {
    return server.action({{"action", "login"}, {"name", name}, {"password", password}, {"email", ""}});
}

json frame(ServerProcess& server, const std::string& folder, int number, const std::string& jpeg) {
    return server.upload({{"name", "app"},
                          {"action", "apptmp_imagesave"},
                          {"folder", folder},
                          {"imgNum", std::to_string(number)}},
                         jpeg);
}

std::string newFolder(ServerProcess& server) {
    json reply = server.action({{"action", "apptmp_project"}, {"name", "app"}});
    EXPECT_TRUE(reply["success"].get<bool>()) << reply.dump();
    return reply.value("folder", "");
}

} // namespace

class MultiProcess : public BackendTest {
protected:
    // A second process on the first one's database, data folder and clock.
    std::vector<std::string> besides(const ServerProcess& first, std::vector<std::string> extra = {}) {
        extra.insert(extra.end(), {"--data", first.dataDir(), "--clock-offset-file", first.clockFile()});
        return databaseArgs(extra);
    }
};
VIDORA_ON_EACH_BACKEND(MultiProcess);

TEST_P(MultiProcess, AnAccountMadeOnOneLogsInOnTheOtherAndFailuresCountOnBoth) {
    ServerProcess one(databaseArgs());
    ServerProcess two(besides(one));
    json created = one.action(
        {{"action", "create"}, {"name", "Åse"}, {"password", "hemmelig"}, {"email", "aase@skole.dk"}});
    ASSERT_TRUE(created["success"].get<bool>()) << created.dump();
    json there = login(two, "åse", "hemmelig");
    ASSERT_TRUE(there["success"].get<bool>()) << there.dump();
    EXPECT_EQ(there["ID"], created["ID"]);
    EXPECT_EQ(two.action({{"action", "create"}, {"name", "ÅSE"}, {"password", "x"}, {"email", "a@skole.dk"}})
                  .value("msg", ""),
              "alert_login_nametaken");

    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(login(i % 2 ? one : two, "Åse", "forkert")["success"].get<bool>());
    EXPECT_EQ(login(one, "Åse", "hemmelig").value("msg", ""), "alert_login_toomany")
        << "ten failures spread over two processes are ten";
    EXPECT_EQ(login(two, "Åse", "hemmelig").value("msg", ""), "alert_login_toomany");
}

TEST_P(MultiProcess, ARenderStartedOnOneIsServedByTheOther) {
    ServerProcess one(databaseArgs());
    ServerProcess two(besides(one));
    std::string folder = newFolder(one);
    json sound =
        two.upload({{"name", "app"}, {"action", "apptmp_sound"}, {"folder", folder}}, TestMedia::wav(0.5));
    ASSERT_TRUE(sound["success"].get<bool>()) << sound.dump();
    auto jpegs = TestMedia::jpegs(6);
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(frame(i % 2 ? one : two, folder, i + 1, jpegs[i])["success"].get<bool>());
    json render =
        one.action({{"action", "apptmp_render"}, {"name", "app"}, {"folder", folder}, {"fps", "12"}});
    ASSERT_TRUE(render["success"].get<bool>()) << render.dump() << one.operatorLog();
    EXPECT_EQ(render["frames"], 6);

    auto film = two.client().Get(("/render/" + folder + "/film.mp4").c_str());
    ASSERT_TRUE(film);
    EXPECT_EQ(film->status, 200);
    EXPECT_EQ(film->body, TestMedia::readFile(one.dataDir() + "/render/" + folder + "/film.mp4"));
    auto page = two.client().Post("/download.php", httplib::Params{{"folder", folder}, {"fromApp", "1"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
}

TEST_P(MultiProcess, TheFolderBudgetCountsTheUploadsOfBothProcesses) {
    auto jpegs = TestMedia::jpegs(4);
    std::size_t budget = jpegs[0].size() + jpegs[1].size() + jpegs[2].size() + 10;
    std::vector<std::string> limit = {"--max-render-bytes", std::to_string(budget)};
    ServerProcess one(databaseArgs(limit));
    ServerProcess two(besides(one, limit));
    std::string folder = newFolder(one);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(frame(i % 2 ? two : one, folder, i + 1, jpegs[i])["success"].get<bool>());
    json over = frame(two, folder, 4, jpegs[3]);
    EXPECT_FALSE(over["success"].get<bool>()) << "each process alone holds less than the budget";
    EXPECT_NE(over.value("error", "").find("too large"), std::string::npos) << over.dump();
}

TEST_P(MultiProcess, TheExpirySweepRunsOnceForBoth) {
    ServerProcess one(databaseArgs());
    ServerProcess two(besides(one));
    std::string folder = newFolder(one);
    ASSERT_TRUE(frame(two, folder, 1, TestMedia::jpegs(1)[0])["success"].get<bool>());
    one.advanceClock(25 * 3600); // both processes read this clock
    newFolder(one);
    EXPECT_FALSE(std::filesystem::exists(one.dataDir() + "/render/" + folder)) << "swept by the first";

    // An expired folder that only a second sweep within the interval would find.
    std::string late = one.dataDir() + "/render/" + std::string(32, 'a');
    std::filesystem::create_directories(late);
    std::ofstream(late + "/created") << 1;
    newFolder(two);
    EXPECT_TRUE(std::filesystem::exists(late)) << "the second process does not sweep again";
    one.advanceClock(601);
    newFolder(two);
    EXPECT_FALSE(std::filesystem::exists(late)) << "its turn after the interval";
    std::string logs = one.operatorLog() + two.operatorLog();
    EXPECT_EQ(count(logs, "expired render folders"), 2) << logs;
}

TEST(PostgresOutage, RequestsFailWhileTheDatabaseIsDownAndWorkOnceItIsBack) {
    std::string out, dir, url;
    if (!PostgresRig::adminUrl() || !std::getenv("VIDORA_PG_RIG")) GTEST_SKIP() << PostgresRig::kMissing;
    ASSERT_TRUE(PostgresRig::start("", dir, url, out)) << out;
    struct Cluster { // stopped and removed also when an assertion ends the test early
        std::string dir;
        ~Cluster() {
            std::string ignored;
            PostgresRig::script("stop", dir, ignored);
            std::filesystem::remove_all(dir);
        }
    } cluster{dir};
    {
        ServerProcess server({"--database", url});
        ASSERT_TRUE(server
                        .action({{"action", "create"},
                                 {"name", "Bo"},
                                 {"password", "kode"},
                                 {"email", "bo@skole.dk"}})["success"]
                        .get<bool>());
        ASSERT_TRUE(PostgresRig::script("stop", dir, out)) << out;
        json down = login(server, "Bo", "kode");
        EXPECT_FALSE(down["success"].get<bool>()) << down.dump();
        EXPECT_NE(down.value("error", "").find("database"), std::string::npos) << down.dump();
        EXPECT_TRUE(server.action({{"action", "filmbrowser"}})["success"].get<bool>()) << "the server is up";
        ASSERT_TRUE(PostgresRig::script("start", dir, out)) << out;
        json back = login(server, "Bo", "kode");
        EXPECT_TRUE(back["success"].get<bool>()) << back.dump() << server.operatorLog();
    }
}

TEST(DatabaseChoice, AnUnreachableOrBadDatabaseStopsTheStartWithoutShowingThePassword) {
    std::string out = std::filesystem::temp_directory_path() / ("vidora-db-" + std::to_string(getpid()));
    std::string data = out + ".data";
    ProcessResult unreachable =
        ProcessRunner::run({VIDORA_SERVER_BINARY, "--port", "0", "--data", data, "--database",
                            "postgresql://vidora:TopSecret@127.0.0.1:1/x"},
                           {}, out, 60);
    std::string text = TestMedia::readFile(out);
    EXPECT_EQ(unreachable.exitCode, 1) << text;
    EXPECT_NE(text.find("cannot reach the database"), std::string::npos) << text;
    EXPECT_EQ(text.find("TopSecret"), std::string::npos) << text;
    ProcessResult bad =
        ProcessRunner::run({VIDORA_SERVER_BINARY, "--data", data, "--database", "mysql://x"}, {}, out, 60);
    EXPECT_EQ(bad.exitCode, 2);
    std::filesystem::remove(out);
    std::filesystem::remove_all(data);
}

TEST(DatabaseUrl, PasswordsAreHiddenInEveryForm) {
    struct Case {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"postgresql://vidora:s3cret@db.kommune.dk:5432/vidora",
         "postgresql://vidora:***@db.kommune.dk:5432/vidora"},
        {"postgres://vidora@db/vidora?sslmode=require&password=s3cret",
         "postgres://vidora@db/vidora?sslmode=require&password=***"},
        {"host=db user=vidora password=s3cret dbname=vidora",
         "host=db user=vidora password=*** dbname=vidora"},
        {"host=db password = 'se cret' dbname=vidora", "host=db password = *** dbname=vidora"},
        {"postgresql://vidora@/vidora?host=/run/postgresql",
         "postgresql://vidora@/vidora?host=/run/postgresql"},
        {"sqlite:/srv/vidora/vidora.sqlite", "sqlite:/srv/vidora/vidora.sqlite"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatabaseUrl::redacted(c.url), c.shown) << c.url;
    EXPECT_TRUE(DatabaseUrl::isValid("sqlite:x.sqlite"));
    EXPECT_FALSE(DatabaseUrl::isValid("sqlite:"));
    EXPECT_FALSE(DatabaseUrl::isValid("mysql://x"));
}
