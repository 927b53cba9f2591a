#include "core/TestApp.h"

#include "platform/HttpClient.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <optional>

namespace {

// One HTTP request as it arrived at the loopback listener.
struct Received {
    QByteArray requestLine;
    QByteArray contentType;
    QByteArray body;
};

// A loopback listener that answers every request with a fixed status and body.
class LoopbackServer {
public:
    explicit LoopbackServer(int status = 200, QByteArray body = "ok")
        : m_status(status), m_body(std::move(body)) {
        listenForRequests();
    }

    // Requests are received but never answered until answer is set again.
    void setAnswering(bool answer) { m_answering = answer; }

    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }
    const std::vector<Received>& received() const { return m_received; }

private:
    void listenForRequests() {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    void onData(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        Received request;
        qsizetype length = 0;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        request.requestLine = lines.value(0).trimmed();
        for (const QByteArray& line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") length = value.toLongLong();
            if (name == "content-type") request.contentType = value;
        }
        if (buffer.size() < headerEnd + 4 + length) return;
        request.body = buffer.mid(headerEnd + 4, length);
        m_received.push_back(request);
        buffer.clear();
        if (!m_answering) return;
        socket->write(QStringLiteral("HTTP/1.1 %1 X\r\nContent-Length: %2\r\nConnection: close\r\n\r\n")
                          .arg(m_status)
                          .arg(m_body.size())
                          .toLatin1() +
                      m_body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    int m_status;
    QByteArray m_body;
    bool m_answering = true;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::vector<Received> m_received;
};

} // namespace

TEST(HttpClient, EncodesFormsExactly) {
    struct Case {
        HttpFields fields;
        QByteArray body;
    };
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
    LoopbackServer server(200, R"({"success":true})");
    QtHttpClient client;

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

    LoopbackServer failing(500, "broken");
    std::optional<HttpReply> serverError;
    client.postForm(failing.url("/scripts/data.php"), {{"action", "filmbrowser"}},
                    [&](const HttpReply& r) { serverError = r; });
    ASSERT_TRUE(vidora::test::waitFor([&] { return serverError.has_value(); }));
    EXPECT_FALSE(serverError->ok);
    EXPECT_EQ(serverError->status, 500);
    EXPECT_EQ(serverError->body, "broken");
    EXPECT_FALSE(serverError->error.isEmpty());

    // A port that nobody listens on any more.
    QUrl closed;
    {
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
    EXPECT_EQ(refused->status, 0);
    EXPECT_FALSE(refused->error.isEmpty());
    EXPECT_EQ(calls, 1);
}

TEST(QtHttpClient, DestroyedClientDropsPendingReplies) {
    vidora::test::ensureApp();
    LoopbackServer server;
    server.setAnswering(false);
    bool called = false;
    {
        QtHttpClient client;
        client.postForm(server.url("/"), {{"a", "b"}}, [&](const HttpReply&) { called = true; });
        ASSERT_TRUE(vidora::test::waitFor([&] { return server.received().size() == 1; }));
    }
    // A later request runs to its end; whatever the first one left queued has run by then.
    server.setAnswering(true);
    QtHttpClient other;
    bool otherDone = false;
    other.postForm(server.url("/"), {{"c", "d"}}, [&](const HttpReply&) { otherDone = true; });
    ASSERT_TRUE(vidora::test::waitFor([&] { return otherDone; }));
    EXPECT_FALSE(called);
}
