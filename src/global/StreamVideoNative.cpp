/*
 * Plays a film on a native surface and keeps its own playing state, which follows the player's
 * signals. onState and onStatus translate the player's changes into StreamStatus values, and
 * report updates gState, logs and emits netStatus. play loads the address the first time and again
 * after a stop; until then m_open holds back seek, pause and resume. remove destroys the stream
 * but merely hides the surface.
 */
#include "StreamVideoNative.h"

#include "DebugExtended.h"
#include "platform/NativeVideoSurface.h"
#include "platform/VideoService.h"

#include <cmath>

StreamVideoNative::StreamVideoNative(VideoService& service, QQuickItem* parentItem,
                                     DebugExtended* debugExtended)
    : m_video(service), prnt(parentItem), debug(debugExtended) {}

StreamVideoNative::~StreamVideoNative() {
    remove();
}

void StreamVideoNative::init(const QString& url, const QRect& rect) {
    gURL = url;
    gState = State::Stopped;
    // Reset here because onMetaData ignores values of zero or less, and seek would otherwise go on
    // using the previous film's length.
    _duration = 0;
    // Ends the previous stream and hides its surface before a new player is connected.
    closeStream();
    stream = m_video.createPlayer();
    connect(stream.get(), &VideoPlayer::stateChanged, this, &StreamVideoNative::onState);
    connect(stream.get(), &VideoPlayer::statusChanged, this, &StreamVideoNative::onStatus);
    connect(stream.get(), &VideoPlayer::durationChanged, this, [this](double seconds) {
        onMetaData({{QStringLiteral("duration"), seconds}});
    });
    video = m_video.nativeSurface(prnt);
    // The stream is already made and connected at this point; later uses of video test it first,
    // so playing goes on without a surface.
    if (!video) return;
    video->setRect(rect);
    stream->setView(video->view());
    video->setShown(true);
}

// Fits the film into the display with its proportions kept, and centres it. A film of 1600 x 900
// in a display of 400 x 300 at the origin has the factors 0.25 and 0.333; the smaller gives 400 x
// 225, and the gap of 37.5 rounds to y 38. An unknown film size gives an empty rectangle.
QRect StreamVideoNative::getVideoRect(int vw, int vh, const QRect& display) {
    if (vw <= 0 || vh <= 0) return {display.topLeft(), QSize(0, 0)};
    double factor = double(display.width()) / vw;
    const double heightFactor = double(display.height()) / vh;
    if (std::abs(heightFactor) < std::abs(factor)) factor = heightFactor;
    // Halves go up even below zero: -2.5 becomes -2, where std::round would give -3.
    auto round = [](double v) { return int(std::floor(v + 0.5)); };
    const int width = round(vw * factor);
    const int height = round(vh * factor);
    return {round((display.width() - width) / 2.0) + display.x(),
            round((display.height() - height) / 2.0) + display.y(), width, height};
}

void StreamVideoNative::setRect(const QRect& rect) {
    if (video) video->setRect(rect);
}

QString StreamVideoNative::stat() const {
    switch (gState) {
    case State::Playing:
        return QStringLiteral("playing");
    case State::Paused:
        return QStringLiteral("paused");
    case State::Stopped:
        break;
    }
    return QStringLiteral("stopped");
}

double StreamVideoNative::time() const {
    return stream ? stream->position() : 0;
}
double StreamVideoNative::bytLoaded() const {
    return stream ? double(stream->bytesLoaded()) : 0;
}
double StreamVideoNative::bytTotal() const {
    return stream ? double(stream->bytesTotal()) : 0;
}

// Always from the start: a stopped stream is opened again.
void StreamVideoNative::play() {
    if (!stream) return;
    // Cleared for each play and set by the PlayStart report; onStatus reports BufferFull only
    // while it is false.
    m_started = false;
    if (!m_open) {
        stream->load(gURL);
        m_open = true;
    } else {
        // The address is loaded already, so rewinding is enough.
        stream->seek(0);
    }
    if (video) video->setShown(true);
    stream->play();
}

void StreamVideoNative::seek(double p) {
    // Until the duration is known it is 0, and any fraction seeks to the start.
    if (stream && m_open) stream->seek(p * _duration);
}

void StreamVideoNative::pause() {
    if (stream && m_open) stream->pause();
}

void StreamVideoNative::resume() {
    if (stream && m_open) stream->play();
}

void StreamVideoNative::stop() {
    // Set before the test, so stat says "stopped" even when no stream is open.
    gState = State::Stopped;
    if (!stream || !m_open) return;
    stream->stop();
    // Makes the next play load the address again; until then resume and seek do nothing.
    m_open = false;
}

void StreamVideoNative::remove() {
    gState = State::Stopped;
    closeStream();
}

void StreamVideoNative::closeStream() {
    if (stream) {
        // Disconnected before the stop, so that closing a stream sends no reports through
        // netStatus.
        stream->disconnect(this);
        stream->stop();
        stream->setView(nullptr);
        stream.reset();
    }
    m_open = false;
    if (video) video->setShown(false);
}

void StreamVideoNative::onMetaData(const QVariantMap& info) {
    const double seconds = info.value(QStringLiteral("duration")).toDouble();
    if (seconds > 0) _duration = seconds;
}

void StreamVideoNative::onPlayStatus(const QVariantMap& info) {
    if (info.value(QStringLiteral("code")) == QStringLiteral("complete")) stop();
}

void StreamVideoNative::onState(VideoPlayer::State state) {
    const VideoPlayer::State before = m_streamState;
    // Stored before report, because a netStatus slot may call play or pause and set off another
    // change. Playing after Paused counts as a resume, after anything else as a start; a change to
    // Stopped is stored without a report.
    m_streamState = state;
    if (state == VideoPlayer::State::Playing)
        report(before == VideoPlayer::State::Paused ? StreamStatus::UnpauseNotify : StreamStatus::PlayStart);
    else if (state == VideoPlayer::State::Paused)
        report(StreamStatus::PauseNotify);
}

void StreamVideoNative::onStatus(VideoPlayer::Status status) {
    switch (status) {
    case VideoPlayer::Status::Loaded:
        if (m_streamState == VideoPlayer::State::Playing && !m_started) report(StreamStatus::BufferFull);
        break;
    case VideoPlayer::Status::Buffering:
        report(StreamStatus::BufferEmpty);
        break;
    case VideoPlayer::Status::Invalid:
        report(StreamStatus::PlayFailed);
        break;
    case VideoPlayer::Status::EndOfMedia:
        report(StreamStatus::PlayStop);
        // A slot on netStatus may have called remove during the report above, hence the test.
        // Completion runs stop, so a later play loads the film anew.
        if (stream) onPlayStatus({{QStringLiteral("code"), QStringLiteral("complete")}});
        break;
    default:
        break;
    }
}

// The state follows the reports: started and unpaused play, paused pauses, stopped stops.
void StreamVideoNative::report(StreamStatus status) {
    switch (status) {
    case StreamStatus::PlayStart:
        m_started = true;
        [[fallthrough]];
    case StreamStatus::UnpauseNotify:
        gState = State::Playing;
        break;
    case StreamStatus::PauseNotify:
        gState = State::Paused;
        break;
    case StreamStatus::PlayStop:
        gState = State::Stopped;
        break;
    // Buffer reports and a failed play leave gState alone, so stat can still say "playing" while
    // the film buffers.
    default:
        break;
    }
    if (debug) debug->add("[StreamVideoNative] status", int(status));
    // Comes last, so that a slot asking stat already sees the new state.
    emit netStatus(status);
}
