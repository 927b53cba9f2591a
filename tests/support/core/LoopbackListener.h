#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <functional>
#include <map>
#include <vector>

namespace vidora::test {

// A small HTTP listener on loopback for the faults a real server should not show: it answers
// every request with a fixed status and body, or stalls (reads the request and never answers).
// A responder set by the test answers instead, now or later (a proxy in front of a real server).
// Header-only: the test programs that use it link Qt Network.
class LoopbackListener {
public:
    struct Received {
        QByteArray requestLine;
        QByteArray contentType;
        QByteArray body;
        // The path and query of the request line, as sent.
        QByteArray target() const { return requestLine.split(' ').value(1); }
        QByteArray method() const { return requestLine.split(' ').value(0); }
    };
    // Writes the answer to the request; a connection the client has closed meanwhile drops it.
    using Answer = std::function<void(int status, const QByteArray& body)>;
    using Responder = std::function<void(const Received&, Answer)>;

    explicit LoopbackListener(QByteArray body = "{}", int status = 200,
                              QByteArray contentType = "application/json")
        : m_body(std::move(body)), m_status(status), m_contentType(std::move(contentType)) {
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onData(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    m_buffers.erase(socket);
                    socket->deleteLater();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }

    // The connections go before the maps their handlers write to.
    ~LoopbackListener() {
        for (QTcpSocket* socket : m_server.findChildren<QTcpSocket*>()) {
            socket->disconnect();
            socket->abort();
        }
        m_server.close();
    }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    void setStalling(bool stall) { m_stalling = stall; }
    void setResponder(Responder responder) { m_responder = std::move(responder); }
    void setReply(QByteArray body, int status = 200, QByteArray contentType = "application/json") {
        m_body = std::move(body);
        m_status = status;
        m_contentType = std::move(contentType);
    }
    int port() const { return m_server.serverPort(); }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }
    QUrl url(const QString& path) const { return QUrl(base() + path); }
    const std::vector<Received>& received() const { return m_received; }

private:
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
        buffer.remove(0, headerEnd + 4 + length);
        if (m_stalling) return;
        if (m_responder) {
            QPointer<QTcpSocket> to(socket);
            m_responder(request, [to](int status, const QByteArray& body) {
                if (to) write(to, status, "application/json", body);
            });
            return;
        }
        write(socket, m_status, m_contentType, m_body);
    }

    static void write(QTcpSocket* socket, int status, const QByteArray& contentType, const QByteArray& body) {
        socket->write(QStringLiteral("HTTP/1.1 %1 X\r\nContent-Type: %2\r\nContent-Length: %3\r\n\r\n")
                          .arg(status)
                          .arg(QString::fromLatin1(contentType))
                          .arg(body.size())
                          .toLatin1() +
                      body);
    }

    QTcpServer m_server;
    QByteArray m_body;
    int m_status;
    QByteArray m_contentType;
    bool m_stalling = false;
    Responder m_responder;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::vector<Received> m_received;
};

} // namespace vidora::test
