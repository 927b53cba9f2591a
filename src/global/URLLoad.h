#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class Clock;
class ClockTimer;

// An action request to the studio's server: form variables posted (or sent as a GET query) to an
// address, the reply read whole. One instance carries one request at a time; a request that
// gets no answer within timeoutMs fails like a transport failure, so no flow waits for ever.
class URLLoad {
public:
    // Called exactly once per request: with this object when a reply arrived (its data holds the
    // reply), with nullptr on a transport failure, an HTTP error status or the time-out.
    using Action = std::function<void(URLLoad*)>;

    // Long enough for the server to render a 1 080-frame film while other renders wait ahead of
    // it (about 5 s on a desktop, a few times that on a school server), short enough that a
    // stalled server ends the flow in its error state instead of holding the child.
    static constexpr int DEFAULT_TIMEOUT_MS = 120'000;

    URLLoad(HttpClient& http, Clock& clock);
    ~URLLoad();
    URLLoad(const URLLoad&) = delete;
    URLLoad& operator=(const URLLoad&) = delete;

    // loadFormat: "binary" (data is the bytes), "variable" (data is the URL-decoded variables as
    // a QVariantMap), anything else the UTF-8 text. method: "get" sends a GET, anything else POST.
    // A request still running on this instance is dropped first, without its callback.
    void startLoad(const QString& url, Action action, const HttpFields& variables = {},
                   const QString& loadFormat = QStringLiteral("text"),
                   const QString& method = QStringLiteral("post"));
    // The same for a request built by the caller (the binary upload).
    void startRequest(const HttpRequest& request, Action action, const QString& loadFormat);
    // Detaches from the running request: it is aborted and no callback follows.
    void destroy();

    bool busy() const { return m_ticket != 0; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }

    // The reply of the last completed request (QString, QByteArray or QVariantMap).
    QVariant data;
    // The reply as text, whatever the format asked for.
    QString text() const;

    // The GET address of url with the variables as its query string.
    static QUrl queryUrl(const QString& url, const HttpFields& variables);
    static QVariantMap decodeVariables(const QByteArray& text);

private:
    void finish(int generation, const HttpReply* reply);

    HttpClient& m_http;
    std::unique_ptr<ClockTimer> m_timer;
    Action m_action;
    QString m_format;
    QByteArray m_raw;
    int m_ticket = 0;
    // Tells the running request's completion from one that was dropped.
    int m_generation = 0;
    int m_timeoutMs = DEFAULT_TIMEOUT_MS;
};
