/*
 * Fills one row per catalogue track of the group at construction; the set of rows then stays
 * fixed, and setTitles changes just the titles and tells the views.
 */
#include "SoundChoiceModel.h"

#include "model/SoundCatalogue.h"

SoundChoiceModel::SoundChoiceModel(const QString& group, QObject* parent)
    : QAbstractListModel(parent), m_group(group) {
    // The catalogue title is stored as the text key; the shown title stays empty until setTitles
    // runs.
    for (const BackgroundTrack& track : SoundCatalogue::backgroundTracks())
        if (track.group == group) m_choices.push_back({track.id, track.title, {}});
}

int SoundChoiceModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children.
    return parent.isValid() ? 0 : int(m_choices.size());
}

QVariant SoundChoiceModel::data(const QModelIndex& index, int role) const {
    // Refuses invalid, foreign and out-of-range indexes before the row is used to index the
    // vector.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const Choice& choice = m_choices[size_t(index.row())];
    switch (role) {
    case TrackIdRole:
        return choice.id;
    case ChoiceTitleRole:
        return choice.title;
    default:
        return {};
    }
}

QHash<int, QByteArray> SoundChoiceModel::roleNames() const {
    return {{TrackIdRole, "trackId"}, {ChoiceTitleRole, "choiceTitle"}};
}

void SoundChoiceModel::setTitles(const std::function<QString(const QString& key)>& text) {
    for (size_t row = 0; row < m_choices.size(); ++row) {
        Choice& choice = m_choices[row];
        const QString title = text(choice.titleKey);
        // Unchanged titles are skipped, so views refresh just the rows that differ.
        if (title == choice.title) continue;
        choice.title = title;
        const QModelIndex changed = index(int(row));
        emit dataChanged(changed, changed, {ChoiceTitleRole});
    }
}
