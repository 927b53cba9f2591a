/*
 * Answers the engine's picture requests by looking the name up on a shared shelf, and registers
 * itself once per engine and provider id.
 */
#include "PictureShelfProvider.h"

#include "PictureShelf.h"

#include <QQmlEngine>

PictureShelfProvider::PictureShelfProvider(std::shared_ptr<const PictureShelf> shelf)
    : QQuickImageProvider(QQmlImageProviderBase::Image), m_shelf(std::move(shelf)) {}

QImage PictureShelfProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    QImage picture = m_shelf->picture(id);
    // An unset requestedSize is invalid and leaves the picture as it is; a null picture is passed
    // on unscaled.
    if (!picture.isNull() && requestedSize.isValid() && requestedSize != picture.size())
        picture = picture.scaled(requestedSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (size) *size = picture.size();
    return picture;
}

void PictureShelfProvider::registerOn(const QObject* item, const QString& providerId,
                                      std::shared_ptr<const PictureShelf> shelf) {
    QQmlEngine* engine = qmlEngine(item);
    // A provider already there keeps its own shelf, and the one given here is dropped.
    if (!engine || engine->imageProvider(providerId)) return;
    engine->addImageProvider(providerId, new PictureShelfProvider(std::move(shelf)));
}
