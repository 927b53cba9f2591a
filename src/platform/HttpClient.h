#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>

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

// One request as sent: "GET" or "POST", the full address (query already encoded), the body and
// its content type (none for a GET).
struct HttpRequest {
    QByteArray method = QByteArrayLiteral("POST");
    QUrl url;
    QByteArray contentType;
    QByteArray body;
};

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

    // Any request; the ticket names it for cancel(). done is called exactly once, later, unless
    // the request is cancelled first.
    virtual int send(const HttpRequest& request, HttpDone done) = 0;
    // Aborts a pending request; its done is never called. Unknown or finished tickets are ignored.
    virtual void cancel(int ticket) = 0;

    static constexpr const char* FORM_CONTENT_TYPE = "application/x-www-form-urlencoded; charset=UTF-8";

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
    int send(const HttpRequest& request, HttpDone done) override;
    void cancel(int ticket) override;

private:
    void track(QNetworkReply* reply, HttpDone done, int ticket = 0);

    QNetworkAccessManager* m_network;
    int m_transferTimeoutMs;
    std::map<int, QNetworkReply*> m_pending;
    int m_nextTicket = 1;
};
