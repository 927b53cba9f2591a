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

void appendEncoded(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789ABCDEF";
    for (const char c : text.toUtf8()) {
        if (isFormSafe(c)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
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
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));
    request.setTransferTimeout(m_transferTimeoutMs);
    track(m_network->post(request, encodeForm(fields)), std::move(done));
}

void QtHttpClient::track(QNetworkReply* reply, HttpDone done) {
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        HttpReply result;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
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
