/*
 * Looks at the HTTP exchange closer to the wire: the exact text of the request head, replies whose
 * end is marked in different ways, uploads in a row, and cancelling. RawResponder sends fixed
 * bytes, so replies may be cut short or malformed; LoopbackListener serves where the received
 * request matters. sendAndWait turns the callback of send into a plain return value, and also
 * checks that the callback never runs inside send itself.
 */
#include "core/LoopbackListener.h"
#include "core/TestApp.h"

#include "platform/HttpClient.h"
#include "platform/HttpConnection.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <optional>

using vidora::test::LoopbackListener;

namespace {

// Answers each request with a fixed raw HTTP text, then closes the connection when asked.
class RawResponder {
public:
    RawResponder(QByteArray raw, bool close) : m_raw(std::move(raw)), m_close(close) {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    m_request += socket->readAll();
                    // The request may arrive in pieces, so bytes are gathered until the blank line
                    // that ends the head.
                    if (!m_request.contains("\r\n\r\n")) return;
                    socket->write(m_raw);
                    // Qt sends the bytes still waiting to be written before it closes the socket.
                    if (m_close) socket->disconnectFromHost();
                });
            }
        });
        // The system picks a free port, which url() reads back from the server.
        m_server.listen(QHostAddress::LocalHost);
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(m_server.serverPort())); }

private:
    QTcpServer m_server;
    QByteArray m_raw;
    bool m_close;
    QByteArray m_request;
};

HttpReply sendAndWait(QtHttpClient& client, const HttpRequest& request) {
    std::optional<HttpReply> reply;
    client.send(request, [&](const HttpReply& r) { reply = r; });
    EXPECT_FALSE(reply) << "never inside send";
    vidora::test::waitFor([&] { return reply.has_value(); });
    // If the wait runs out, a default reply is returned, as an empty optional has no value to
    // read.
    return reply.value_or(HttpReply{});
}

} // namespace

TEST(HttpConnection, WritesTheRequestHead) {
    HttpRequest post;
    // The path must go out still encoded, with %20 intact. Host carries the port because the URL
    // names one; the second request has none. No method is set here, so this also pins POST as the
    // default.
    post.url = QUrl::fromEncoded("http://127.0.0.1:8377/scripts/data.php?title=a%20b&n=1");
    post.contentType = "application/octet-stream";
    // The length is given because the first byte is zero, where a plain C string would end.
    post.body = QByteArray("\x00\x01\xFF", 3);
    EXPECT_EQ(HttpConnection::requestHead(post),
              "POST /scripts/data.php?title=a%20b&n=1 HTTP/1.1\r\nHost: 127.0.0.1:8377\r\n"
              "Connection: keep-alive\r\nAccept-Encoding: identity\r\nUser-Agent: VIDORA\r\n"
              "Content-Type: application/octet-stream\r\nContent-Length: 3\r\n\r\n");
    // Without a body or content type, the head has neither Content-Type nor Content-Length.
    HttpRequest get;
    get.method = "GET";
    get.url = QUrl("http://example.org/list?q=1");
    EXPECT_EQ(HttpConnection::requestHead(get),
              "GET /list?q=1 HTTP/1.1\r\nHost: example.org\r\nConnection: keep-alive\r\n"
              "Accept-Encoding: identity\r\nUser-Agent: VIDORA\r\n\r\n");
}

TEST(HttpConnection, ManyUploadsShareOneConnection) {
    vidora::test::ensureApp();
    LoopbackListener server(R"({"success":true})");
    QtHttpClient client;
    for (int i = 0; i < 20; ++i) {
        HttpRequest request;
        request.url = QUrl(server.base() + QStringLiteral("/scripts/data.php?imgNum=%1").arg(i + 1));
        request.contentType = "application/octet-stream";
        // Size and fill byte change each round, from 70,000 bytes of 0 to 70,019 bytes of 19, so a
        // body left over from an earlier round cannot match.
        request.body = QByteArray(70'000 + i, char(i));
        const HttpReply reply = sendAndWait(client, request);
        ASSERT_TRUE(reply.ok) << reply.error.toStdString();
        EXPECT_EQ(reply.body, R"({"success":true})");
        ASSERT_EQ(server.received().size(), std::size_t(i + 1));
        EXPECT_EQ(server.received().back().body, request.body);
        EXPECT_EQ(server.received().back().contentType, "application/octet-stream");
    }
}

TEST(HttpConnection, ReadsEveryFormOfReply) {
    vidora::test::ensureApp();
    struct Case {
        const char* what;
        QByteArray raw;
        bool close;
        bool ok;
        int status;
        QByteArray body;
    };
    // In the chunked row, sizes 3 and 2 bring "abc" and "de", the extension "x=1" is ignored, and
    // the chunk of size 0 ends the body. Without a length, the closing of the connection marks the
    // end. In "closed early" 10 bytes were promised and 3 came, so the whole reply fails with
    // status 0, although its head said 200.
    const std::vector<Case> cases = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd", false, true, 200, "abcd"},
        {"chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2;x=1\r\nde\r\n0\r\n\r\n", false,
         true, 200, "abcde"},
        {"until close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"success\":1}", true, true, 200,
         "{\"success\":1}"},
        {"error status", "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 3\r\n\r\nbad", false, false, 502,
         "bad"},
        {"closed early", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, false, 0, ""},
        {"no HTTP", "hello\r\n\r\n", false, false, 0, ""},
    };
    for (const Case& c : cases) {
        // Each row gets its own responder and client, so no open connection carries over to the
        // next.
        RawResponder responder(c.raw, c.close);
        QtHttpClient client;
        HttpRequest request;
        request.url = responder.url();
        request.body = "x";
        const HttpReply reply = sendAndWait(client, request);
        EXPECT_EQ(reply.ok, c.ok) << c.what;
        EXPECT_EQ(reply.status, c.status) << c.what;
        if (c.ok || c.status) {
            EXPECT_EQ(reply.body, c.body) << c.what;
        }
        if (!c.ok) {
            EXPECT_FALSE(reply.error.isEmpty()) << c.what;
        }
    }
}

TEST(HttpConnection, ACancelledRequestNeverAnswers) {
    vidora::test::ensureApp();
    LoopbackListener server;
    server.setStalling(true);
    QtHttpClient client;
    HttpRequest request;
    request.url = server.url("/a");
    bool called = false;
    const int ticket = client.send(request, [&](const HttpReply&) { called = true; });
    // Cancelling only after the server has the request makes sure that one already sent is
    // dropped.
    ASSERT_TRUE(vidora::test::waitFor([&] { return server.received().size() == 1; }));
    client.cancel(ticket);
    server.setStalling(false);
    request.url = server.url("/b");
    // A second request on the same client must still work, and waiting for it gives a late answer
    // to the first the time to show up.
    const HttpReply next = sendAndWait(client, request);
    EXPECT_TRUE(next.ok);
    EXPECT_FALSE(called);
}
