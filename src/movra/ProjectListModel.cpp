/*
 * Turns the project list or the recycle bin into rows for a list view, then fills in the
 * thumbnails as they arrive. Both builds copy their records and hand them to one shared routine,
 * which resets the model, makes the rows in reverse order and only then requests pictures. An
 * arriving picture is matched by generation and by its position in the source list, put on the
 * shelf, and shown through the address kept in its row.
 */
#include "ProjectListModel.h"

#include "model/ProjectStore.h"

#include <QJsonArray>
#include <QJsonObject>

ProjectListModel::ProjectListModel(const QString& providerId, QObject* parent)
    : PictureListModel(providerId, SelectedRole, parent) {}

ProjectListModel::~ProjectListModel() = default;

QVariant ProjectListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case ProjectIdRole:
        return row.id;
    case FilmTitleRole:
        return row.title;
    case FrameInfoRole:
        return row.frameInfo;
    case ThumbnailRole:
        return row.thumbnail;
    case SelectedRole:
        return isSelected(row.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProjectListModel::roleNames() const {
    return {{ProjectIdRole, "projectId"},
            {FilmTitleRole, "filmTitle"},
            {FrameInfoRole, "frameInfo"},
            {ThumbnailRole, "thumbnail"},
            {SelectedRole, "selected"}};
}

void ProjectListModel::build(ProjectStore& store, const FrameInfo& frameInfo) {
    std::vector<QJsonObject> records;
    for (const QJsonValue& value : store.getProjects())
        records.push_back(value.toObject());
    fill(
        store, records,
        [&](int, const QJsonObject& project) {
            const int frames = int(project.value("timeline").toArray().size());
            return Row{project.value("id").toInt(), project.value("title").toString(),
                       frameInfo ? frameInfo(frames) : QString(), QString()};
        },
        [&store](int position, ProjectStore::ThumbnailLoaded done) {
            // Reading the first element relies on the timeline having one; fill requests nothing
            // for a record with an empty timeline.
            const QJsonArray timeline =
                store.getProjects().at(position).toObject().value("timeline").toArray();
            store.loadThumbnail(timeline.first().toInt(), position, std::move(done));
        });
}

void ProjectListModel::buildBin(ProjectStore& store, const BinInfo& info) {
    std::vector<QJsonObject> records;
    for (const FilmBin::Entry& entry : store.binnedFilms())
        records.push_back(entry.record);
    fill(
        store, records,
        [&](int position, const QJsonObject& project) {
            const int frames = int(project.value("timeline").toArray().size());
            // The added one keeps id 0 free, since 0 means that nothing is chosen: the film at bin
            // position 0 gets id 1.
            return Row{position + 1, project.value("title").toString(),
                       info ? info(frames, store.binRemainingMs(position)) : QString(), QString()};
        },
        [&store](int position, ProjectStore::ThumbnailLoaded done) {
            store.loadBinThumbnail(position, std::move(done));
        });
}

void ProjectListModel::fill(ProjectStore& store, const std::vector<QJsonObject>& records,
                            const std::function<Row(int, const QJsonObject&)>& rowOf, const Loader& load) {
    const int total = int(records.size());
    beginResetModel();
    // Raises the generation before the new requests go out, so they carry the new number and older
    // answers no longer match.
    startList();
    m_rows.clear();
    m_rows.reserve(size_t(total));
    for (int position = total - 1; position >= 0; --position)
        m_rows.push_back(rowOf(position, records[size_t(position)]));
    endResetModel();
    emit countChanged();
    // Asked top row first, as the rows stand.
    const int generation = this->generation();
    // Requests start only after the reset has ended, so even an answer given at once finds its row
    // in place.
    for (int position = total - 1; position >= 0; --position) {
        if (records[size_t(position)].value("timeline").toArray().isEmpty()) continue;
        load(position, [this, &store, generation](int now, const std::optional<QImage>& thumb) {
            // A result asked for by an earlier build carries a position in that build's list.
            if (generation != this->generation()) return;
            thumbnailArrived(now, thumb ? *thumb : store.errorThumb());
        });
    }
}

void ProjectListModel::thumbnailArrived(int projectPosition, const QImage& picture) {
    // Undoes the reversal made in fill: with 5 rows, position 4 is row 0 and position 0 is row 4.
    const int row = count() - 1 - projectPosition;
    if (row < 0 || row >= count()) return;
    Row& shown = m_rows[size_t(row)];
    shown.thumbnail = shelve(shown.id, picture);
    const QModelIndex at = index(row);
    // Naming only the thumbnail role spares the view from reading the row's other values again.
    emit dataChanged(at, at, {ThumbnailRole});
}

void ProjectListModel::clear() {
    if (m_rows.empty()) {
        // With no rows there is nothing to reset or announce, but the generation still moves on so
        // that outstanding answers are dropped.
        nextGeneration();
        return;
    }
    beginResetModel();
    startList();
    m_rows.clear();
    endResetModel();
    emit countChanged();
}

int ProjectListModel::rowOf(int id) const {
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id) return int(i);
    return -1;
}

int ProjectListModel::projectIdAt(int row) const {
    // A row outside the list gives 0, the id that stands for none.
    return row >= 0 && row < count() ? m_rows[size_t(row)].id : 0;
}
