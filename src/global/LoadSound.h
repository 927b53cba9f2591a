#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class UrlFetch;

// The sound loader: loads a sound file from a file or HTTP address whole and hands its bytes
// over; its progress is reported only while the total is known.
class LoadSound {
public:
    // Told the share loaded, 0..1, as the load goes on.
    using Progress = std::function<void(qreal share)>;
    // Called once per load with the sound's bytes, or nullopt on failure.
    using Done = std::function<void(std::optional<QByteArray>)>;

    LoadSound(UrlFetch& fetch, Progress progress = {});
    ~LoadSound();
    LoadSound(const LoadSound&) = delete;
    LoadSound& operator=(const LoadSound&) = delete;

    void startLoad(const QString& url, Done done);
    void destroy();

private:
    UrlFetch& m_fetch;
    Progress m_progress;
    int m_ticket = 0;
};
