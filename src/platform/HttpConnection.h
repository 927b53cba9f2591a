#pragma once

#include "HttpClient.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;

// One kept-alive HTTP/1.1 connection to a plain-http server, carrying one request at a time.
// Qt's network access manager writes a request's header and body separately and leaves Nagle's
// algorithm on, so on a kept-alive connection the tail of every upload waits for the server's
// delayed ACK: about 40 ms a request, 45 s for the frames of a long film. Here the request goes out
// on a socket without that delay.
class HttpConnection : public QObject {
    Q_OBJECT
public:
    HttpConnection(const QString& host, quint16 port, QObject* parent = nullptr);
    ~HttpConnection() override;

    bool busy() const { return bool(m_done); }
    bool matches(const QString& host, quint16 port) const { return host == m_host && port == m_port; }
    // Sends request; done is called once, later (HTTP statuses other than 2xx are failures as in
    // HttpClient), unless abort() comes first.
    void start(const HttpRequest& request, HttpDone done);
    void abort();

    // The request line and headers as written; the body follows them.
    static QByteArray requestHead(const HttpRequest& request);
    static constexpr qsizetype BIG_BODY_BYTES = 1024 * 1024;

private:
    enum class Parse { NeedMore, Done, Broken };
    void connectAndWrite();
    void writeRequest();
    void onReadyRead();
    void onDisconnected();
    void fail(const QString& error);
    void finish(HttpReply reply);
    // closed: the server has ended the connection, which ends a body without a length.
    Parse parseReply(bool closed = false);

    QString m_host;
    quint16 m_port;
    QTcpSocket* m_socket = nullptr;
    HttpRequest m_request;
    HttpDone m_done;
    QByteArray m_buffer;
    bool m_reused = false;
    bool m_closeAfter = false;
};
