#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QNetworkAccessManager;

// Loading the bytes at a file or HTTP address, with progress, for the picture and sound
// loaders. A fetch always completes later on the UI thread, never inside fetch() itself.
class UrlFetch : public QObject {
    Q_OBJECT
public:
    struct Result {
        bool ok = false;
        QByteArray bytes;
        QString error;
    };
    // Bytes loaded so far and the total, -1 while the total is not known.
    using Progress = std::function<void(qint64 loaded, qint64 total)>;
    using Done = std::function<void(const Result&)>;

    using QObject::QObject;
    ~UrlFetch() override = default;

    // Starts loading url (file:, http:, https:); returns a ticket for cancel(). An empty or
    // unsupported address fails (later, like every other outcome).
    virtual int fetch(const QString& url, Progress progress, Done done) = 0;
    // Drops a pending fetch: neither of its handlers is called any more.
    virtual void cancel(int ticket) = 0;
};

// Files are read on the next turn of the event loop; HTTP goes through QNetworkAccessManager.
class QtUrlFetch : public UrlFetch {
    Q_OBJECT
public:
    explicit QtUrlFetch(QObject* parent = nullptr);
    ~QtUrlFetch() override;
    int fetch(const QString& url, Progress progress, Done done) override;
    void cancel(int ticket) override;

private:
    struct Pending {
        Progress progress;
        Done done;
        QObject* reply = nullptr;
    };
    void finish(int ticket, const Result& result);

    QNetworkAccessManager* m_network = nullptr;
    std::map<int, Pending> m_pending;
    int m_nextTicket = 1;
};
