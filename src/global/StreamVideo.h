#pragma once

#include "platform/VideoPlayer.h"
#include "platform/VideoView.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <memory>

class DebugExtended;
class VideoService;

// The component player: a film from an address played in a video item inside a container of
// the display tree, with ready, progress, playhead, metadata and auto-rewind reports.
class StreamVideo : public QObject {
    Q_OBJECT
public:
    // The options of init: where the film goes, its size, its marker and its loaded strip.
    struct Options {
        QString url;
        QQuickItem* container = nullptr;
        int wi = 0;
        int he = 0;
        double duration = 0;
        bool loop = false;
        QQuickItem* playhead = nullptr;
        int x1 = 0;
        int x2 = 0;
        QQuickItem* loadbar = nullptr;
        int loadwi = 0;
        int loadhe = 0;
    };

    explicit StreamVideo(VideoService& video, DebugExtended* debugExtended = nullptr);
    ~StreamVideo() override;

    void init(const Options& options);
    // "notReady" without a player; else "playing", "paused", "stopped", or while it cannot play
    // "loading", "buffering" or "connectionError".
    QString stat() const;
    double time() const;
    double duration() const { return _duration; }
    double bytLoaded() const;
    double bytTotal() const;
    void play();
    void pause();
    void stop();
    void seek(double p);
    void resizeVideoDisplay(int width, int height);
    void remove();
    VideoPlayer* inst() const { return player.get(); }
    VideoView* view() const { return m_view; }

    QString URL;

signals:
    // The film is loaded and can play (once per init).
    void ready();
    // The film reached its end and went back to its start.
    void autoRewound();

private:
    void onStatus(VideoPlayer::Status status);
    void onProgress(qint64 loaded, qint64 total);
    void onPlayhead(double t);
    void onMetaData(double seconds);

    VideoService& m_video;
    DebugExtended* debug;
    std::unique_ptr<VideoPlayer> player;
    QPointer<VideoView> m_view;
    QPointer<QQuickItem> mcContainer;
    QPointer<QQuickItem> mcPlayHead;
    QPointer<QQuickItem> mcLoadBar;
    int startX = 0;
    int endX = 0;
    int loadWi = 0;
    int loadHe = 0;
    double _duration = 0;
    bool loopVideo = false;
    bool m_readyListening = false;
};
