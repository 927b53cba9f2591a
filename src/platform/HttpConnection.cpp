/*
 * Speaks HTTP/1.1 over a QTcpSocket that is kept open between requests where possible. start()
 * writes to the open socket or has connectAndWrite() make a new one; incoming bytes gather in
 * m_buffer until parseReply() finds a whole reply. Success and failure both end in finish(), which
 * resets the request state before it calls the callback. A set m_done marks a request in progress,
 * and start() replaces it unasked, so callers start a request only when busy() is false.
 */
#include "HttpConnection.h"

#include <QTcpSocket>
#include <QUrl>

HttpConnection::HttpConnection(const QString& host, quint16 port, QObject* parent)
    : QObject(parent), m_host(host), m_port(port) {}

HttpConnection::~HttpConnection() {
    m_done = nullptr;
    if (m_socket) {
        // Cut before abort(), whose disconnected signal would otherwise call onDisconnected() on
        // an object being destroyed.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QByteArray HttpConnection::requestHead(const HttpRequest& request) {
    const QUrl& url = request.url;
    QByteArray target = url.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty()) target = "/";
    if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray bytes = request.method + ' ' + target + " HTTP/1.1\r\n";
    bytes += "Host: " + url.host(QUrl::FullyEncoded).toUtf8();
    // port() is -1 when the address names no port; the header then carries the host alone.
    if (url.port() > 0) bytes += ':' + QByteArray::number(url.port());
    bytes += "\r\nConnection: keep-alive\r\nAccept-Encoding: identity\r\nUser-Agent: VIDORA\r\n";
    if (request.method != "GET") {
        if (!request.contentType.isEmpty()) bytes += "Content-Type: " + request.contentType + "\r\n";
        // Sent for an empty body too, as 0, so that the server knows where the request ends on a
        // connection that stays open.
        bytes += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    }
    bytes += "\r\n";
    return bytes;
}

void HttpConnection::writeRequest() {
    // Without Nagle's algorithm the body follows the head at once; no copy of a big body is made
    // beyond the socket's own buffer.
    m_socket->write(requestHead(m_request));
    if (m_request.method != "GET" && !m_request.body.isEmpty()) m_socket->write(m_request.body);
}

void HttpConnection::start(const HttpRequest& request, HttpDone done) {
    m_request = request;
    m_done = std::move(done);
    m_buffer.clear();
    m_closeAfter = false;
    // Remembered because the server may already be closing an idle connection; onDisconnected()
    // then allows one retry.
    m_reused = m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
    if (m_reused) return writeRequest();
    connectAndWrite();
}

void HttpConnection::connectAndWrite() {
    if (m_socket) {
        // The old socket must not report its own end into the new attempt. It is deleted later
        // because the retry in onDisconnected() gets here from one of its signals.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::connected, this, [this] {
        m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        writeRequest();
    });
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &HttpConnection::onDisconnected);
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A close by the server can complete a body without a length or call for a retry, so it is
        // not failed outright.
        if (error == QAbstractSocket::RemoteHostClosedError) return onDisconnected();
        fail(m_socket->errorString());
    });
    m_socket->connectToHost(m_host, m_port);
}

void HttpConnection::abort() {
    m_done = nullptr;
    m_request = HttpRequest();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

void HttpConnection::onReadyRead() {
    m_buffer += m_socket->readAll();
    // Bytes that arrive with no request pending are not parsed; start() empties the buffer before
    // the next one.
    if (!m_done) return;
    const Parse state = parseReply();
    // The other results need no action: on Done the callback has already run, and on NeedMore the
    // next readyRead tries again.
    if (state == Parse::Broken) fail(QStringLiteral("malformed HTTP reply"));
}

void HttpConnection::onDisconnected() {
    if (!m_done) return;
    // A reply whose body ends with the connection is complete now.
    if (m_socket) m_buffer += m_socket->readAll();
    if (!m_buffer.isEmpty() && parseReply(true) == Parse::Done) return;
    // A kept-alive connection the server closed before this request: once more on a new one.
    if (m_reused && m_buffer.isEmpty()) {
        // Cleared so that a close on the new connection ends in fail() instead of another retry.
        m_reused = false;
        return connectAndWrite();
    }
    fail(QStringLiteral("connection closed before the reply"));
}

void HttpConnection::fail(const QString& error) {
    if (!m_done) return;
    HttpReply reply;
    reply.error = error;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    finish(reply);
}

void HttpConnection::finish(HttpReply reply) {
    // The callback is moved out and the state reset before the call, so busy() is already false
    // inside done and it can start the next request here.
    HttpDone done = std::move(m_done);
    m_done = nullptr;
    // A socket that carried a big body keeps buffers of its size: a new one serves the next request.
    if (m_request.body.size() > BIG_BODY_BYTES) m_closeAfter = true;
    m_request = HttpRequest(); // the body is kept until here, for one retry

    if (m_closeAfter && m_socket) {
        m_socket->disconnect(this);
        m_socket->disconnectFromHost();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    if (done) done(reply);
}

// Keeps no position between calls: each one reads m_buffer from its start, so NeedMore leaves the
// buffer as it was. On Done the buffer is empty and finish() has run.
HttpConnection::Parse HttpConnection::parseReply(bool closed) {
    const qsizetype headerEnd = m_buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return m_buffer.size() > 64 * 1024 ? Parse::Broken : Parse::NeedMore;
    const QList<QByteArray> lines = m_buffer.left(headerEnd).split('\n');
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    if (statusLine.size() < 2 || !statusLine[0].startsWith("HTTP/1.")) return Parse::Broken;
    HttpReply reply;
    reply.status = statusLine[1].toInt();
    // -1 tells a missing length from an explicit 0, which completes at once with an empty body.
    qsizetype length = -1;
    bool chunked = false;
    for (const QByteArray& line : lines.mid(1)) {
        const qsizetype colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed().toLower();
        if (name == "content-length") length = value.toLongLong();
        if (name == "transfer-encoding" && value.contains("chunked")) chunked = true;
        if (name == "connection" && value == "close") m_closeAfter = true;
    }
    const QByteArray rest = m_buffer.mid(headerEnd + 4);
    if (chunked) {
        qsizetype at = 0;
        QByteArray body;
        for (;;) {
            // For "5\r\nhello\r\n0\r\n" the first lineEnd is 1, the data starts at 3, and at moves
            // to 1 + 2 + 5 + 2 = 10, where the closing 0 is read.
            const qsizetype lineEnd = rest.indexOf("\r\n", at);
            if (lineEnd < 0) return Parse::NeedMore;
            bool ok = false;
            const qsizetype size =
                rest.mid(at, lineEnd - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
            if (!ok) return Parse::Broken;
            if (size == 0) break;
            if (rest.size() < lineEnd + 2 + size + 2) return Parse::NeedMore;
            body += rest.mid(lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
        }
        reply.body = body;
    } else if (length >= 0) {
        if (rest.size() < length) return Parse::NeedMore;
        reply.body = rest.left(length);
    } else {
        // No length: the body ends with the connection.
        m_closeAfter = true;
        if (!closed) return Parse::NeedMore;
        reply.body = rest;
    }
    m_buffer.clear();
    reply.ok = reply.status >= 200 && reply.status < 300;
    if (!reply.ok) reply.error = QStringLiteral("HTTP status %1").arg(reply.status);
    finish(reply);
    return Parse::Done;
}
