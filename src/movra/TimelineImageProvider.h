#pragma once

#include <QPointer>
#include <QQuickImageProvider>

class TimelineFrames;

// The thumbnails of the timeline strip for its delegates: image://strip/<id>/<revision> is the
// thumbnail of the frame id, decoded from the strip's JPEG bytes when its pixels were let go. It
// answers on the UI thread, so that a thumbnail that comes into the window shows at once.
class TimelineImageProvider : public QQuickImageProvider {
public:
    explicit TimelineImageProvider(TimelineFrames* frames);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The image id of an address's id part, or 0 when it names none.
    static int frameIdOf(const QString& id);

private:
    QPointer<TimelineFrames> m_frames;
};
