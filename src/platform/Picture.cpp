/*
 * Draws an image as one textured scene graph node: setImage marks the picture dirty and asks for a
 * repaint, and updatePaintNode then builds the texture.
 */
#include "Picture.h"

#include <QQuickWindow>
#include <QSGImageNode>

Picture::Picture(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void Picture::setImage(const QImage& image) {
    m_image = image;
    m_imageDirty = true;
    update();
    emit imageChanged();
}

QSGNode* Picture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<QSGImageNode*>(old);
    if (m_image.isNull() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node) {
        node = window()->createImageNode();
        // The node deletes the old texture when a new one is set; otherwise each setImage would
        // leak one.
        node->setOwnsTexture(true);
        m_imageDirty = true;
    }
    if (m_imageDirty) {
        node->setTexture(window()->createTextureFromImage(m_image));
        m_imageDirty = false;
    }
    node->setFiltering(smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    node->setRect(boundingRect());
    return node;
}
