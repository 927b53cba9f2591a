#pragma once

#include <QImage>
#include <QQuickItem>

// Shows the newest picture of a film, scaled to fit the item with its proportions kept and
// centred; black bars are left transparent.
class VideoView : public QQuickItem {
    Q_OBJECT
public:
    explicit VideoView(QQuickItem* parent = nullptr);
    void showFrame(const QImage& frame);
    void clearFrame();
    // Pictures shown so far.
    quint64 framesShown() const { return m_framesShown; }
    QImage currentFrame() const { return m_frame; }
    // The fitted picture inside the item.
    QRectF pictureRect() const;

signals:
    void frameShown();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QImage m_frame;
    bool m_dirty = false;
    quint64 m_framesShown = 0;
};
