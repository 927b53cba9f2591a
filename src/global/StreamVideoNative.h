#pragma once

#include "platform/NativeVideoSurface.h"
#include "platform/VideoPlayer.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QString>
#include <QVariantMap>

#include <memory>

class DebugExtended;
class VideoService;

// The native-surface player: a stream drawn by the device on the display's native video surface,
// beneath the display tree. It keeps its own state, one of stopped, playing and paused.
class StreamVideoNative : public QObject {
    Q_OBJECT
public:
    // The stream's status reports.
    enum class StreamStatus {
        PlayStart,
        PauseNotify,
        UnpauseNotify,
        PlayStop,
        BufferFull,
        BufferEmpty,
        PlayFailed
    };
    Q_ENUM(StreamStatus)

    StreamVideoNative(VideoService& service, QQuickItem* parentItem, DebugExtended* debugExtended = nullptr);
    ~StreamVideoNative() override;

    void init(const QString& url, const QRect& rect);
    // A centred fit of a vw x vh picture into display, rounded halves up.
    static QRect getVideoRect(int vw, int vh, const QRect& display);
    void setRect(const QRect& rect);
    // "stopped", "playing" or "paused".
    QString stat() const;
    double time() const;
    double duration() const { return _duration; }
    double bytLoaded() const;
    double bytTotal() const;
    void play();
    void seek(double p);
    void pause();
    void resume();
    void stop();
    void remove();
    VideoPlayer* inst() const { return stream.get(); }
    NativeVideoSurface* surface() const { return video; }

    void onMetaData(const QVariantMap& info);
    void onXMPData(const QVariantMap&) {}
    void onPlayStatus(const QVariantMap& info);

    // The address of the film loaded last.
    QString url() const { return gURL; }

signals:
    void netStatus(StreamVideoNative::StreamStatus status);

private:
    QString gURL;
    enum class State { Stopped, Playing, Paused };
    void closeStream();
    void onState(VideoPlayer::State state);
    void onStatus(VideoPlayer::Status status);
    void report(StreamStatus status);

    VideoService& m_video;
    QPointer<QQuickItem> prnt;
    DebugExtended* debug;
    std::unique_ptr<VideoPlayer> stream;
    QPointer<NativeVideoSurface> video;
    double _duration = 0;
    State gState = State::Stopped;
    VideoPlayer::State m_streamState = VideoPlayer::State::Stopped;
    bool m_open = false;
    bool m_started = false;
};
