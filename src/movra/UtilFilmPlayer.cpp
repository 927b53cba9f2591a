/*
 * Keeps a native-surface player and a component player side by side and sends each film call to
 * one of them, chosen by the availability flag. The flag starts from the video service and follows
 * its reports. Players exist only between create and removeCurrent; outside that, queries return
 * "notReady" or 0 and commands do nothing.
 */
#include "UtilFilmPlayer.h"

#include "StudioContext.h"
#include "platform/Platform.h"
#include "platform/VideoService.h"

UtilFilmPlayer::UtilFilmPlayer(StudioContext& studio, const QString& owner)
    : m_studio(studio), m_owner(owner) {
    // Without a video service the flag stays false and create makes no players.
    VideoService* video = studio.platform().video;
    if (!video) return;
    gNativeVideoAvailable = video->nativeSurfaceAvailable();
    connect(video, &VideoService::nativeSurfaceAvailability, this, &UtilFilmPlayer::setAvailable);
}

UtilFilmPlayer::~UtilFilmPlayer() = default;

void UtilFilmPlayer::setAvailable(bool available) {
    // The flag changes before the signal, so receivers already reach the player of the new path.
    // Nothing here stops the other player or carries its position over.
    gNativeVideoAvailable = available;
    m_studio.debugLine({m_owner + " native video available:", available ? "true" : "false"});
    emit availabilityChanged(available);
}

void UtilFilmPlayer::create() {
    // The old players go first, even when no new ones can be made.
    removeCurrent();
    VideoService* video = m_studio.platform().video;
    if (!video) return;
    m_native = std::make_unique<StreamVideoNative>(*video, &m_studio.stage(), m_studio.debugConsole());
    m_component = std::make_unique<StreamVideo>(*video, m_studio.debugConsole());
}

void UtilFilmPlayer::removeCurrent() {
    // Only the player of the current path gets remove(); the other is just destroyed. The flag is
    // read at this moment, not as it was when the film started.
    if (gNativeVideoAvailable && m_native)
        m_native->remove();
    else if (m_component)
        m_component->remove();
    m_native.reset();
    m_component.reset();
}

QString UtilFilmPlayer::stat() const {
    // A missing native player does not fall back to the component player: the flag alone decides,
    // here and in the calls below.
    if (gNativeVideoAvailable) return m_native ? m_native->stat() : QStringLiteral("notReady");
    return m_component ? m_component->stat() : QStringLiteral("notReady");
}

double UtilFilmPlayer::time() const {
    if (gNativeVideoAvailable) return m_native ? m_native->time() : 0;
    return m_component ? m_component->time() : 0;
}

double UtilFilmPlayer::duration() const {
    if (gNativeVideoAvailable) return m_native ? m_native->duration() : 0;
    return m_component ? m_component->duration() : 0;
}

double UtilFilmPlayer::bytLoaded() const {
    if (gNativeVideoAvailable) return m_native ? m_native->bytLoaded() : 0;
    return m_component ? m_component->bytLoaded() : 0;
}

double UtilFilmPlayer::bytTotal() const {
    if (gNativeVideoAvailable) return m_native ? m_native->bytTotal() : 0;
    return m_component ? m_component->bytTotal() : 0;
}

void UtilFilmPlayer::play() {
    if (gNativeVideoAvailable) {
        if (m_native) m_native->play();
    } else if (m_component) {
        m_component->play();
    }
}

void UtilFilmPlayer::pause() {
    if (gNativeVideoAvailable) {
        if (m_native) m_native->pause();
    } else if (m_component) {
        m_component->pause();
    }
}

void UtilFilmPlayer::resume() {
    if (gNativeVideoAvailable) {
        if (m_native) m_native->resume();
    } else if (m_component) {
        // The component player has its play() called here because that goes on from where it
        // stands; the native play() would start the film over.
        m_component->play();
    }
}

void UtilFilmPlayer::stop() {
    if (gNativeVideoAvailable) {
        if (m_native) m_native->stop();
    } else if (m_component) {
        m_component->stop();
    }
}

void UtilFilmPlayer::seek(double p) {
    if (gNativeVideoAvailable) {
        if (m_native) m_native->seek(p);
    } else if (m_component) {
        m_component->seek(p);
    }
}
