/*
 * Creates players that share one network manager and one frame thread, and tells listeners whether
 * native video is available. The first createPlayer call makes both shared objects and later calls
 * reuse them, so a service that makes no player starts no thread.
 */
#include "VideoService.h"

#include "NativeVideoSurface.h"
#include "VideoPlayerQt.h"

#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QThread>

NativeVideoSurface* VideoService::nativeSurface(QQuickItem* root) {
    if (!root) return nullptr;
    // A surface nested deeper than root's direct children is not found, and a new one is made.
    if (auto* surface = root->findChild<NativeVideoSurface*>(QString(), Qt::FindDirectChildrenOnly))
        return surface;
    return new NativeVideoSurface(root);
}

void VideoService::setNativeSurfaceAvailable(bool available) {
    if (available == m_available) return;
    m_available = available;
    emit nativeSurfaceAvailability(available);
}

// The queued report reads m_available when it runs, so a change made before then is emitted twice.
VideoServiceQt::VideoServiceQt(bool withSound, QObject* parent)
    : VideoService(parent), m_withSound(withSound) {
    // The report at start, once the event loop runs.
    QMetaObject::invokeMethod(this, &VideoService::reportAvailability, Qt::QueuedConnection);
}

VideoServiceQt::~VideoServiceQt() {
    if (!m_frames) return;
    // The sinks of the players that went are deleted as the thread ends.
    m_frames->quit();
    // quit only asks the event loop to end; destroying a QThread that is still running aborts the
    // program.
    m_frames->wait();
}

std::unique_ptr<VideoPlayer> VideoServiceQt::createPlayer() {
    if (!m_network) m_network = new QNetworkAccessManager(this);
    if (!m_frames) {
        m_frames = std::make_unique<QThread>();
        m_frames->setObjectName(QStringLiteral("video frames"));
        m_frames->start();
    }
    return std::make_unique<VideoPlayerQt>(m_network, m_withSound, m_frames.get());
}
