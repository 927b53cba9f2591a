#pragma once

#include "StudioHost.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>

// What the window shows of item now: the grab of its rectangle, in canvas pixels.
inline QImage shownPicture(StudioHost& host, const QQuickItem* item) {
    const QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return host.grab().copy(area.toAlignedRect());
}

inline bool nearColour(const QColor& a, const QColor& b, int tolerance = 24) {
    return qAbs(a.red() - b.red()) < tolerance && qAbs(a.green() - b.green()) < tolerance &&
           qAbs(a.blue() - b.blue()) < tolerance;
}

// Whether shown is picture, point by point on a grid of 5 x 5 (a grab holds the picture as drawn,
// so its pixels may differ a little).
inline bool showsPicture(const QImage& shown, const QImage& picture) {
    if (shown.size() != picture.size() || shown.isNull()) return false;
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 5; ++j) {
            const QPoint at(shown.width() * i / 6, shown.height() * j / 6);
            if (!nearColour(shown.pixelColor(at), picture.pixelColor(at), 12)) return false;
        }
    return true;
}
