/*
 * A map of pictures behind one mutex, locked in each method because model and image provider may
 * use it from different threads.
 */
#include "PictureShelf.h"

#include <QMutexLocker>

void PictureShelf::put(const QString& name, const QImage& picture) {
    QMutexLocker lock(&m_mutex);
    m_pictures.insert(name, picture);
}

QImage PictureShelf::picture(const QString& name) const {
    QMutexLocker lock(&m_mutex);
    return m_pictures.value(name);
}

void PictureShelf::clear() {
    QMutexLocker lock(&m_mutex);
    m_pictures.clear();
}

int PictureShelf::size() const {
    QMutexLocker lock(&m_mutex);
    return int(m_pictures.size());
}
