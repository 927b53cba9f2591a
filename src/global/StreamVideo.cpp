/*
 * Plays one film at a time in a view that init creates, after which the player's signals drive the
 * rest. Status changes lead to ready and autoRewound, progress and position move the load bar and
 * the playhead, and metadata replaces the duration given in the options. remove takes player and
 * view down again; init and the destructor both run it, so init can be repeated on the same
 * object.
 */
#include "StreamVideo.h"

#include "DebugExtended.h"
#include "platform/VideoService.h"
#include "platform/VideoView.h"

StreamVideo::StreamVideo(VideoService& video, DebugExtended* debugExtended)
    : m_video(video), debug(debugExtended) {}

StreamVideo::~StreamVideo() {
    remove();
}

void StreamVideo::init(const Options& options) {
    if (debug) debug->add("[StreamVideo]:init - playerReady = ", true);
    remove();
    URL = options.url;
    mcContainer = options.container;
    mcPlayHead = options.playhead;
    startX = options.x1;
    endX = options.x2;
    mcLoadBar = options.loadbar;
    loadWi = options.loadwi;
    loadHe = options.loadhe;
    loopVideo = options.loop;
    _duration = options.duration;

    player = m_video.createPlayer();
    m_view = new VideoView(mcContainer);
    m_view->setPosition({0, 0});
    m_view->setSize(QSizeF(options.wi, options.he));
    player->setView(m_view);
    // Armed and connected before load, so that a status change sent during load is not missed.
    m_readyListening = true;
    connect(player.get(), &VideoPlayer::statusChanged, this, &StreamVideo::onStatus);
    connect(player.get(), &VideoPlayer::progress, this, &StreamVideo::onProgress);
    connect(player.get(), &VideoPlayer::positionChanged, this, &StreamVideo::onPlayhead);
    connect(player.get(), &VideoPlayer::durationChanged, this, &StreamVideo::onMetaData);
    player->load(URL);
}

QString StreamVideo::stat() const {
    if (!player) return QStringLiteral("notReady");
    // The status is asked before the state, because a film still loading or failed would otherwise
    // read as stopped. Buffering counts only while playing, so a paused film stays "paused".
    switch (player->status()) {
    case VideoPlayer::Status::NoMedia:
    case VideoPlayer::Status::Loading:
        return QStringLiteral("loading");
    case VideoPlayer::Status::Invalid:
        return QStringLiteral("connectionError");
    case VideoPlayer::Status::Buffering:
        if (player->state() == VideoPlayer::State::Playing) return QStringLiteral("buffering");
        break;
    default:
        break;
    }
    switch (player->state()) {
    case VideoPlayer::State::Playing:
        return QStringLiteral("playing");
    case VideoPlayer::State::Paused:
        return QStringLiteral("paused");
    case VideoPlayer::State::Stopped:
        break;
    }
    return QStringLiteral("stopped");
}

double StreamVideo::time() const {
    return player ? player->position() : 0;
}
double StreamVideo::bytLoaded() const {
    return player ? double(player->bytesLoaded()) : 0;
}
double StreamVideo::bytTotal() const {
    return player ? double(player->bytesTotal()) : 0;
}

void StreamVideo::play() {
    if (!player) return;
    const QString state = stat();
    // A request made while the film is loading or buffering is dropped, not kept for later.
    if (state == "paused" || state == "stopped") player->play();
}

void StreamVideo::pause() {
    if (player && player->state() == VideoPlayer::State::Playing) player->pause();
}

// Auto-rewind is always on: stopping goes back to the start.
void StreamVideo::stop() {
    if (player) player->stop();
}

void StreamVideo::seek(double p) {
    // p is a fraction of the duration: 0.25 of an 80 second film seeks to 20. While the duration
    // is still 0, the target is the start.
    if (player) player->seek(p * _duration);
}

void StreamVideo::resizeVideoDisplay(int width, int height) {
    if (m_view) m_view->setSize(QSizeF(width, height));
}

void StreamVideo::remove() {
    if (!player) return;
    // Disconnected first, so that stopping sends nothing back to this object. The view is detached
    // from the player before either of them is destroyed.
    player->disconnect(this);
    player->stop();
    player->setView(nullptr);
    player.reset();
    delete m_view;
    m_view = nullptr;
    m_readyListening = false;
}

void StreamVideo::onStatus(VideoPlayer::Status status) {
    // The flag keeps ready to once per init, even if the status returns to Loaded later.
    if (status == VideoPlayer::Status::Loaded && m_readyListening) {
        m_readyListening = false;
        emit ready();
    }
    if (status == VideoPlayer::Status::EndOfMedia) {
        player->stop();
        emit autoRewound();
        // A slot on autoRewound may have called remove, so the player is tested again.
        if (loopVideo && player) player->play();
    }
}

void StreamVideo::onProgress(qint64 loaded, qint64 total) {
    if (total <= 0 || !mcLoadBar) return;
    mcLoadBar->setWidth(double(loaded) / double(total) * loadWi);
    mcLoadBar->setHeight(loadHe);
}

void StreamVideo::onPlayhead(double t) {
    if (_duration <= 0) return;
    // From startX 10 to endX 210, 20 seconds into an 80 second film puts the marker at 60.
    if (mcPlayHead) mcPlayHead->setX(startX + (endX - startX) * t / _duration);
    // A looping film goes back half a second early; unlike the end of the media in onStatus, this
    // jump emits no autoRewound.
    if (loopVideo && t > _duration - 0.5) player->seek(0);
}

void StreamVideo::onMetaData(double seconds) {
    // Zero or less keeps the duration already known, such as the one from the options.
    if (seconds > 0) _duration = seconds;
}
