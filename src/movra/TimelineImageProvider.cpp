/*
 * Turns the address a delegate asks for into a thumbnail from the strip's model, scaled to the
 * requested size.
 */
#include "TimelineImageProvider.h"

#include "TimelineFrames.h"

TimelineImageProvider::TimelineImageProvider(TimelineFrames* frames)
    : QQuickImageProvider(QQuickImageProvider::Image), m_frames(frames) {}

// The revision is ignored: "12/3" gives 12, while "x/3", "-1/3" and an empty text give 0.
int TimelineImageProvider::frameIdOf(const QString& id) {
    bool ok = false;
    const int frameId = id.section(QLatin1Char('/'), 0, 0).toInt(&ok);
    return ok && frameId > 0 ? frameId : 0;
}

QImage TimelineImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    const int frameId = frameIdOf(id);
    // The guarded pointer turns null once the model is destroyed, so a late request gets a null
    // picture, as an unknown id does.
    QImage picture = m_frames && frameId ? m_frames->pictureOf(frameId) : QImage();
    if (!picture.isNull() && requestedSize.isValid() && requestedSize != picture.size())
        picture = picture.scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (size) *size = picture.size();
    return picture;
}
