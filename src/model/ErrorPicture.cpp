/*
 * Draws a cross centred on a plain background, with stroke and arms both derived from the height,
 * so its proportions hold at any size.
 */
#include "ErrorPicture.h"

#include <QPainter>

QImage errorPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x5A, 0x5D, 0x7A));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The cross spans 40 % of the height around the middle.
    const double arm = height * 0.2;
    // At a height of 240 each arm reaches 48 pixels out, with a stroke 16 wide.
    const QPointF centre(width / 2.0, height / 2.0);
    painter.setPen(QPen(QColor(0xFF, 0x8A, 0x80), height / 15.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(arm, -arm), centre + QPointF(-arm, arm));
    return image;
}
