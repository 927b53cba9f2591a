#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The outcome of one HTTP request. ok: the server answered with a 2xx status. Otherwise error
// describes the failure (transport or HTTP status); status and body are kept when a reply came.
struct HttpReply {
    bool ok = false;
    int status = 0;
    QByteArray body;
    QString error;
};

using HttpFields = QList<QPair<QString, QString>>;
using HttpDone = std::function<void(const HttpReply&)>;

// Requests to the studio's server. Every request completes later, on the UI thread, by calling
// done exactly once (never from inside the call that started it). A client destroyed with
// requests pending drops them without calling done.
class HttpClient : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HttpClient() override = default;

    // POST of fields as application/x-www-form-urlencoded, UTF-8, in the given order.
    virtual void postForm(const QUrl& url, const HttpFields& fields, HttpDone done) = 0;

    // The exact form body of fields: names and values percent-encoded as UTF-8, with every
    // byte but A-Z a-z 0-9 - . _ * escaped and a space sent as '+'.
    static QByteArray encodeForm(const HttpFields& fields);
};

// QNetworkAccessManager on the UI thread.
class QtHttpClient : public HttpClient {
    Q_OBJECT
public:
    // A transfer that moves no data for transferTimeoutMs fails with a timeout.
    explicit QtHttpClient(QObject* parent = nullptr, int transferTimeoutMs = 60'000);
    ~QtHttpClient() override;

    void postForm(const QUrl& url, const HttpFields& fields, HttpDone done) override;

private:
    void track(QNetworkReply* reply, HttpDone done);

    QNetworkAccessManager* m_network;
    int m_transferTimeoutMs;
};
