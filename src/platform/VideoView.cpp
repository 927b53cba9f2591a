/*
 * Keeps the newest film picture and draws it as one textured scene graph node. showFrame() and
 * clearFrame() only store the image and ask for a repaint; updatePaintNode() makes the texture
 * when the scene graph next syncs.
 */
#include "VideoView.h"

#include <QQuickWindow>
#include <QSGImageNode>

VideoView::VideoView(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void VideoView::showFrame(const QImage& frame) {
    m_frame = frame;
    m_dirty = true;
    ++m_framesShown;
    update();
    emit frameShown();
}

void VideoView::clearFrame() {
    m_frame = QImage();
    m_dirty = true;
    update();
}

QRectF VideoView::pictureRect() const {
    if (m_frame.isNull() || m_frame.width() == 0 || m_frame.height() == 0) return {};
    // A 640x480 picture in an 800x480 item: the factor is min(1.25, 1) = 1, so it sits at x = 80.
    const qreal factor = std::min(width() / m_frame.width(), height() / m_frame.height());
    const QSizeF size(m_frame.width() * factor, m_frame.height() * factor);
    return {QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size};
}

QSGNode* VideoView::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (m_frame.isNull()) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet, even when the picture hasn't changed.
        m_dirty = true;
    }
    if (m_dirty) {
        node->setTexture(window()->createTextureFromImage(m_frame));
        m_dirty = false;
    }
    node->setRect(pictureRect());
    return node;
}
