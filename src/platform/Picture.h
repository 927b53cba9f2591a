/*
 * Declares an item that holds one image, where clearing means setting a null image.
 */
#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Shows a QImage scaled to the item (pixels are shared, never copied).
class Picture : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool smooth READ smooth WRITE setSmooth)
public:
    explicit Picture(QQuickItem* parent = nullptr);
    QImage image() const { return m_image; }
    void setImage(const QImage& image);
    void clear() { setImage(QImage()); }

signals:
    void imageChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QImage m_image;
    // Set by setImage and cleared once the texture is made, so a mere resize uploads nothing.
    bool m_imageDirty = false;
};
