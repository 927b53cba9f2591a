// The client address the limits count, against the real server: a forwarded address only from
// a trusted proxy's connection, the client found behind a chain of proxies, IPv6 clients by their
// /64, and a proxy's many connections not bounded as one client's.
#include "RawConnection.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <memory>

using nlohmann::json;
using namespace std::chrono_literals;

namespace {
// Gives an object whatever came: the false makes parse return a discarded value instead of
// throwing, and that, like a missing reply, becomes an empty object. The callers' value() would
// throw on anything else.
json bodyOf(const std::optional<std::string>& reply) {
    json body = reply ? json::parse(reply->substr(reply->find("\r\n\r\n") + 4), nullptr, false) : json();
    return body.is_object() ? body : json::object();
}

// A form request on a connection from `source`, with the extra header lines given.
std::string formRequest(const std::string& body, const std::string& headers) {
    // Each line in headers has to bring its own line end, as Content-Length follows directly. The
    // length counts bytes, so the two-byte æ in the password comes out right.
    return "POST /scripts/data.php HTTP/1.1\r\nHost: t\r\nContent-Type: "
           "application/x-www-form-urlencoded\r\n" +
           headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The "msg" of a failed login from `source` carrying `headers`.
std::string loginMsg(int port, const std::string& source, const std::string& name,
                     const std::string& headers) {
    // Each call opens a connection of its own, so nothing but the address ties one attempt to the
    // next.
    RawConnection connection(port, source);
    // substr(1) drops the character in front of the pairs, as a form body holds the pairs alone.
    const std::string body =
        ServerProcess::queryString({{"action", "login"}, {"name", name}, {"password", "gæt"}}).substr(1);
    if (!connection.send(formRequest(body, headers))) return "(not sent)";
    json reply = bodyOf(connection.reply(30s));
    // The default is true on purpose: a missing or unreadable reply then gives "(success)", which
    // equals neither message below, so it cannot pass for a failed login.
    return reply.value("success", true) ? "(success)" : reply.value("msg", "(no msg)");
}

// No test here creates the account "Ingen", so a login that is let through to the check ends in
// this message, and one stopped by the limit in the next.
const char* kFree = "alert_login_usernotfound";
const char* kHeld = "alert_login_toomany";
const int kFailures = 10; // per account and address in 15 minutes
} // namespace

TEST(ForwardedClient, FailedLoginsCountPerTheAddressATrustedProxyForwards) {
    ServerProcess server({"--trusted-proxies", "127.0.0.1"});
    const int port = server.port();
    for (int n = 0; n < kFailures; ++n)
        ASSERT_EQ(loginMsg(port, "127.0.0.1", "Ingen", "X-Forwarded-For: 10.1.2.3\r\n"), kFree) << n;
    struct Row {
        const char* what;
        const char* source;
        const char* headers;
        const char* msg;
    };
    const Row rows[] = {
        {"the same pupil again", "127.0.0.1", "X-Forwarded-For: 10.1.2.3\r\n", kHeld},
        {"the pupil at the next tablet", "127.0.0.1", "X-Forwarded-For: 10.1.2.4\r\n", kFree},
        {"a name the pupil wrote before the proxy's", "127.0.0.1", "X-Forwarded-For: 10.9.9.9, 10.1.2.3\r\n",
         kHeld},
        {"the same written as two header lines", "127.0.0.1",
         "X-Forwarded-For: 10.9.9.9\r\nX-Forwarded-For: 10.1.2.3\r\n", kHeld},
        {"behind a second trusted proxy", "127.0.0.1", "X-Forwarded-For: 10.1.2.3, 127.0.0.1\r\n", kHeld},
        {"X-Real-IP alone", "127.0.0.1", "X-Real-IP: 10.1.2.3\r\n", kHeld},
        {"the proxy itself, naming nobody", "127.0.0.1", "", kFree},
        {"a peer that is no proxy, naming the pupil", "127.0.0.2", "X-Forwarded-For: 10.1.2.3\r\n", kFree},
    };
    for (const Row& row : rows)
        EXPECT_EQ(loginMsg(port, row.source, "Ingen", row.headers), row.msg) << row.what;

    // A proxy sends the requests of many clients on one kept-alive connection: each is its own.
    RawConnection kept(port, "127.0.0.1");
    const std::string body =
        ServerProcess::queryString({{"action", "login"}, {"name", "Ingen"}, {"password", "gæt"}}).substr(1);
    // The held pupil comes second and fourth, between two others, so an address remembered from an
    // earlier request on the connection would give a wrong answer in either direction.
    for (const char* pupil : {"10.1.2.5", "10.1.2.3", "10.1.2.6", "10.1.2.3"}) {
        ASSERT_TRUE(kept.send(formRequest(body, std::string("X-Forwarded-For: ") + pupil + "\r\n")));
        EXPECT_EQ(bodyOf(kept.reply(30s)).value("msg", ""), std::string(pupil) == "10.1.2.3" ? kHeld : kFree)
            << pupil << " on a kept-alive connection";
    }
    EXPECT_NE(server.operatorLog().find("10.1.2.3 POST /scripts/data.php status=200"), std::string::npos)
        << "the log names the pupil's address, not the proxy's";
}

TEST(ForwardedClient, AClientCannotNameAnotherAddressForItself) {
    // Both servers must behave alike: having some proxy in the list must not make other peers'
    // headers count.
    ServerProcess untrusting;                                          // trusts nobody, by default
    ServerProcess elsewhere({"--trusted-proxies", "192.168.50.0/24"}); // trusts another machine
    for (ServerProcess* server : {&untrusting, &elsewhere}) {
        // Both headers change on each attempt. Were either believed, each address would have one
        // failure and the eleventh login below would not be held.
        for (int n = 0; n < kFailures; ++n)
            ASSERT_EQ(loginMsg(server->port(), "127.0.0.2", "Ingen",
                               "X-Forwarded-For: 10.1.2." + std::to_string(n) + "\r\nX-Real-IP: 10.1.3." +
                                   std::to_string(n) + "\r\n"),
                      kFree)
                << n;
        EXPECT_EQ(loginMsg(server->port(), "127.0.0.2", "Ingen", "X-Forwarded-For: 10.1.2.99\r\n"), kHeld)
            << "every made-up address was the peer's own";
        EXPECT_EQ(loginMsg(server->port(), "127.0.0.3", "Ingen", ""), kFree) << "another peer is not held";
    }
}

TEST(ForwardedClient, AForwardedIPv6ClientCountsByItsSlash64) {
    ServerProcess server({"--trusted-proxies", "127.0.0.0/8"});
    // The addresses run from ::1 to ::10 and differ only in the last 64 bits, so the ten failures
    // add up on one /64.
    for (int n = 0; n < kFailures; ++n)
        ASSERT_EQ(loginMsg(server.port(), "127.0.0.1", "Ingen",
                           "X-Forwarded-For: 2001:db8:1:2::" + std::to_string(n + 1) + "\r\n"),
                  kFree)
            << n;
    // Brackets, a port and capital letters must all be read away. The first four groups are still
    // 2001:db8:1:2, which has used up its ten.
    EXPECT_EQ(
        loginMsg(server.port(), "127.0.0.4", "Ingen", "X-Forwarded-For: [2001:DB8:1:2:ffff::9]:443\r\n"),
        kHeld)
        << "another address of the same /64, through another proxy";
    // The fourth group is 3 instead of 2, the smallest step that leaves the /64.
    EXPECT_EQ(loginMsg(server.port(), "127.0.0.1", "Ingen", "X-Forwarded-For: 2001:db8:1:3::1\r\n"), kFree)
        << "the neighbouring /64";
}

TEST(ForwardedClient, AProxysConnectionsAreNotBoundedAsOneClients) {
    ServerProcess server({"--max-connections-per-address", "2", "--trusted-proxies", "127.0.0.1"});
    const std::string list = formRequest("action=filmbrowser", "X-Forwarded-For: 10.1.2.3\r\n");
    std::vector<std::unique_ptr<RawConnection>> proxy;
    // All five are opened before the first is used and stay open in the vector, so they stand side
    // by side against a limit of two.
    for (int i = 0; i < 5; ++i)
        proxy.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.1"));
    for (auto& connection : proxy) {
        ASSERT_TRUE(connection->send(list));
        EXPECT_TRUE(bodyOf(connection->reply(10s)).value("success", false)) << "the proxy's connections";
    }
    // The three are set up from left to right, and the first two stay open without sending
    // anything, so connections are what counts, not requests.
    RawConnection first(server.port(), "127.0.0.2"), second(server.port(), "127.0.0.2"),
        third(server.port(), "127.0.0.2");
    // Nothing is sent on the third: the refusal has to come unasked.
    auto refusal = third.reply(10s);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->rfind("HTTP/1.1 503", 0), 0u) << "a client's third is refused: " << *refusal;
}
