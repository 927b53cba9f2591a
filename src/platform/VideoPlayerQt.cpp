#include "VideoPlayerQt.h"

#include "VideoView.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryFile>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// The relay passes between the UI thread and the frame thread through Qt's event queue, whose
// locks the thread sanitizer does not see (Qt is not built with it); these tell it of the hand-over.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define VIDEO_HAND_OVER(object) __tsan_release(object)
#define VIDEO_TAKE_OVER(object) __tsan_acquire(object)
#else
#define VIDEO_HAND_OVER(object) (void)(object)
#define VIDEO_TAKE_OVER(object) (void)(object)
#endif

Q_LOGGING_CATEGORY(lcVideo, "vidora.video")

// The video sink and the conversion of its pictures, on the thread the relay is moved to.
// GStreamer's renderer of the sink is made when the player first takes the sink, and it belongs to
// the sink's thread then: the relay moves before that.
class VideoFrameRelay : public QObject {
    Q_OBJECT
public:
    VideoFrameRelay() {
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            VIDEO_TAKE_OVER(this);
            if (frame.isValid()) emit picture(frame.toImage());
        });
    }
    ~VideoFrameRelay() override { VIDEO_TAKE_OVER(this); }
    QVideoSink* sink() { return &m_sink; }

signals:
    void picture(const QImage& picture);

private:
    QVideoSink m_sink{this};
};

VideoPlayerQt::VideoPlayerQt(QNetworkAccessManager* network, bool withSound, QThread* frameThread,
                             QObject* parent)
    : VideoPlayer(parent), m_player(std::make_unique<QMediaPlayer>()), m_relay(new VideoFrameRelay),
      m_network(network) {
    // Without an output device the film plays silently rather than not at all.
    if (withSound && !QMediaDevices::audioOutputs().isEmpty()) {
        m_audio = std::make_unique<QAudioOutput>();
        m_player->setAudioOutput(m_audio.get());
    }
    if (frameThread) m_relay->moveToThread(frameThread);
    m_player->setVideoSink(m_relay->sink());
    connect(m_relay, &VideoFrameRelay::picture, this, &VideoPlayerQt::onPicture);
    VIDEO_HAND_OVER(m_relay);
    connect(m_player.get(), &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus s) { onMediaStatus(int(s)); });
    connect(m_player.get(), &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState s) { onState(int(s)); });
    connect(m_player.get(), &QMediaPlayer::positionChanged, this,
            [this](qint64 ms) { emit positionChanged(ms / 1000.0); });
    connect(m_player.get(), &QMediaPlayer::durationChanged, this,
            [this](qint64 ms) { emit durationChanged(ms / 1000.0); });
    connect(m_player.get(), &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error, const QString& text) { fail(text); });
}

VideoPlayerQt::~VideoPlayerQt() {
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    m_relay->disconnect(this);
    m_player->disconnect(this);
    m_player->stop();
    m_player.reset();
    m_audio.reset();
    // The sink goes on its own thread, after the pipeline that fed it.
    VIDEO_HAND_OVER(m_relay);
    m_relay->deleteLater();
#ifdef __GLIBC__
    // A film leaves tens of MB of freed decoder buffers behind; give them back to the system
    // now that the page that played it is closing.
    malloc_trim(0);
#endif
}

void VideoPlayerQt::load(const QString& url) {
    const QUrl address = QUrl::fromUserInput(url);
    m_error.clear();
    m_loaded = m_total = 0;
    setStatus(Status::Loading);
    if (address.isLocalFile())
        openLocal(address.toLocalFile());
    else if (address.scheme() == "http" || address.scheme() == "https")
        download(address);
    else
        fail(QStringLiteral("unsupported address ") + url);
}

void VideoPlayerQt::openLocal(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) return fail(QStringLiteral("no film at ") + path);
    // A local file counts as fully loaded at once; the Loaded status itself follows from the
    // player.
    m_total = m_loaded = info.size();
    emit progress(m_loaded, m_total);
    m_player->setSource(QUrl::fromLocalFile(path));
}

void VideoPlayerQt::download(const QUrl& url) {
    if (!m_network) return fail(QStringLiteral("no network"));
    m_file = std::make_unique<QTemporaryFile>();
    if (!m_file->open()) return fail(QStringLiteral("no room for the film"));
    m_reply = m_network->get(QNetworkRequest(url));
    connect(m_reply, &QNetworkReply::readyRead, this, [this] { m_file->write(m_reply->readAll()); });
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 loaded, qint64 total) {
        m_loaded = loaded;
        // Qt gives -1 for an unknown total, which is reported as 0 here.
        m_total = std::max<qint64>(total, 0);
        emit progress(m_loaded, m_total);
    });
    connect(m_reply, &QNetworkReply::finished, this, &VideoPlayerQt::downloadFinished);
}

void VideoPlayerQt::downloadFinished() {
    QNetworkReply* reply = m_reply;
    // Cleared first, since play() takes a set m_reply to mean that the download still runs. The
    // reply is deleted later because this runs inside its own signal.
    m_reply = nullptr;
    reply->deleteLater();
    const int httpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError) return fail(reply->errorString());
    if (httpStatus < 200 || httpStatus >= 300) return fail(QStringLiteral("HTTP %1").arg(httpStatus));
    // Takes what readyRead hasn't delivered, then flushes, as the player opens the file by name
    // and would miss bytes still in the write buffer.
    m_file->write(reply->readAll());
    m_file->flush();
    m_total = m_loaded = m_file->size();
    emit progress(m_loaded, m_total);
    m_player->setSource(QUrl::fromLocalFile(m_file->fileName()));
    if (m_playPending) m_player->play();
    m_playPending = false;
}

void VideoPlayerQt::fail(const QString& why) {
    // The text is set before the status so that a statusChanged handler can read errorText(). A
    // second failure in a row replaces the text without another signal.
    m_error = why;
    qCInfo(lcVideo) << "film failed:" << why;
    setStatus(Status::Invalid);
}

void VideoPlayerQt::setStatus(Status status) {
    if (m_status == status) return;
    m_status = status;
    emit statusChanged(status);
}

void VideoPlayerQt::onMediaStatus(int status) {
    switch (QMediaPlayer::MediaStatus(status)) {
    case QMediaPlayer::NoMedia:
        return setStatus(Status::NoMedia);
    case QMediaPlayer::LoadingMedia:
        return setStatus(Status::Loading);
    case QMediaPlayer::LoadedMedia:
    case QMediaPlayer::BufferedMedia:
        return setStatus(Status::Loaded);
    case QMediaPlayer::StalledMedia:
    case QMediaPlayer::BufferingMedia:
        return setStatus(Status::Buffering);
    case QMediaPlayer::EndOfMedia:
        return setStatus(Status::EndOfMedia);
    case QMediaPlayer::InvalidMedia:
        return fail(m_player->errorString());
    }
}

void VideoPlayerQt::onState(int state) {
    const State next = state == QMediaPlayer::PlayingState  ? State::Playing
                       : state == QMediaPlayer::PausedState ? State::Paused
                                                            : State::Stopped;
    if (next == m_state) return;
    m_state = next;
    emit stateChanged(next);
}

void VideoPlayerQt::onPicture(const QImage& picture) {
    if (m_view) m_view->showFrame(picture);
}

void VideoPlayerQt::play() {
    if (m_status == Status::Invalid || m_status == Status::NoMedia) return;
    // A film still on its way starts as soon as it is there.
    if (m_reply)
        m_playPending = true;
    else
        m_player->play();
}

void VideoPlayerQt::pause() {
    // Also withdraws a play() made during the download, so the film doesn't start by itself when
    // it arrives.
    m_playPending = false;
    m_player->pause();
}

void VideoPlayerQt::stop() {
    m_playPending = false;
    m_player->stop();
}
void VideoPlayerQt::seek(double seconds) {
    // Negative times go to the start: -1 gives 0 ms, 2.5 gives 2500 ms.
    m_player->setPosition(qint64(std::max(0.0, seconds) * 1000.0));
}

void VideoPlayerQt::setView(VideoView* view) {
    // The old view would otherwise keep showing the last picture; setting the same view again
    // leaves it alone.
    if (m_view && m_view != view) m_view->clearFrame();
    m_view = view;
}

double VideoPlayerQt::position() const {
    return m_player->position() / 1000.0;
}
double VideoPlayerQt::duration() const {
    return m_player->duration() / 1000.0;
}

#include "VideoPlayerQt.moc"
