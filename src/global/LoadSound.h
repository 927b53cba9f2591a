#pragma once

#include <QByteArray>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <functional>
#include <optional>

class UrlFetch;

// The sound loader: loads a sound file from a file or HTTP address whole and hands its bytes
// over; the progress bar moves only while the total is known.
class LoadSound {
public:
    struct Settings {
        QQuickItem* bar = nullptr;
        qreal width = 0;
        qreal height = 0;
    };
    // Called once per load with the sound's bytes, or nullopt on failure.
    using Done = std::function<void(std::optional<QByteArray>)>;

    LoadSound(UrlFetch& fetch, Settings settings);
    ~LoadSound();
    LoadSound(const LoadSound&) = delete;
    LoadSound& operator=(const LoadSound&) = delete;

    void startLoad(const QString& url, Done done);
    void destroy();

private:
    UrlFetch& m_fetch;
    Settings m_settings;
    QPointer<QQuickItem> m_bar;
    int m_ticket = 0;
};
