// Heads that a proxy in front could frame otherwise than this server: each is refused with 400
// and its connection closed, so that nothing in its body is ever served as a request of its own.
#include "RawConnection.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

using nlohmann::json;
using namespace std::chrono_literals;
using namespace std::string_literals;

TEST(HeadFraming, HeadsAProxyCouldReadOtherwiseGet400AndTheirBodyIsNeverServed) {
    ServerProcess server;
    // What a proxy taking the declared length would forward as the body; this server would
    // answer it as a second request if it framed the head differently.
    const std::string hidden = "GET /scripts/data.php?action=filmbrowser HTTP/1.1\r\nHost: t\r\n\r\n";
    const std::string length = std::to_string(hidden.size());
    const std::string start = "POST /swf_log/register.php HTTP/1.1\r\nHost: t\r\n";
    struct Case {
        const char* what;
        std::string head;
    };
    const std::vector<Case> cases = {
        {"a bare LF before Content-Length", start + "X-Note: a\nContent-Length: " + length + "\r\n"},
        {"a bare CR before Content-Length", start + "X-Note: a\rContent-Length: " + length + "\r\n"},
        {"a folded line", start + "X-Note: a\r\n Content-Length: " + length + "\r\n"},
        {"a folded first line",
         "POST /swf_log/register.php HTTP/1.1\r\n Host: t\r\nContent-Length: " + length + "\r\n"},
        {"a space before the colon", start + "Content-Length : " + length + "\r\n"},
        {"a tab before the colon", start + "Content-Length\t: " + length + "\r\n"},
        {"a field name with a bracket", start + "Content[Length]: " + length + "\r\n"},
        {"a NUL in a field value", start + "X-Note: a\0b\r\nContent-Length: "s + length + "\r\n"},
        {"a NUL in the request line",
         "POST /swf_log/register.php\0 HTTP/1.1\r\nHost: t\r\n"s + "Content-Length: " + length + "\r\n"},
        {"two different Content-Lengths", start + "Content-Length: 0\r\nContent-Length: " + length + "\r\n"},
        {"Transfer-Encoding beside Content-Length",
         start + "Transfer-Encoding: chunked\r\nContent-Length: " + length + "\r\n"},
        {"a coding beside Content-Length",
         start + "Transfer-Encoding: gzip\r\nContent-Length: " + length + "\r\n"},
        {"codings that do not end in chunked", start + "Transfer-Encoding: chunked, gzip\r\n"},
        {"a method that is no token",
         "PO(ST) /swf_log/register.php HTTP/1.1\r\nHost: t\r\nContent-Length: " + length + "\r\n"},
    };
    for (const Case& c : cases) {
        RawConnection client(server.port());
        ASSERT_TRUE(client.send(c.head + "\r\n" + hidden)) << c.what;
        std::optional<std::string> reply = client.reply(10s);
        ASSERT_TRUE(reply) << c.what << ": no reply";
        EXPECT_EQ(reply->substr(0, 12), "HTTP/1.1 400") << c.what << ": " << *reply;
        EXPECT_NE(reply->find("Connection: close"), std::string::npos) << c.what;
        json body = json::parse(reply->substr(reply->find("\r\n\r\n") + 4), nullptr, false);
        EXPECT_TRUE(body.is_object() && body.value("success", true) == false) << c.what << ": " << *reply;
        EXPECT_FALSE(client.reply(1s)) << c.what << ": the body was served as a request";
        EXPECT_TRUE(client.closedWithin(5s)) << c.what;
    }
    // The same heads, well formed, are served: the refusals above are for their faults alone.
    RawConnection client(server.port());
    ASSERT_TRUE(
        client.send("POST /scripts/data.php HTTP/1.1\r\nHost: t\r\nX-Note: a\r\nContent-Length: 18\r\n"
                    "Content-Type: application/x-www-form-urlencoded\r\n\r\naction=filmbrowser"));
    std::optional<std::string> reply = client.reply(10s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->substr(0, 12), "HTTP/1.1 200") << *reply;
}
