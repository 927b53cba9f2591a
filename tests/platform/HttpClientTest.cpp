/*
 * Tests form encoding as a plain function, then posts forms over real loopback connections with
 * QtHttpClient. LoopbackListener records what arrives and answers with the text and status it was
 * given, while the callback stores its reply in a local variable that waitFor polls. The cases run
 * from a normal reply through an error status and a refused connection to a client destroyed while
 * its request is pending.
 */
#include "core/TestApp.h"

#include "core/LoopbackListener.h"
#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <optional>

using vidora::test::LoopbackListener;
using Received = LoopbackListener::Received;

TEST(HttpClient, EncodesFormsExactly) {
    struct Case {
        HttpFields fields;
        QByteArray body;
    };
    // Text is encoded as UTF-8 bytes, so "Å" becomes %C3%85. A space turns into a plus, which is
    // why a real plus must become %2B. Letters, digits and "-._*" stay as they are, while the
    // tilde is escaped. Field order is kept, and an empty value keeps its equals sign.
    const std::vector<Case> cases = {
        {{}, ""},
        {{{"action", "login"}, {"name", "Åse"}}, "action=login&name=%C3%85se"},
        {{{"message", "a b&c+d=e"}}, "message=a+b%26c%2Bd%3De"},
        {{{"message", "line 1\nline 2\r"}}, "message=line+1%0Aline+2%0D"},
        {{{"keep", "-._*AZaz09"}, {"empty", ""}}, "keep=-._*AZaz09&empty="},
        {{{"sym", "~!'()/?#%"}}, "sym=%7E%21%27%28%29%2F%3F%23%25"},
        {{{"æøå", "ÆØÅ"}}, "%C3%A6%C3%B8%C3%A5=%C3%86%C3%98%C3%85"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HttpClient::encodeForm(c.fields), c.body);
}

TEST(QtHttpClient, PostsTheFormToTheServerAndHandsBackTheReply) {
    vidora::test::ensureApp();
    LoopbackListener server(R"({"success":true})");
    QtHttpClient client;

    // An empty optional tells "no answer yet" apart from any reply, even a failed one.
    std::optional<HttpReply> reply;
    client.postForm(server.url("/swf_log/register.php"), {{"message", "sound not found: ,bg&1\n"}},
                    [&reply](const HttpReply& r) { reply = r; });
    EXPECT_FALSE(reply) << "a reply never arrives inside the call";
    ASSERT_TRUE(vidora::test::waitFor([&] { return reply.has_value(); }));

    ASSERT_EQ(server.received().size(), 1u);
    const Received& request = server.received().front();
    EXPECT_EQ(request.requestLine, "POST /swf_log/register.php HTTP/1.1");
    EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(request.body, "message=sound+not+found%3A+%2Cbg%261%0A");

    EXPECT_TRUE(reply->ok);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, R"({"success":true})");
    EXPECT_TRUE(reply->error.isEmpty());
}

TEST(QtHttpClient, ReportsHttpAndTransportFailures) {
    vidora::test::ensureApp();
    QtHttpClient client;

    LoopbackListener failing("broken", 500, "text/plain");
    std::optional<HttpReply> serverError;
    client.postForm(failing.url("/scripts/data.php"), {{"action", "filmbrowser"}},
                    [&](const HttpReply& r) { serverError = r; });
    ASSERT_TRUE(vidora::test::waitFor([&] { return serverError.has_value(); }));
    // An error status is a failure, yet the status and body still reach the caller.
    EXPECT_FALSE(serverError->ok);
    EXPECT_EQ(serverError->status, 500);
    EXPECT_EQ(serverError->body, "broken");
    EXPECT_FALSE(serverError->error.isEmpty());

    // A port that nobody listens on any more.
    QUrl closed;
    {
        // Listening without a port number gets a free one from the system. The probe closes at the
        // end of this block, so the number is left without a listener.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort()));
    }
    std::optional<HttpReply> refused;
    int calls = 0;
    client.postForm(closed, {{"message", "x"}}, [&](const HttpReply& r) {
        refused = r;
        ++calls;
    });
    ASSERT_TRUE(vidora::test::waitFor([&] { return refused.has_value(); }));
    EXPECT_FALSE(refused->ok);
    // Status 0 marks a request that never got an HTTP answer, unlike the 500 above.
    EXPECT_EQ(refused->status, 0);
    EXPECT_FALSE(refused->error.isEmpty());
    EXPECT_EQ(calls, 1);
}

TEST(QtHttpClient, DestroyedClientDropsPendingReplies) {
    vidora::test::ensureApp();
    LoopbackListener server("ok");
    // Stalling holds the answer back while the request is still recorded, so the request is surely
    // pending when the client is destroyed.
    server.setStalling(true);
    // Lives outside the block, so a late callback would be noticed after the client has gone.
    bool called = false;
    {
        QtHttpClient client;
        client.postForm(server.url("/"), {{"a", "b"}}, [&](const HttpReply&) { called = true; });
        ASSERT_TRUE(vidora::test::waitFor([&] { return server.received().size() == 1; }));
    }
    // A later request runs to its end; whatever the first one left queued has run by then.
    server.setStalling(false);
    QtHttpClient other;
    bool otherDone = false;
    other.postForm(server.url("/"), {{"c", "d"}}, [&](const HttpReply&) { otherDone = true; });
    ASSERT_TRUE(vidora::test::waitFor([&] { return otherDone; }));
    EXPECT_FALSE(called);
}
