#pragma once

#include "VideoPlayer.h"

#include <QPointer>

#include <memory>

class QAudioOutput;
class QMediaPlayer;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;
class QThread;
class VideoFrameRelay;

// QMediaPlayer (GStreamer on Linux) with its sound on the default output and its pictures in a
// video sink. A file plays from where it lies; an HTTP film is fetched into a temporary file
// first, so that the byte counts are the real ones and seeking works without a server that
// answers ranges. The temporary file goes with the player.
//
// The video sink lives on the frame thread, not on the UI thread: GStreamer's streaming thread
// hands every picture to the thread of the sink and waits for it (up to 300 ms), while the
// player's stop, seek and teardown wait on the UI thread for the streaming thread. With both on
// the UI thread every stop of a playing film stalled the UI for those 300 ms. The frame thread
// also turns each picture into an image; the view gets it as a queued event.
class VideoPlayerQt : public VideoPlayer {
    Q_OBJECT
public:
    // withSound false: no audio output (measurements, machines without sound). frameThread: the
    // running thread the pictures are received and converted on; none: the UI thread.
    explicit VideoPlayerQt(QNetworkAccessManager* network, bool withSound = true,
                           QThread* frameThread = nullptr, QObject* parent = nullptr);
    ~VideoPlayerQt() override;

    void load(const QString& url) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(double seconds) override;
    void setView(VideoView* view) override;

    State state() const override { return m_state; }
    Status status() const override { return m_status; }
    double position() const override;
    double duration() const override;
    qint64 bytesLoaded() const override { return m_loaded; }
    qint64 bytesTotal() const override { return m_total; }
    QString errorText() const override { return m_error; }

private:
    void openLocal(const QString& path);
    void download(const QUrl& url);
    void downloadFinished();
    void fail(const QString& why);
    void setStatus(Status status);
    void onMediaStatus(int status);
    void onState(int state);
    void onPicture(const QImage& picture);

    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audio;
    VideoFrameRelay* m_relay; // on the frame thread; deleted there
    std::unique_ptr<QTemporaryFile> m_file;
    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    QPointer<VideoView> m_view;
    State m_state = State::Stopped;
    Status m_status = Status::NoMedia;
    qint64 m_loaded = 0;
    qint64 m_total = 0;
    QString m_error;
    bool m_playPending = false;
};
