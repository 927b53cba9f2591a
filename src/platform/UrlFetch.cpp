/*
 * Loads the bytes of a file or web address and hands them to callbacks that are held by ticket
 * until the fetch ends or is cancelled. Local files, refused addresses and HTTP replies take
 * separate paths that meet in finish(), which retires the ticket. A ticket missing from m_pending
 * means a finished or cancelled fetch, so late events look it up before acting.
 */
#include "UrlFetch.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

// The network manager is made with the first HTTP load, so that a fetcher can exist before the
// application object does.
QtUrlFetch::QtUrlFetch(QObject* parent) : UrlFetch(parent) {}

QtUrlFetch::~QtUrlFetch() {
    for (auto& [ticket, pending] : m_pending)
        if (auto* reply = qobject_cast<QNetworkReply*>(pending.reply)) {
            // Disconnecting comes before abort(), which emits finished at once: the handler would
            // erase entries from the map while this loop walks it.
            reply->disconnect(this);
            reply->abort();
        }
}

int QtUrlFetch::fetch(const QString& address, Progress progress, Done done) {
    const int ticket = m_nextTicket++;
    m_pending[ticket] = Pending{std::move(progress), std::move(done), nullptr};
    const QUrl url(address);
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        // The timer's context object is this, so the read is dropped if the fetcher is destroyed
        // first; a cancel before then is caught by the lookup.
        QTimer::singleShot(0, this, [this, ticket, path] {
            if (!m_pending.count(ticket)) return;
            QFile file(path);
            Result result;
            if (!file.open(QIODevice::ReadOnly)) {
                result.error = path + ": " + file.errorString();
            } else {
                result.bytes = file.readAll();
                result.ok = file.error() == QFileDevice::NoError;
                if (!result.ok) result.error = path + ": " + file.errorString();
            }
            if (result.ok && m_pending[ticket].progress)
                m_pending[ticket].progress(result.bytes.size(), result.bytes.size());
            finish(ticket, result);
        });
        return ticket;
    }
    if (url.scheme() != "http" && url.scheme() != "https") {
        QTimer::singleShot(0, this, [this, ticket, address] {
            finish(ticket, Result{false, {}, "not a loadable address: " + address});
        });
        return ticket;
    }
    QNetworkRequest request(url);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!m_network) m_network = new QNetworkAccessManager(this);
    QNetworkReply* reply = m_network->get(request);
    m_pending[ticket].reply = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, ticket](qint64 loaded, qint64 total) {
        auto it = m_pending.find(ticket);
        if (it != m_pending.end() && it->second.progress) it->second.progress(loaded, total);
    });
    connect(reply, &QNetworkReply::finished, this, [this, ticket, reply] {
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        Result result;
        result.ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        if (result.ok)
            result.bytes = reply->readAll();
        else
            result.error = reply->errorString();
        finish(ticket, result);
    });
    return ticket;
}

void QtUrlFetch::cancel(int ticket) {
    auto it = m_pending.find(ticket);
    if (it == m_pending.end()) return;
    if (auto* reply = qobject_cast<QNetworkReply*>(it->second.reply)) {
        // With the handlers cut off, the finished handler can't schedule the reply's deletion, so
        // that is done here.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    m_pending.erase(it);
}

void QtUrlFetch::finish(int ticket, const Result& result) {
    auto it = m_pending.find(ticket);
    if (it == m_pending.end()) return;
    // The handler is moved out and its entry erased before the call, so it may start or cancel
    // fetches without touching a live entry.
    const Done done = std::move(it->second.done);
    m_pending.erase(it);
    if (done) done(result);
}
