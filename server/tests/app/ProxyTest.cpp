// The shipped nginx configuration in front of two server processes on one database and data
// folder, as a municipality runs them: requests are spread over both, every request is answered
// with one of them stopped or killed, and the limits per address count the tablet's address nginx passes on.
#include "BackendTest.h"
#include "NginxRig.h"
#include "RawConnection.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {
struct Reply {
    int status = 0;
    std::string body;
};

// One request with "Connection: close" from `source` through nginx.
Reply exchange(int port, const std::string& source, const std::string& request) {
    RawConnection connection(port, source);
    if (!connection.send(request)) return {};
    auto reply = connection.reply(30s);
    if (!reply || reply->size() < 12) return {};
    std::size_t body = reply->find("\r\n\r\n");
    return {std::atoi(reply->c_str() + 9),
            body == std::string::npos ? std::string() : reply->substr(body + 4)};
}

std::string get(const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: studie.skolen.local\r\nConnection: close\r\n\r\n";
}

std::string post(const std::map<std::string, std::string>& form, const std::string& headers = "") {
    const std::string body = ServerProcess::queryString(form).substr(1);
    return "POST /scripts/data.php HTTP/1.1\r\nHost: studie.skolen.local\r\nConnection: close\r\n"
           "Content-Type: application/x-www-form-urlencoded\r\n" +
           headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A raw upload as the app sends it: the variables in the query string, the file as the body.
std::string upload(const std::map<std::string, std::string>& query, const std::string& body) {
    return "POST /scripts/data.php" + ServerProcess::queryString(query) +
           " HTTP/1.1\r\nHost: studie.skolen.local\r\nConnection: close\r\n"
           "Content-Type: application/octet-stream\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

bool succeeded(const Reply& reply) {
    json body = json::parse(reply.body, nullptr, false);
    return reply.status == 200 && body.is_object() && body.value("success", false);
}

} // namespace

class Proxy : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        if (!IsSkipped() && !NginxRig::available()) GTEST_SKIP() << "no nginx (scripts/setup.sh installs it)";
    }
    // Each process trusts nginx, on this machine. On SQLite the processes share the data folder
    // (one machine); on PostgreSQL each has a data folder of its own, as on two machines, and they
    // share the media store: `store_` "folder" (the first one's folder, as a network filesystem
    // mounted on both) or "database".
    std::vector<std::string> first() {
        std::vector<std::string> args = {"--trusted-proxies", "127.0.0.1"};
        if (store_ == "database") args.insert(args.end(), {"--media-store", "database"});
        return databaseArgs(args);
    }
    std::vector<std::string> besides(const ServerProcess& one) {
        std::vector<std::string> args = {"--trusted-proxies", "127.0.0.1", "--clock-offset-file",
                                         one.clockFile()};
        if (store_.empty()) args.insert(args.end(), {"--data", one.dataDir()});
        if (store_ == "folder") args.insert(args.end(), {"--media-folder", one.dataDir()});
        if (store_ == "database") args.insert(args.end(), {"--media-store", "database"});
        return databaseArgs(args);
    }
    std::vector<std::string> stores() const {
        return onPostgres() ? std::vector<std::string>{"folder", "database"} : std::vector<std::string>{""};
    }
    std::string store_;
};
VIDORA_ON_EACH_BACKEND(Proxy);

TEST_P(Proxy, EveryRequestIsAnsweredWithOneProcessStoppedOrKilled) {
    struct Way {
        const char* what;
        void (*end)(ServerProcess&);
    };
    for (const std::string& store : stores())
        for (Way way : {Way{"stopped", [](ServerProcess& process) { EXPECT_EQ(process.stop(), 0); }},
                        Way{"killed", [](ServerProcess& process) { process.crash(); }}}) {
            SCOPED_TRACE(std::string(way.what) + (store.empty() ? "" : ", media store: " + store));
            store_ = store;
            ServerProcess one(first());
            ServerProcess two(besides(one));
            NginxRig nginx({one.port(), two.port()});
            const int port = nginx.port();
            const std::string name = std::string("Sofie ") + way.what + (store.empty() ? "" : " " + store);
            ASSERT_TRUE(succeeded(exchange(port, "127.0.0.5",
                                           post({{"action", "create"},
                                                 {"name", name},
                                                 {"password", "Sofies kode"},
                                                 {"email", "sofie@skole.dk"}}))))
                << nginx.errorLog();
            struct Step {
                const char* what;
                std::string request;
                bool json;
            };
            const std::vector<Step> steps = {
                {"the health check", get("/health"), false},
                {"the film list", post({{"action", "filmbrowser"}}), true},
                {"the app's login", post({{"action", "login"}, {"name", name}, {"password", "Sofies kode"}}),
                 true},
                {"the web version's login page", get("/vidora/login"), false},
                {"the front page", get("/"), false},
            };
            // A film's frames, one a round, into a render folder made through nginx.
            Reply made = exchange(port, "127.0.0.5", post({{"action", "apptmp_project"}, {"name", "app"}}));
            ASSERT_TRUE(succeeded(made)) << made.body;
            const std::string folder = json::parse(made.body).value("folder", "");
            const std::string frame = TestMedia::jpegs(1)[0];
            int frames = 0;
            auto round = [&](const char* when) {
                Reply sent = exchange(port, "127.0.0.5",
                                      upload({{"name", "app"},
                                              {"action", "apptmp_imagesave"},
                                              {"folder", folder},
                                              {"imgNum", std::to_string(++frames)}},
                                             frame));
                EXPECT_TRUE(succeeded(sent)) << when << ": frame " << frames << ": " << sent.body;
                for (const Step& step : steps) {
                    Reply reply = exchange(port, "127.0.0.5", step.request);
                    EXPECT_EQ(reply.status, 200) << when << ": " << step.what << "\n" << nginx.errorLog();
                    if (step.json) {
                        EXPECT_TRUE(succeeded(reply)) << when << ": " << step.what << ": " << reply.body;
                    }
                }
            };
            for (int n = 0; n < 6; ++n)
                round("both running");
            // Every request of a round is logged but the health check, each line with the client.
            const std::string client = "127.0.0.5 ";
            const int logged = static_cast<int>(steps.size());
            EXPECT_GE(count(one.operatorLog(), client), logged) << "the requests are spread";
            EXPECT_GE(count(two.operatorLog(), client), logged) << "the requests are spread";
            EXPECT_NE(two.operatorLog().find("127.0.0.5 POST /scripts/data.php"), std::string::npos)
                << "the process sees the tablet's address, not nginx's";
            EXPECT_EQ(exchange(port, "127.0.0.5", get("/health")).body, "ok\n");
            EXPECT_EQ(one.operatorLog().find("/health"), std::string::npos)
                << "a health check that passed is no news";

            way.end(one);
            const int before = count(two.operatorLog(), client);
            for (int n = 0; n < 6; ++n)
                round("one process gone");
            EXPECT_EQ(count(two.operatorLog(), client), before + 6 * logged) << "the other answered them all";
        }
}

TEST_P(Proxy, FailedLoginsCountPerTabletOverBothProcesses) {
    ServerProcess one(first());
    ServerProcess two(besides(one));
    NginxRig nginx({one.port(), two.port()});
    auto login = [&](const std::string& tablet, const std::string& headers = "") {
        Reply reply = exchange(nginx.port(), tablet,
                               post({{"action", "login"}, {"name", "Ingen"}, {"password", "gæt"}}, headers));
        return json::parse(reply.body, nullptr, false)
            .value("msg", "(no msg: " + std::to_string(reply.status) + ")");
    };
    // Each failure made up another address for itself; nginx appends the real one, which counts.
    for (int n = 0; n < 10; ++n)
        ASSERT_EQ(login("127.0.0.5", "X-Forwarded-For: 10.1.2." + std::to_string(n) + "\r\n"),
                  "alert_login_usernotfound")
            << n;
    EXPECT_EQ(login("127.0.0.5", "X-Real-IP: 10.9.9.9\r\n"), "alert_login_toomany");
    EXPECT_EQ(login("127.0.0.5"), "alert_login_toomany") << "ten failures on two processes are ten";
    EXPECT_EQ(login("127.0.0.6"), "alert_login_usernotfound") << "the next tablet is not held";
    const std::string failure = "127.0.0.5 POST /scripts/data.php status=200 in=0";
    EXPECT_GE(count(one.operatorLog(), failure), 1) << "the failures went to both processes";
    EXPECT_GE(count(two.operatorLog(), failure), 1) << "the failures went to both processes";
}
