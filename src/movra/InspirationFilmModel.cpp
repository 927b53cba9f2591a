/*
 * Keeps the full film list in m_films and the visible rows in m_shown, which holds positions in
 * m_films, not film ids. setFilms fills the first and empties the second; showCategory then
 * rebuilds the rows by scanning the full list. Code that starts from a row goes through m_shown,
 * while a thumbnail is matched by film id.
 */
#include "InspirationFilmModel.h"

InspirationFilmModel::InspirationFilmModel(const QString& providerId, QObject* parent)
    : PictureListModel(providerId, SelectedRole, parent) {}

InspirationFilmModel::~InspirationFilmModel() = default;

QVariant InspirationFilmModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Film& film = m_films[size_t(m_shown[size_t(index.row())])];
    switch (role) {
    case FilmIdRole:
        return film.id;
    case FilmTitleRole:
        return film.data.value(QStringLiteral("title")).toString();
    case ThumbnailRole:
        return film.thumbnail;
    case SelectedRole:
        return isSelected(film.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> InspirationFilmModel::roleNames() const {
    return {{FilmIdRole, "filmId"},
            {FilmTitleRole, "filmTitle"},
            {ThumbnailRole, "thumbnail"},
            {SelectedRole, "selected"}};
}

void InspirationFilmModel::setFilms(const QJsonArray& list) {
    const bool hadRows = !m_shown.empty();
    beginResetModel();
    startList();
    m_films.clear();
    m_shown.clear();
    for (const QJsonValue& value : list) {
        const QJsonObject data = value.toObject();
        m_films.push_back({data, data.value(QStringLiteral("ID")).toInt(), QString()});
    }
    endResetModel();
    // The new list starts without rows, so the count has changed only if there were rows before.
    if (hadRows) emit countChanged();
}

void InspirationFilmModel::showCategory(const QString& key) {
    const int before = count();
    beginResetModel();
    clearSelection();
    m_shown.clear();
    // Films with the categories a, b, a and the key a give m_shown {0, 2}, so row 1 is the film at
    // position 2.
    for (size_t i = 0; i < m_films.size(); ++i)
        if (m_films[i].data.value(QStringLiteral("category")).toString() == key) m_shown.push_back(int(i));
    endResetModel();
    if (count() != before) emit countChanged();
}

void InspirationFilmModel::setThumbnail(int id, const QImage& picture) {
    const int position = indexOf(id);
    if (position < 0) return;
    m_films[size_t(position)].thumbnail = shelve(id, picture);
    // A film outside the chosen category keeps its picture too; it has no row to refresh now and
    // shows the picture once its category is chosen.
    if (const int row = rowOf(id); row >= 0) emit dataChanged(index(row), index(row), {ThumbnailRole});
}

int InspirationFilmModel::indexOf(int id) const {
    for (size_t i = 0; i < m_films.size(); ++i)
        if (m_films[i].id == id) return int(i);
    return -1;
}

int InspirationFilmModel::rowOf(int id) const {
    for (size_t row = 0; row < m_shown.size(); ++row)
        if (m_films[size_t(m_shown[row])].id == id) return int(row);
    return -1;
}

// Gives 0 for a row outside the shown ones.
int InspirationFilmModel::filmIdAt(int row) const {
    return row >= 0 && row < count() ? m_films[size_t(m_shown[size_t(row)])].id : 0;
}
