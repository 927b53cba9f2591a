#pragma once

#include <QQuickImageProvider>

#include <memory>

class PictureShelf;

// Hands the pictures of a shelf to the layout's Image items ("image://ID/NAME"). The pictures
// are loaded already, so the answer is immediate; the shelf is shared, so the provider (owned by
// the engine) and the list model may end in either order.
class PictureShelfProvider : public QQuickImageProvider {
public:
    explicit PictureShelfProvider(std::shared_ptr<const PictureShelf> shelf);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // Puts a provider for shelf on the engine of item under providerId, unless one is there.
    static void registerOn(const QObject* item, const QString& providerId,
                           std::shared_ptr<const PictureShelf> shelf);

private:
    std::shared_ptr<const PictureShelf> m_shelf;
};
