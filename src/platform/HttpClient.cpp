/*
 * Encodes form bodies and sends requests through one QNetworkAccessManager. postForm() and send()
 * both pass their reply to track(), which turns its finished signal into an HttpReply for the
 * callback. Requests from send() also get a ticket, which m_pending maps to the reply until the
 * request finishes or cancel() takes it out.
 */
#include "HttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace {

bool isFormSafe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '*';
}

// Works on UTF-8 bytes, not on characters, so é becomes %C3%A9.
void appendEncoded(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : text.toUtf8()) {
        if (isFormSafe(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            // char may be signed: without the cast a byte such as 0xC3 would be negative and its
            // shift would index outside hex.
            const auto byte = static_cast<unsigned char>(c);
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0x0F]);
        }
    }
}

} // namespace

QByteArray HttpClient::encodeForm(const HttpFields& fields) {
    QByteArray body;
    for (const auto& [name, value] : fields) {
        // Each pair writes its '=', so the separator is right even after a pair whose name and
        // value are both empty.
        if (!body.isEmpty()) body.append('&');
        appendEncoded(body, name);
        body.append('=');
        appendEncoded(body, value);
    }
    return body;
}

QtHttpClient::QtHttpClient(QObject* parent, int transferTimeoutMs)
    : HttpClient(parent), m_network(new QNetworkAccessManager(this)), m_transferTimeoutMs(transferTimeoutMs) {
}

// The manager is a child: QObject's destructor drops the reply connections (whose context is
// this) before it deletes the manager and aborts its replies, so no done runs during teardown.
QtHttpClient::~QtHttpClient() = default;

void QtHttpClient::postForm(const QUrl& url, const HttpFields& fields, HttpDone done) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(FORM_CONTENT_TYPE));
    request.setTransferTimeout(m_transferTimeoutMs);
    track(m_network->post(request, encodeForm(fields)), std::move(done));
}

int QtHttpClient::send(const HttpRequest& request, HttpDone done) {
    QNetworkRequest networkRequest(request.url);
    networkRequest.setTransferTimeout(m_transferTimeoutMs);
    QNetworkReply* reply = nullptr;
    if (request.method == "GET") {
        reply = m_network->get(networkRequest);
    } else {
        networkRequest.setRawHeader(QByteArrayLiteral("Content-type"), request.contentType);
        reply = m_network->sendCustomRequest(networkRequest, request.method, request.body);
    }
    // Tickets start at 1 because track() takes 0 to mean a request without one.
    const int ticket = m_nextTicket++;
    m_pending[ticket] = reply;
    track(reply, std::move(done), ticket);
    return ticket;
}

void QtHttpClient::cancel(int ticket) {
    const auto found = m_pending.find(ticket);
    if (found == m_pending.end()) return;
    QNetworkReply* reply = found->second;
    m_pending.erase(found);
    // abort() makes the reply emit finished, so the connection is cut first; otherwise the handler
    // in track() would run and call done.
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void QtHttpClient::track(QNetworkReply* reply, HttpDone done, int ticket) {
    connect(reply, &QNetworkReply::finished, this, [this, reply, ticket, done = std::move(done)] {
        // The entry goes before done runs, so a cancel() of this ticket from inside done finds
        // nothing.
        if (ticket) m_pending.erase(ticket);
        // The reply is still emitting its signal and is read below, so deletion has to wait for
        // the event loop.
        reply->deleteLater();
        HttpReply result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // The attribute is missing when no HTTP answer came, such as after a refused connection;
        // the status is then 0.
        result.status = status.isValid() ? status.toInt() : 0;
        result.body = reply->readAll();
        if (reply->error() == QNetworkReply::NoError && result.status >= 200 && result.status < 300) {
            result.ok = true;
        } else if (reply->error() != QNetworkReply::NoError) {
            result.error = reply->errorString();
        } else {
            result.error = QStringLiteral("HTTP status %1").arg(result.status);
        }
        if (done) done(result);
    });
}
