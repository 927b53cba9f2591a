/*
 * Sends a request and converts its reply to text, bytes or a variable map before calling the
 * action. Reply and time-out both end in finish, where the ticket and the generation let through
 * just the first of them. Dropping a request raises the generation, so a completion that still
 * arrives is ignored.
 */
#include "URLLoad.h"

#include "platform/Clock.h"

#include <QUrl>
#include <QUrlQuery>

URLLoad::URLLoad(HttpClient& http, Clock& clock) : m_http(http), m_timer(clock.createTimer()) {
    // One timer for the instance's life: a callback may start the next request from inside it.
    m_timer->onTimeout([this] {
        // Cancelled before finish, which sets the ticket to 0.
        m_http.cancel(m_ticket);
        finish(m_generation, nullptr);
    });
}

URLLoad::~URLLoad() {
    destroy();
}

void URLLoad::startLoad(const QString& url, Action action, const HttpFields& variables,
                        const QString& loadFormat, const QString& method) {
    HttpRequest request;
    if (method == QLatin1String("get")) {
        request.method = QByteArrayLiteral("GET");
        request.url = queryUrl(url, variables);
    } else {
        request.url = QUrl(url);
        request.contentType = HttpClient::FORM_CONTENT_TYPE;
        request.body = HttpClient::encodeForm(variables);
    }
    startRequest(request, std::move(action), loadFormat);
}

void URLLoad::startRequest(const HttpRequest& request, Action action, const QString& loadFormat) {
    // Has to come before the new action is stored, since destroy clears m_action.
    destroy();
    m_action = std::move(action);
    m_format = loadFormat;
    data = QVariant();
    const int generation = ++m_generation;
    m_ticket =
        m_http.send(request, [this, generation](const HttpReply& reply) { finish(generation, &reply); });
    m_timer->start(m_timeoutMs);
}

void URLLoad::destroy() {
    ++m_generation;
    if (m_ticket) m_http.cancel(m_ticket);
    m_ticket = 0;
    m_timer->stop();
    m_action = nullptr;
}

void URLLoad::finish(int generation, const HttpReply* reply) {
    if (generation != m_generation || !m_ticket) return;
    m_ticket = 0;
    m_timer->stop();
    Action action = std::move(m_action);
    m_action = nullptr;
    const bool answered = reply && reply->ok;
    // On failure data stays the invalid QVariant set by startRequest, so no earlier reply shows
    // through.
    if (answered) {
        if (m_format == QLatin1String("binary")) {
            data = reply->body;
        } else if (m_format == QLatin1String("variable")) {
            data = decodeVariables(reply->body);
        } else {
            data = QString::fromUtf8(reply->body);
        }
    }
    // Idle before the callback, which may start the next request on this instance.
    if (action) action(answered ? this : nullptr);
}

QString URLLoad::text() const {
    if (data.typeId() == QMetaType::QByteArray) return QString::fromUtf8(data.toByteArray());
    if (data.typeId() == QMetaType::QVariantMap) {
        // The map is sorted by key, so the text can differ from what the server sent: "b=2&a=1"
        // comes back as "a=1&b=2".
        QUrlQuery query;
        const QVariantMap map = data.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            query.addQueryItem(it.key(), it.value().toString());
        return query.toString(QUrl::FullyEncoded);
    }
    return data.toString();
}

QUrl URLLoad::queryUrl(const QString& url, const HttpFields& variables) {
    QUrl address(url);
    // Variables replace a query already in url; with none, that query is kept.
    if (!variables.isEmpty()) address.setQuery(QString::fromLatin1(HttpClient::encodeForm(variables)));
    return address;
}

QVariantMap URLLoad::decodeVariables(const QByteArray& text) {
    QVariantMap variables;
    for (const QByteArray& pair : text.split('&')) {
        if (pair.isEmpty()) continue;
        // Splits at the first '=' alone: "a=1=2" gives a the value "1=2", and "flag" gets an empty
        // value.
        const qsizetype eq = pair.indexOf('=');
        QByteArray name = eq < 0 ? pair : pair.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Plus signs are replaced before percent-decoding, so an encoded plus survives: "a+b%2Bc"
        // becomes "a b+c".
        name.replace('+', ' ');
        value.replace('+', ' ');
        // A repeated name keeps its last value.
        variables.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                         QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return variables;
}
