/*
 * Holds the rows of the strip and answers the view's questions about them, while limiting how many
 * thumbnails stay decoded. Rows come in through insert; letGoOutside later turns the pixels far
 * from the window into JPEG bytes, and picture decodes those on request. Inserting, removing and
 * clearing keep the held range and the selected row in step with the shifted rows, between the
 * begin and end calls the item model requires.
 */
#include "TimelineFrames.h"

#include <algorithm>

TimelineFrames::TimelineFrames(QObject* parent) : QAbstractListModel(parent) {}

int TimelineFrames::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant TimelineFrames::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    const Frame& frame = m_frames[size_t(index.row())];
    switch (role) {
    case FrameIdRole:
        return frame.id;
    case ThumbSourceRole:
        return sourceOf(frame);
    case SelectedRole:
        return index.row() == m_selectedRow;
    default:
        return {};
    }
}

QHash<int, QByteArray> TimelineFrames::roleNames() const {
    return {{FrameIdRole, "frameId"}, {ThumbSourceRole, "thumbSource"}, {SelectedRole, "selected"}};
}

QString TimelineFrames::sourceOf(const Frame& frame) const {
    // Qt Quick caches pictures by address, so the revision makes a row inserted again under an old
    // id load afresh, as in 12/3 and then 12/7.
    return QStringLiteral("image://%1/%2/%3").arg(QLatin1String(PROVIDER)).arg(frame.id).arg(frame.revision);
}

int TimelineFrames::idAt(int row) const {
    return row >= 0 && row < count() ? m_frames[size_t(row)].id : 0;
}

std::vector<int> TimelineFrames::ids() const {
    std::vector<int> ids;
    ids.reserve(m_frames.size());
    for (const Frame& frame : m_frames)
        ids.push_back(frame.id);
    return ids;
}

int TimelineFrames::rowOf(int id) const {
    const auto it =
        std::find_if(m_frames.begin(), m_frames.end(), [id](const Frame& f) { return f.id == id; });
    return it == m_frames.end() ? -1 : int(it - m_frames.begin());
}

void TimelineFrames::insert(int row, int id, const QImage& pixels, const QByteArray& jpeg) {
    row = std::clamp(row, 0, count());
    beginInsertRows({}, row, row);
    m_frames.insert(m_frames.begin() + row, Frame{id, m_nextRevision++, pixels, jpeg});
    // The held range moves with the rows: from [2, 5), an insert at 1 gives [3, 6) and one at 3
    // gives [2, 6).
    if (row < m_heldFrom) ++m_heldFrom;
    if (row < m_heldTo) ++m_heldTo;
    if (!pixels.isNull()) {
        // An empty range starts at the new row, any other stretches to it: [2, 5) and a picture at
        // 8 give [2, 9). Rows in between may lack pixels, as the range only promises that none are
        // held outside it.
        m_heldFrom = m_heldFrom < m_heldTo ? std::min(m_heldFrom, row) : row;
        m_heldTo = std::max(m_heldTo, row + 1);
    }
    if (m_selectedRow >= row) ++m_selectedRow;
    endInsertRows();
}

void TimelineFrames::remove(int id) {
    // Going from the end keeps the rows still to be visited at their numbers after an erase.
    for (int row = count() - 1; row >= 0; --row) {
        if (m_frames[size_t(row)].id != id) continue;
        beginRemoveRows({}, row, row);
        m_frames.erase(m_frames.begin() + row);
        // From [2, 5), removing row 1 gives [1, 4) and removing row 3 gives [2, 4).
        if (row < m_heldFrom) --m_heldFrom;
        if (row < m_heldTo) --m_heldTo;
        if (m_selectedRow == row)
            m_selectedRow = -1;
        else if (m_selectedRow > row)
            --m_selectedRow;
        endRemoveRows();
    }
}

void TimelineFrames::clear() {
    if (m_frames.empty()) return;
    beginResetModel();
    m_frames.clear();
    m_heldFrom = m_heldTo = 0;
    m_selectedRow = -1;
    endResetModel();
}

QImage TimelineFrames::picture(int row) {
    if (row < 0 || row >= count()) return {};
    const Frame& frame = m_frames[size_t(row)];
    if (!frame.pixels.isNull() || frame.jpeg.isEmpty()) return frame.pixels;
    // The decoded pixels are not stored in the row, so asking for a picture never widens the held
    // range. A row with neither pixels nor bytes has already returned a null image above.
    QImage pixels = m_codec.decode(frame.jpeg);
    return pixels.isNull() ? m_errorPicture : pixels;
}

QImage TimelineFrames::pictureOf(int id) {
    return picture(rowOf(id));
}

QByteArray TimelineFrames::jpegAt(int row) const {
    return row >= 0 && row < count() ? m_frames[size_t(row)].jpeg : QByteArray();
}

bool TimelineFrames::holdsPixels(int row) const {
    return row >= 0 && row < count() && !m_frames[size_t(row)].pixels.isNull();
}

void TimelineFrames::letGoOutside(int from, int to) {
    // With [2, 10) held and a window of [4, 7), this loop covers rows 2 and 3 and the next one
    // rows 7 to 9.
    for (int row = m_heldFrom; row < std::min(from, m_heldTo); ++row)
        letGo(m_frames[size_t(row)]);
    for (int row = std::max(to, m_heldFrom); row < m_heldTo; ++row)
        letGo(m_frames[size_t(row)]);
    // The range shrinks only past rows without pixels, so a row that did not encode stops it and
    // is tried again by a later call.
    while (m_heldFrom < m_heldTo && !holdsPixels(m_heldFrom))
        ++m_heldFrom;
    while (m_heldTo > m_heldFrom && !holdsPixels(m_heldTo - 1))
        --m_heldTo;
}

void TimelineFrames::letGo(Frame& frame) {
    if (frame.pixels.isNull()) return;
    // Bytes given at insert are kept as they are; only a row that has none is encoded.
    if (frame.jpeg.isEmpty()) frame.jpeg = m_codec.encode(frame.pixels, JpegCodec::DEFAULT_QUALITY);
    if (!frame.jpeg.isEmpty()) frame.pixels = QImage(); // a picture that does not encode stays as it is
}

qint64 TimelineFrames::heldBytes() const {
    qint64 bytes = 0;
    for (const Frame& frame : m_frames)
        bytes += frame.jpeg.size() + frame.pixels.sizeInBytes();
    return bytes;
}

void TimelineFrames::setSelectedRow(int row) {
    if (row == m_selectedRow) return;
    const int before = std::exchange(m_selectedRow, row);
    // The new row is stored before the signals because data() compares against it; -1 and rows
    // past the end are skipped.
    for (int changed : {before, row})
        if (changed >= 0 && changed < count())
            emit dataChanged(index(changed), index(changed), {SelectedRole});
}
