/*
 * Hands out film players and the native surface of a display tree, and reports when the surface's
 * availability changes.
 */
#include "VideoService.h"

#include "NativeVideoSurface.h"
#include "VideoPlayerQt.h"

#include <QNetworkAccessManager>
#include <QQuickItem>

NativeVideoSurface* VideoService::nativeSurface(QQuickItem* root) {
    if (!root) return nullptr;
    // Only direct children are searched, so a surface nested deeper doesn't count.
    if (auto* surface = root->findChild<NativeVideoSurface*>(QString(), Qt::FindDirectChildrenOnly))
        return surface;
    return new NativeVideoSurface(root);
}

void VideoService::setNativeSurfaceAvailable(bool available) {
    if (available == m_available) return;
    m_available = available;
    emit nativeSurfaceAvailability(available);
}

VideoServiceQt::VideoServiceQt(bool withSound, QObject* parent)
    : VideoService(parent), m_withSound(withSound) {
    // The report at start, once the event loop runs.
    QMetaObject::invokeMethod(this, &VideoService::reportAvailability, Qt::QueuedConnection);
}

VideoServiceQt::~VideoServiceQt() = default;

std::unique_ptr<VideoPlayer> VideoServiceQt::createPlayer() {
    // The players share this manager through a raw pointer, so the service must outlive any player
    // that still loads.
    if (!m_network) m_network = new QNetworkAccessManager(this);
    return std::make_unique<VideoPlayerQt>(m_network, m_withSound);
}
