/*
 * Keeps a video view directly beneath the root item, as its sibling, and gives the stage the
 * matching hole. Changes of rectangle, visibility or the root's geometry all end in place(), which
 * recomputes everything from the stored state.
 */
#include "NativeVideoSurface.h"

#include "Stage.h"

NativeVideoSurface::NativeVideoSurface(QQuickItem* root) : QObject(root), m_root(root) {
    m_view = new VideoView;
    m_view->setVisible(false);
    auto follow = [this] { place(); };
    connect(root, &QQuickItem::scaleChanged, this, follow);
    connect(root, &QQuickItem::xChanged, this, follow);
    connect(root, &QQuickItem::yChanged, this, follow);
    connect(root, &QQuickItem::parentChanged, this, follow);
    place();
}

NativeVideoSurface::~NativeVideoSurface() {
    delete m_view;
}

void NativeVideoSurface::setRect(const QRectF& canvasRect) {
    m_rect = canvasRect;
    place();
}

void NativeVideoSurface::setShown(bool shown) {
    m_shown = shown;
    if (!shown && m_view) m_view->clearFrame();
    place();
}

void NativeVideoSurface::place() {
    if (!m_root || !m_view) return;
    QQuickItem* layer = m_root->parentItem();
    // The root may have been moved to another parent, and the view has to follow it there.
    if (m_view->parentItem() != layer) m_view->setParentItem(layer);
    if (layer) {
        m_view->setZ(m_root->z() - 1);
        m_view->stackBefore(m_root);
        m_view->setPosition(m_root->mapToItem(layer, m_rect.topLeft()));
        // As a sibling the view does not inherit the root's scale: 400 by 300 at scale 0.5 becomes
        // 200 by 150.
        m_view->setSize(m_rect.size() * m_root->scale());
    }
    m_view->setVisible(m_shown && layer);
    // The hole stays in the root's own coordinates, unscaled; an empty rectangle is passed while
    // hidden.
    if (auto* stage = qobject_cast<Stage*>(m_root.data())) stage->setVideoHole(m_shown ? m_rect : QRectF());
}
