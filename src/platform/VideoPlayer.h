#pragma once

#include <QObject>
#include <QString>

class VideoView;

// One film from a file or HTTP address, decoded by the device. Every report arrives on the UI
// thread. Queries of a player that has loaded nothing give 0.
class VideoPlayer : public QObject {
    Q_OBJECT
public:
    enum class State { Stopped, Playing, Paused };
    // Loading: the address is being fetched or opened; Loaded: ready to play; Buffering: playing
    // waits for data; EndOfMedia: the film played to its end; Invalid: the address gave no film.
    enum class Status { NoMedia, Loading, Loaded, Buffering, EndOfMedia, Invalid };

    using QObject::QObject;
    ~VideoPlayer() override = default;

    // Starts loading the address; does not play.
    virtual void load(const QString& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops and goes back to the start.
    virtual void stop() = 0;
    virtual void seek(double seconds) = 0;
    // Where the pictures go; none shows them nowhere.
    virtual void setView(VideoView* view) = 0;

    virtual State state() const = 0;
    virtual Status status() const = 0;
    virtual double position() const = 0; // seconds
    virtual double duration() const = 0; // seconds, 0 until known
    virtual qint64 bytesLoaded() const = 0;
    virtual qint64 bytesTotal() const = 0;
    virtual QString errorText() const = 0;

signals:
    void stateChanged(VideoPlayer::State state);
    void statusChanged(VideoPlayer::Status status);
    void positionChanged(double seconds);
    void durationChanged(double seconds);
    void progress(qint64 loaded, qint64 total);
};
