#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QString>

// The pictures a list shows, by name: filled by its model on the UI thread, handed out by its
// image provider, which the engine may ask from its loader thread.
class PictureShelf {
public:
    void put(const QString& name, const QImage& picture);
    // The picture of name, a null image when there is none.
    QImage picture(const QString& name) const;
    void clear();
    int size() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, QImage> m_pictures;
};
