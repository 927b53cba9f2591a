// The film browser, its files, the log endpoint and the action endpoint's edges.
#include "BackendTest.h"
#include "ProcessRunner.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <unistd.h>

using nlohmann::json;

// The four fixtures add nothing to the base class. They are separate so that each group of tests
// has its own name, and each group is run on every backend.
class FilmBrowser : public BackendTest {};
VIDORA_ON_EACH_BACKEND(FilmBrowser);
class ActionEndpoint : public BackendTest {};
VIDORA_ON_EACH_BACKEND(ActionEndpoint);
class LogEndpoint : public BackendTest {};
VIDORA_ON_EACH_BACKEND(LogEndpoint);
class CommandLine : public BackendTest {};
VIDORA_ON_EACH_BACKEND(CommandLine);

TEST_P(FilmBrowser, ListsAtLeastTwoFilmsPerCategoryWithFilesBehindThem) {
    ServerProcess server(databaseArgs());
    json reply = server.action({{"action", "filmbrowser"}});
    ASSERT_TRUE(reply["success"].get<bool>());
    ASSERT_TRUE(reply["list"].is_array());
    // Counts the films by category as they come, to be checked after the loop.
    std::map<std::string, int> perCategory;
    std::set<long long> ids;
    for (const json& film : reply["list"]) {
        ++perCategory[film["category"]];
        // insert reports whether the id was new, so one seen before fails here.
        EXPECT_TRUE(ids.insert(film["ID"].get<long long>()).second) << "ids are unique";
        for (const char* key : {"title", "text", "infoURL"})
            EXPECT_TRUE(film[key].is_string()) << key;
        for (const char* key : {"thumb", "nativeURL", "nonNativeURL"}) {
            // The paths in the list are relative to "/_filmbrowser/". Each file is fetched for
            // real, so an entry without a file behind it fails.
            auto file = server.client().Get(("/_filmbrowser/" + film[key].get<std::string>()).c_str());
            ASSERT_TRUE(file);
            EXPECT_EQ(file->status, 200) << film[key];
            EXPECT_EQ(file->get_header_value("Content-Type"),
                      key == std::string("thumb") ? "image/jpeg" : "video/mp4");
        }
        // The address may be empty. If it is not, it must begin with this server's own base
        // address, which is then cut off to leave the path for the client.
        std::string info = film["infoURL"];
        if (!info.empty()) {
            ASSERT_EQ(info.rfind(server.baseUrl(), 0), 0u) << info;
            auto page = server.client().Get(info.substr(server.baseUrl().size()).c_str());
            ASSERT_TRUE(page);
            EXPECT_EQ(page->status, 200) << info;
        }
    }
    for (const char* category :
         {"inspiration_category_1", "inspiration_category_2", "inspiration_category_3"})
        EXPECT_GE(perCategory[category], 2) << category;
    // Looking up a category in the loop above would add a missing one with a count of 0, so the
    // three names are in the map by now. A size of three then means that no film has a category
    // outside them.
    EXPECT_EQ(perCategory.size(), 3u);
}

TEST_P(FilmBrowser, PathsNeverLeaveTheContentFolder) {
    ServerProcess server(databaseArgs());
    // A link inside the content folder that points out of it must not be followed either.
    std::string outside = server.workDir() + "/secret.jpg";
    std::ofstream(outside) << "secret";
    // Climbing paths, plain and percent-encoded, an absolute path after a double slash, the
    // manifest, a bare folder and a film that is not there: the same 404 for each, so the reply
    // does not tell what exists.
    for (const char* path :
         {"/_filmbrowser/../server.log", "/_filmbrowser/%2e%2e/%2e%2e/etc/passwd",
          "/_filmbrowser/films/../../CMakeLists.txt", "/_filmbrowser//etc/passwd",
          "/_filmbrowser/manifest.json", "/_filmbrowser/films/", "/_filmbrowser/films/nope.mp4",
          "/_filmbrowser/films%2f..%2f..%2fCMakeLists.txt"}) {
        auto reply = server.client().Get(path);
        ASSERT_TRUE(reply) << path;
        EXPECT_EQ(reply->status, 404) << path;
        EXPECT_EQ(reply->body.find("secret"), std::string::npos);
    }
}

TEST_P(ActionEndpoint, UnknownOrMissingActionIsAFailureReply) {
    ServerProcess server(databaseArgs());
    // An empty action, a made-up one and one that looks like a path are all answered in JSON with
    // an error text.
    for (const char* action : {"", "drop table users", "../download"}) {
        json reply = server.action({{"action", action}});
        EXPECT_FALSE(reply["success"].get<bool>()) << action;
        EXPECT_TRUE(reply.contains("error"));
    }
    auto bare = server.client().Post("/scripts/data.php", "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(bare);
    // The failure is told in the body and the HTTP status stays 200, unlike an unknown script,
    // which gets a 404.
    EXPECT_EQ(bare->status, 200);
    EXPECT_FALSE(json::parse(bare->body)["success"].get<bool>());
    auto unknown = server.client().Get("/scripts/other.php");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
}

TEST_P(LogEndpoint, StoresMessagesWithTimeAndAddressCappedInSizeAndRate) {
    ServerProcess server(databaseArgs());
    // Sends one message and gives back the parsed reply; the tests below read "success" and "cut"
    // from it.
    auto post = [&](const std::string& message) {
        auto reply = server.client().Post("/swf_log/register.php", httplib::Params{{"message", message}});
        EXPECT_TRUE(reply);
        return json::parse(reply->body);
    };
    EXPECT_TRUE(post("[Tarn] onUncaughtError\nCapabilities: language:da")["success"].get<bool>());
    // Far above the size that is stored, so the server shortens it. It still counts as a success,
    // and "cut" tells the sender.
    json cut = post(std::string(100000, 'x'));
    EXPECT_TRUE(cut["success"].get<bool>());
    EXPECT_TRUE(cut.value("cut", false));
    EXPECT_FALSE(post("")["success"].get<bool>());
    int posts = 3; // the refused empty one counts as well
    // Starting from 3, another 27 posts succeed and bring the count to 30; the next is refused and
    // ends the loop. The bound of 40 ends it if no limit is working.
    while (posts < 40 && post("entry " + std::to_string(posts))["success"].get<bool>())
        ++posts;
    EXPECT_EQ(posts, 30) << "30 posts a minute from one address";
    // One second more than the minute, so the earlier posts no longer count against the address.
    server.advanceClock(61);
    EXPECT_TRUE(post("after a minute")["success"].get<bool>());

    // The entries are in the database, read here through the server's own storage class.
    auto entries = openStorage(server)->newestLogEntries(100);
    // Two before the empty message, 27 in the loop and one after the minute. The empty one and the
    // one over the limit were not stored, so that this is 30 again has nothing to do with the
    // limit.
    ASSERT_EQ(entries.size(), 30u);
    // The entries come newest first, so the first one stored is at the back and the long one just
    // before it.
    const LogRecord& first = entries.back();
    EXPECT_EQ(first.message, "[Tarn] onUncaughtError\nCapabilities: language:da");
    EXPECT_EQ(first.address, "127.0.0.1");
    EXPECT_GT(first.time, 1700000000);
    const LogRecord& big = entries[entries.size() - 2];
    // 16 KiB of the message are kept, and the ten bytes more leave room for the mark at the end
    // that shows it was cut.
    EXPECT_LE(big.message.size(), 16 * 1024 + 10);
    EXPECT_EQ(big.message.substr(big.message.size() - 5), "[cut]");
}

TEST(ShippedServer, NeitherListsNorTakesTheOptionsMeantForTests) {
    // The process id in the name keeps test programs that run at the same time from writing to one
    // file.
    std::string out = std::filesystem::temp_directory_path() / ("vidora-shipped-" + std::to_string(getpid()));
    ProcessResult help = ProcessRunner::run({VIDORA_SHIPPED_SERVER_BINARY, "--help"}, {}, out, 30);
    EXPECT_EQ(help.exitCode, 0);
    std::string text = TestMedia::readFile(out);
    EXPECT_NE(text.find("--data"), std::string::npos) << text;
    EXPECT_EQ(text.find("--clock-offset-file"), std::string::npos) << text;
    EXPECT_EQ(text.find("VIDORA_CLOCK_OFFSET_FILE"), std::string::npos) << text;
    // Exit code 2 stands for a command line the server does not accept, so the option is refused
    // rather than ignored.
    EXPECT_EQ(ProcessRunner::run({VIDORA_SHIPPED_SERVER_BINARY, "--data", "x", "--clock-offset-file", out},
                                 {}, out, 30)
                  .exitCode,
              2)
        << "an unknown option there";
    std::filesystem::remove(out);
}

TEST(ShippedServer, ListsTheTutorialFilmsWithoutAContentOption) {
    // Built and run from the build tree: the repository's films.
    std::ifstream manifestFile(std::string(VIDORA_SERVER_CONTENT) + "/manifest.json");
    // Counted from the manifest itself, so adding a film to the repository does not break the
    // test.
    const std::size_t repositoryFilms = json::parse(manifestFile)["films"].size();
    {
        // Started without arguments, so the server has to find the films by itself. The block
        // stops it before the installed ones are tried.
        ServerProcess shipped(ServerProcess::Program{VIDORA_SHIPPED_SERVER_BINARY}, {});
        json reply = shipped.action({{"action", "filmbrowser"}});
        EXPECT_EQ(reply["list"].size(), repositoryFilms) << reply.dump() << shipped.operatorLog();
    }

    // Installed under a prefix: the films installed beside it, not those of the source tree.
    namespace fs = std::filesystem;
    // The content may lie in either of two places under the prefix. Each round builds a whole
    // installation with one of them.
    for (const char* contentUnderPrefix : {"share/vidora-server/content", "share/vidora-server"}) {
        SCOPED_TRACE(contentUnderPrefix);
        fs::path prefix = fs::temp_directory_path() / ("vidora-prefix-" + std::to_string(getpid()));
        fs::path content = prefix / contentUnderPrefix;
        fs::create_directories(prefix / "bin");
        fs::create_directories(content / "films");
        fs::create_directories(content / "thumbs");
        fs::copy_file(VIDORA_SHIPPED_SERVER_BINARY, prefix / "bin" / "vidora-server");
        // The unnamed stream is closed at the end of the statement, so the bytes are in the file
        // before the server starts.
        std::ofstream(content / "films" / "bold.mp4") << "film";
        std::ofstream(content / "thumbs" / "bold.jpg") << "thumb";
        // A single film with a title of its own, so that a list taken from anywhere else can be
        // told apart from this one.
        std::ofstream(content / "manifest.json")
            << R"({"films":[{"ID":7,"category":"inspiration_category_1","title":"Installeret film","text":"",)"
               R"("thumb":"thumbs/bold.jpg","nativeURL":"films/bold.mp4","nonNativeURL":"films/bold.mp4"}]})";
        {
            // In a block of its own so that the server has stopped before its folder is removed.
            ServerProcess installed(ServerProcess::Program{(prefix / "bin" / "vidora-server").string()}, {});
            json list = installed.action({{"action", "filmbrowser"}})["list"];
            ASSERT_EQ(list.size(), 1u) << list.dump() << installed.operatorLog();
            EXPECT_EQ(list[0]["title"], "Installeret film");
            auto thumb = installed.client().Get("/_filmbrowser/thumbs/bold.jpg");
            ASSERT_TRUE(thumb);
            // The list alone would not show where the files are served from; the body written
            // above does.
            EXPECT_EQ(thumb->body, "thumb");
        }
        // Both rounds use the same prefix name, and copy_file fails on a file that already exists,
        // so the folder must be gone before the next round.
        fs::remove_all(prefix);
    }
}

TEST_P(CommandLine, HelpBadFlagsAndABusyPort) {
    std::string out = std::filesystem::temp_directory_path() / ("vidora-help-" + std::to_string(getpid()));
    ProcessResult help = ProcessRunner::run({VIDORA_SERVER_BINARY, "--help"}, {}, out, 30);
    EXPECT_EQ(help.exitCode, 0);
    std::string text = TestMedia::readFile(out);
    for (const char* flag : {"--port", "--bind", "--data", "--content", "--public-url", "--mail-command"})
        EXPECT_NE(text.find(flag), std::string::npos) << flag;
    EXPECT_NE(text.find("--clock-offset-file"), std::string::npos) << "the tests' build has it";
    // The port is not a number, which is refused as a bad command line before any server starts.
    EXPECT_EQ(
        ProcessRunner::run({VIDORA_SERVER_BINARY, "--data", "x", "--port", "http"}, {}, out, 30).exitCode, 2);
    EXPECT_EQ(ProcessRunner::run({VIDORA_SERVER_BINARY, "--port", "1"}, {}, out, 30).exitCode, 2)
        << "no --data";

    // The first server holds the port. The second is given the same port but a data folder of its
    // own, so the port is the only thing they can clash over.
    ServerProcess first(databaseArgs());
    ProcessResult busy = ProcessRunner::run(
        {VIDORA_SERVER_BINARY, "--port", std::to_string(first.port()), "--data", first.workDir() + "/second"},
        {}, out, 30);
    // Exit code 1 tells a server that could not start from one that was called wrongly, which ends
    // with 2.
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_NE(TestMedia::readFile(out).find("cannot listen"), std::string::npos);
    std::filesystem::remove(out);
}
