// Clients that send slowly, too much, or in one go: every request is read whole, within its
// deadlines, before it takes one of the server's workers.
#include "RawConnection.h"
#include "ServerProcess.h"
#include "TestMedia.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <thread>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {
// A small, complete form post that the tests use as a probe: while other connections trickle, stay
// silent or fill their address's quota, a successful film list shows that a worker was still free
// to answer. Slow clients are made by slowConnections or by hand, and stay open for as long as the
// vector that owns them. Replies are read through replyBody, which turns a missing one into a
// failed check instead of an exception. The later tests turn to refusals from the head, pipelined
// requests and the server's memory.
std::string filmListRequest() {
    std::string body = "action=filmbrowser";
    return "POST /scripts/data.php HTTP/1.1\r\nHost: t\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A missing reply, broken JSON and JSON that is no object all become an empty object, because
// value() throws on anything else. Callers therefore choose a default that fails their check, such
// as false where success is expected.
json replyBody(const std::optional<std::string>& reply) {
    json body = reply ? json::parse(reply->substr(reply->find("\r\n\r\n") + 4), nullptr, false) : json();
    return body.is_object() ? body : json::object();
}

// More than the server's workers: each would hold one for as long as it trickles.
std::vector<std::unique_ptr<RawConnection>> slowConnections(int port, int count) {
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < count; ++i) {
        std::string source = "127.0.0." + std::to_string(2 + i % 6);
        auto connection = std::make_unique<RawConnection>(port, source);
        EXPECT_TRUE(connection->connected()) << source;
        // A third of the connections finish their head and then send 7 of the 5000 bytes they
        // declared; the others stop in the middle of a header line. Both the reading of heads and
        // the reading of bodies are held up this way.
        if (i % 3 == 2)
            connection->send("POST /scripts/data.php HTTP/1.1\r\nHost: t\r\nContent-Type: "
                             "application/x-www-form-urlencoded\r\nContent-Length: 5000\r\n\r\naction=");
        else
            connection->send("POST /scripts/data.php HTTP/1.1\r\nHost: t\r\nX-Slow: ");
        // The vector owns the connections, so the caller must keep it for as long as they are to
        // stay open.
        slow.push_back(std::move(connection));
    }
    return slow;
}

// Reads the resident size from the process's status file in /proc, where the line looks like
// "VmRSS:   12345 kB". stol skips the leading blanks and stops at the unit, which gives 12345. The
// result is -1 when no such line is found.
long residentKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}
} // namespace

TEST(SlowClients, TheFilmListIsAnsweredBesideSlowConnectionsAndTheSlowOnesAreClosed) {
    ServerProcess server;
    auto slow = slowConnections(server.port(), 150);
    // Each probe opens a connection of its own, so a success does not depend on a worker that an
    // earlier probe had already won.
    for (int probe = 0; probe < 3; ++probe) {
        RawConnection client(server.port());
        ASSERT_TRUE(client.send(filmListRequest()));
        // Generous: it is about being answered at all, not about how fast.
        json reply = replyBody(client.reply(20s));
        EXPECT_TRUE(reply.value("success", false)) << "probe " << probe << " unanswered beside slow clients";
    }
    int closed = 0;
    // The connections were opened together, so their deadlines run side by side. The wait is up to
    // 40 seconds until a first one has closed; after that the others should be due as well, and 5
    // seconds each is enough.
    for (auto& connection : slow)
        closed += connection->closedWithin(closed == 0 ? 40s : 5s, 'x') ? 1 : 0;
    EXPECT_EQ(closed, 150) << "every slow connection is closed, though it kept sending a byte a second";
}

// The same after a first request answered on each connection: a next request trickled, or none
// at all, holds no worker either (a worker waits only a moment for a connection's next request).
TEST(SlowClients, SlowOrMissingNextRequestsOnKeptAliveConnectionsHoldNoWorker) {
    // All 150 connections get through one request first, so what is tested is the wait between
    // requests and not the wait for a first one.
    ServerProcess server;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 150; ++i) {
        auto connection =
            std::make_unique<RawConnection>(server.port(), "127.0.0." + std::to_string(2 + i % 6));
        ASSERT_TRUE(connection->send("GET /vidora/film HTTP/1.1\r\nHost: t\r\n\r\n"));
        auto first = connection->reply(20s);
        // rfind with position 0 looks only at the start of the text, so this asks whether the
        // reply begins with that status.
        ASSERT_TRUE(first && first->rfind("HTTP/1.1 200", 0) == 0) << "connection " << i;
        // Two of three send nothing more (more of them than the server has workers).
        if (i % 3 == 2) connection->send("POST /scripts/data.php HTTP/1.1\r\nHost: t\r\nX-Slow: ");
        slow.push_back(std::move(connection));
    }
    for (int probe = 0; probe < 3; ++probe) {
        RawConnection client(server.port());
        ASSERT_TRUE(client.send(filmListRequest()));
        EXPECT_TRUE(replyBody(client.reply(20s)).value("success", false)) << "probe " << probe;
    }
    int closed = 0;
    // The index repeats the split made above: the third that began a second request go on with
    // 'x', while the silent two thirds are given '\0'. Both kinds must be closed, 50 and 100 of
    // them.
    for (std::size_t i = 0; i < slow.size(); ++i)
        closed += slow[i]->closedWithin(closed == 0 ? 40s : 5s, i % 3 == 2 ? 'x' : '\0') ? 1 : 0;
    EXPECT_EQ(closed, 150);
}

// Requests one after another on one connection, each sent once the last reply is read, whole or
// in pieces, with or without a body: each gets its own reply.
TEST(SlowClients, EachNextRequestOnAConnectionIsAnsweredHoweverItArrives) {
    ServerProcess server;
    RawConnection client(server.port());
    const std::string page = "GET /vidora/film HTTP/1.1\r\nHost: t\r\n\r\n";
    // The phrase is looked for as well as the status, so that some other page answered with 200
    // does not pass for the film page.
    auto isPage = [](const std::optional<std::string>& reply) {
        return reply && reply->rfind("HTTP/1.1 200", 0) == 0 &&
               reply->find("Godt i gang") != std::string::npos;
    };
    struct Step {
        const char* what;
        std::vector<std::string> pieces; // sent with a pause between them
        bool list;                       // the film list's JSON, else the film page
    };
    // The order matters at the end: "two at once" leaves a second reply unread on the connection,
    // so it must stay the last step. In "a head cut before its end" the first piece lacks just the
    // final CR LF, so the head is complete only when the second piece arrives.
    const std::vector<Step> steps = {
        {"whole", {page}, false},
        {"whole again, right behind", {page}, false},
        {"a head in two pieces", {page.substr(0, 10), page.substr(10)}, false},
        {"a head cut before its end", {page.substr(0, page.size() - 2), page.substr(page.size() - 2)}, false},
        {"with a body", {filmListRequest()}, true},
        {"with a body sent after its head",
         {filmListRequest().substr(0, filmListRequest().find("\r\n\r\n") + 4),
          filmListRequest().substr(filmListRequest().find("\r\n\r\n") + 4)},
         true},
        {"two at once", {page + page}, false},
    };
    for (const Step& step : steps) {
        for (std::size_t i = 0; i < step.pieces.size(); ++i) {
            if (i > 0) std::this_thread::sleep_for(50ms); // longer than a worker waits for a request
            ASSERT_TRUE(client.send(step.pieces[i])) << step.what;
        }
        // One reply is read for each step before the next is sent; a reply too many or too few
        // would shift the ones after it and show up as the wrong kind.
        auto reply = client.reply(20s);
        if (step.list)
            EXPECT_TRUE(replyBody(reply).value("success", false)) << step.what;
        else
            EXPECT_TRUE(isPage(reply)) << step.what;
    }
    EXPECT_TRUE(isPage(client.reply(20s))) << "the second of two at once";
}

TEST(SlowClients, OneAddressHoldsABoundedNumberOfConnections) {
    ServerProcess server({"--max-connections-per-address", "4"});
    std::vector<std::unique_ptr<RawConnection>> held;
    // These four send nothing yet; being open is enough to use up the address's bound of 4.
    for (int i = 0; i < 4; ++i)
        held.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.9"));
    RawConnection over(server.port(), "127.0.0.9");
    // The fifth connection has sent no request, so the 503 is given for the connection itself.
    std::optional<std::string> refusal = over.reply(10s);
    ASSERT_TRUE(refusal) << "the connection beyond the bound is answered and closed";
    EXPECT_EQ(refusal->rfind("HTTP/1.1 503", 0), 0u) << *refusal;
    EXPECT_FALSE(replyBody(refusal).value("success", true));

    RawConnection other(server.port(), "127.0.0.10");
    ASSERT_TRUE(other.send(filmListRequest()));
    EXPECT_TRUE(replyBody(other.reply(10s)).value("success", false)) << "other addresses are served";
    // A connection held since before the refusal still works, so going over the bound costs the
    // address only the connection beyond it.
    ASSERT_TRUE(held[0]->send(filmListRequest()));
    EXPECT_TRUE(replyBody(held[0]->reply(10s)).value("success", false)) << "those within the bound too";
}

TEST(SlowClients, BodiesThatMayNotComeAreRefusedFromTheirHeadAlone) {
    ServerProcess server;
    json folder = server.action({{"action", "apptmp_project"}, {"name", "apprender"}});
    ASSERT_TRUE(folder.value("success", false));
    std::string live = folder["folder"];
    // The status is compared as text with the reply's three digits, while error need only occur
    // somewhere in the reply's message.
    struct Case {
        const char* what;
        std::string target;
        const char* type;
        std::size_t length;
        const char* status;
        const char* error;
    };
    // Ends in "&" so that a case can append its action. The account named here does not exist.
    const std::string upload = "/scripts/data.php?name=nobody&password=nothing&";
    // The two sound cases also fix the order of the checks: with the same unknown account,
    // 20,000,000 bytes give "not logged in" but 27,000,000 give "too large", so the size is judged
    // first. Upload actions are refused with status 200 and a JSON error, oversized forms with
    // 413.
    const std::vector<Case> cases = {
        {"a sound without an account", upload + "action=soundsave&catID=4", "application/octet-stream",
         20000000, "200", "not logged in"},
        {"a frame without an account", upload + "action=imagesave&projectID=1&sceneID=1",
         "application/octet-stream", 1000000, "200", "not logged in"},
        {"a sound beyond the WAV limit", upload + "action=soundsave", "application/octet-stream", 27000000,
         "200", "too large"},
        {"a frame beyond the frame limit",
         "/scripts/data.php?action=apptmp_imagesave&imgNum=1&folder=" + live, "application/octet-stream",
         5u << 20, "200", "too large"},
        {"a frame for a folder that is not there",
         "/scripts/data.php?action=apptmp_imagesave&imgNum=1&folder=0123456789abcdef0123456789abcdef",
         "application/octet-stream", 100000, "200", "unknown or expired"},
        {"a form larger than a form needs", "/scripts/data.php", "application/x-www-form-urlencoded",
         20000000, "413", "too large"},
        {"a log post of megabytes", "/swf_log/register.php", "application/x-www-form-urlencoded", 2u << 20,
         "413", "too large"},
    };
    for (const Case& c : cases) {
        RawConnection client(server.port());
        // The declared body is never sent, so a server that waited for it could not reply in time.
        ASSERT_TRUE(client.send("POST " + c.target + " HTTP/1.1\r\nHost: t\r\nContent-Type: " + c.type +
                                "\r\nContent-Length: " + std::to_string(c.length) + "\r\n\r\n"));
        std::optional<std::string> reply = client.reply(20s);
        ASSERT_TRUE(reply) << c.what << ": no reply without the body";
        // "HTTP/1.1 " is 9 characters long, so the status digits start at index 9.
        EXPECT_EQ(reply->substr(9, 3), c.status) << c.what;
        json body = replyBody(reply);
        EXPECT_FALSE(body.value("success", true)) << c.what;
        EXPECT_NE(body.value("error", "").find(c.error), std::string::npos) << c.what << ": " << body.dump();
    }
}

TEST(SlowClients, RequestsSentInOneGoOnOneConnectionAreAnsweredInOrder) {
    ServerProcess server;
    json folder = server.action({{"action", "apptmp_project"}, {"name", "apprender"}});
    ASSERT_TRUE(folder.value("success", false));
    std::string frame = TestMedia::jpegs(1)[0];
    // The head is left without its closing blank line, so that the second use below can add an
    // Expect header to it.
    std::string upload =
        "POST /scripts/data.php?action=apptmp_imagesave&imgNum=1&folder=" +
        folder["folder"].get<std::string>() +
        " HTTP/1.1\r\nHost: t\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
        std::to_string(frame.size()) + "\r\n";
    RawConnection client(server.port());
    // Film list, frame and page go out in one send. The server must end each request at its
    // declared length and keep the bytes behind it for the next one.
    ASSERT_TRUE(
        client.send(filmListRequest() + upload + "\r\n" + frame + "GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
    EXPECT_TRUE(replyBody(client.reply(20s)).value("success", false)) << "the film list";
    // The default 0 differs from the expected 1, so a refusal or a missing reply fails here.
    EXPECT_EQ(replyBody(client.reply(20s)).value("imgNum", 0), 1) << "the frame, right behind it";
    std::optional<std::string> page = client.reply(20s);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->rfind("HTTP/1.1 200", 0), 0u) << "the page, last";

    // An upload that waits for "100 Continue" gets it, then its one reply.
    ASSERT_TRUE(client.send(upload + "Expect: 100-continue\r\n\r\n"));
    std::optional<std::string> interim = client.reply(20s);
    ASSERT_TRUE(interim);
    EXPECT_EQ(interim->rfind("HTTP/1.1 100", 0), 0u) << *interim;
    // The body follows only after the interim reply, as from a client that holds it back until it
    // is told to go on.
    ASSERT_TRUE(client.send(frame));
    EXPECT_EQ(replyBody(client.reply(20s)).value("imgNum", 0), 1);
}

TEST(SlowClients, MemoryOfLargeUploadsIsGivenBack) {
#ifdef __SANITIZE_ADDRESS__
    // GTEST_SKIP returns from the test, so nothing below runs in such a build.
    GTEST_SKIP() << "the sanitizer's allocator holds freed memory in its quarantine";
#endif
    ServerProcess server;
    json user = server.action(
        {{"action", "create"}, {"name", "Lydbruger"}, {"password", "lyd kode"}, {"email", "lyd@skole.dk"}});
    ASSERT_TRUE(user.value("success", false)) << user.dump();
    std::string wav = TestMedia::wav(110.0); // about 19 MB of stereo
    // Measured after the account is made, so that start-up and the first request count as part of
    // the baseline.
    long before = residentKilobytes(server.pid());
    for (int round = 0; round < 2; ++round) {
        std::vector<std::thread> senders;
        for (int i = 0; i < 8; ++i)
            senders.emplace_back([&] {
                RawConnection client(server.port());
                // The plus sign in the query stands for the space in the password "lyd kode".
                client.send(
                    "POST /scripts/data.php?action=soundsave&catID=4&name=Lydbruger&password=lyd+kode "
                    "HTTP/1.1\r\nHost: t\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                    std::to_string(wav.size()) + "\r\n\r\n" + wav);
                EXPECT_TRUE(replyBody(client.reply(60s)).value("success", false));
            });
        // The threads use wav and server by reference, so they are joined before either can go
        // away; this also ends one round before the next begins.
        for (auto& sender : senders)
            sender.join();
    }
    long after = residentKilobytes(server.pid());
    // Both figures are in kilobytes, so the bound is 64 MB. One round carries about 8 times 19 MB,
    // or 152 MB, so a server that kept the bodies of even a single round would be well above it.
    EXPECT_LT(after - before, 64 * 1024) << "resident " << before / 1024 << " MB before, " << after / 1024
                                         << " MB after 16 uploads of " << wav.size() / 1000000 << " MB";
}
