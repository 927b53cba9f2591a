/*
 * Keeps the selection and generation that list models share, and turns pictures into shelf names
 * that change with each list.
 */
#include "PictureListModel.h"

#include "PictureShelf.h"

PictureListModel::PictureListModel(const QString& providerId, int selectedRole, QObject* parent)
    : QAbstractListModel(parent), m_providerId(providerId), m_selectedRole(selectedRole),
      m_shelf(std::make_shared<PictureShelf>()) {}

PictureListModel::~PictureListModel() = default;

std::shared_ptr<const PictureShelf> PictureListModel::shelf() const {
    return m_shelf;
}

void PictureListModel::select(int id) {
    if (id != m_selectedId) {
        // Looked up before m_selectedId changes, so that the row losing the selection is redrawn
        // too.
        const int before = rowOf(m_selectedId);
        m_selectedId = id;
        for (const int row : {before, rowOf(id)})
            if (row >= 0) emit dataChanged(index(row), index(row), {m_selectedRole});
    }
    emit highlightShown();
}

void PictureListModel::startList() {
    ++m_generation;
    m_shelf->clear();
    m_selectedId = 0;
}

QString PictureListModel::shelve(int id, const QImage& picture) {
    // Picture 7 of generation 3 becomes "3/7"; the new address keeps an Image from showing its
    // cached picture of an earlier list.
    const QString name = QStringLiteral("%1/%2").arg(m_generation).arg(id);
    m_shelf->put(name, picture);
    return QStringLiteral("image://%1/%2").arg(m_providerId, name);
}
