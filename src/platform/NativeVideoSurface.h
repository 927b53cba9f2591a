#pragma once

#include "VideoView.h"

#include <QPointer>
#include <QRectF>

// The display's native video surface: a layer beneath the display tree (a sibling under the
// root, stacked below it) that shows a film in a rectangle of the design canvas. The tree
// learns the rectangle through the root stage's videoHole, so that the pages leave it uncovered;
// an empty rectangle when the surface shows nothing.
class NativeVideoSurface : public QObject {
    Q_OBJECT
public:
    explicit NativeVideoSurface(QQuickItem* root);
    ~NativeVideoSurface() override;

    // The area in canvas coordinates.
    void setRect(const QRectF& canvasRect);
    QRectF rect() const { return m_rect; }
    // Shows the area (and keeps the tree open over it) or takes it away.
    void setShown(bool shown);
    bool shown() const { return m_shown; }
    VideoView* view() const { return m_view; }

private:
    void place();

    QPointer<QQuickItem> m_root;
    QPointer<VideoView> m_view;
    QRectF m_rect;
    bool m_shown = false;
};
