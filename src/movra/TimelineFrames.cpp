/*
 * Keeps the rows of a film strip in step with the open film and limits how many thumbnails stay
 * decoded. Signals of the followed film drive it: an arriving thumbnail gets a row at the place
 * its frame has in the film, while removals, replacements and moves change rows already there.
 * Each row change also adjusts the selected row and the range that may hold decoded pixels.
 * letGoOutside trades pixels in that range for JPEG bytes, and picture decodes those bytes on
 * demand.
 */
#include "TimelineFrames.h"

#include "model/FilmSession.h"

#include <algorithm>

TimelineFrames::TimelineFrames(QObject* parent) : QAbstractListModel(parent) {}

void TimelineFrames::follow(FilmSession* film) {
    // This drops the lambdas too, as they are connected with this as their context. The film
    // followed before must still exist here.
    if (m_film) disconnect(m_film, nullptr, this, nullptr);
    m_film = film;
    m_copies.clear();
    beginResetModel();
    m_frames.clear();
    m_heldFrom = m_heldTo = 0;
    m_selectedRow = -1;
    endResetModel();
    if (!film) return;
    connect(film, &FilmSession::filmSwitched, this, [this] {
        m_copies.clear();
        m_restored.clear();
        // Always a reset, so that the strip puts its view back even when it was empty.
        beginResetModel();
        m_frames.clear();
        m_heldFrom = m_heldTo = 0;
        m_selectedRow = -1;
        endResetModel();
    });
    // The pending marks go with the frame, so that an id removed before its thumbnail arrived
    // leaves no mark for a later row.
    connect(film, &FilmSession::framesRemoved, this, [this](int, const QList<int>& ids) {
        for (int id : ids) {
            m_copies.erase(id);
            m_restored.erase(id);
            remove(id);
        }
    });
    // Only the old frame's row goes here; the new frame gets its row when its thumbnail arrives.
    connect(film, &FilmSession::frameReplaced, this, [this](int, int before, int) { remove(before); });
    connect(film, &FilmSession::frameMoved, this, [this](int, int to) { frameMoved(to); });
    connect(film, &FilmSession::frameCopied, this, [this](int id) { m_copies.insert(id); });
    connect(film, &FilmSession::frameRestored, this, [this](int id) { m_restored.insert(id); });
    connect(film, &FilmSession::thumbnailArrived, this, &TimelineFrames::thumbnailArrived);
}

// Needs a followed film and rows in film order. With film frames 5, 6, 7, 8 and rows 5, 7,
// position 3 exceeds the two rows, so the walk matches 5 and 7, passes over 6 and gives row 2.
int TimelineFrames::rowForPosition(int position) const {
    const std::vector<int>& frames = m_film->film().frames;
    // Usually every frame before it has its row already.
    if (position <= count() && (position == 0 || idAt(position - 1) == frames[size_t(position - 1)]))
        return position;
    int row = 0;
    for (int p = 0; p < position && row < count(); ++p)
        if (idAt(row) == frames[size_t(p)]) ++row;
    return row;
}

void TimelineFrames::thumbnailArrived(int id, const QImage& pixels, const QByteArray& jpeg) {
    if (!m_film || rowOf(id) >= 0) return;
    const int position = m_film->film().positionOf(id);
    if (position < 0) return; // it left the film while its thumbnail loaded
    const int row = rowForPosition(position);
    // Both flags are set before the insert, so that a view reacting to the new row reads the
    // values for it. The erase stands first in the condition, so a copy's mark is used up wherever
    // its row goes.
    m_keepView = m_copies.erase(id) > 0 || row < count();
    m_restores = m_restored.erase(id) > 0;
    insert(row, id, pixels, jpeg);
}

// The film already has its new order here. A frame without a row needs nothing, as its thumbnail
// will be placed by that order.
void TimelineFrames::frameMoved(int to) {
    const int id = m_film->film().frames[size_t(to)];
    if (rowOf(id) < 0) return;
    // Counted without the moved row: the rows of the frames before it in the film.
    int row = 0;
    for (int p = 0; p < to; ++p)
        if (rowOf(m_film->film().frames[size_t(p)]) >= 0) ++row;
    move(id, row);
}

void TimelineFrames::move(int id, int row) {
    const int from = rowOf(id);
    if (from < 0) return;
    row = std::clamp(row, 0, count() - 1);
    if (row == from) return;
    // Qt counts the destination before the row is taken out: moving row 1 to row 3 announces 4,
    // while the insert after the erase uses 3.
    beginMoveRows({}, from, from, {}, row > from ? row + 1 : row);
    Frame frame = std::move(m_frames[size_t(from)]);
    m_frames.erase(m_frames.begin() + from);
    m_frames.insert(m_frames.begin() + row, std::move(frame));
    // The rows between the two places hold pixels as they did; the held range widens to cover both.
    if (m_heldFrom < m_heldTo) {
        // Held rows [2, 5) and a move from 7 to 3 give [2, 8).
        m_heldFrom = std::min({m_heldFrom, from, row});
        m_heldTo = std::max({m_heldTo, from + 1, row + 1});
    }
    // The selection stays with its frame: when row 1 moves to 3, a selected row 2 becomes 1.
    if (m_selectedRow == from)
        m_selectedRow = row;
    else if (m_selectedRow >= std::min(from, row) && m_selectedRow <= std::max(from, row))
        m_selectedRow += from < row ? -1 : 1;
    endMoveRows();
}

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
    // A row put in before or inside the held range shifts its bounds: [2, 5) becomes [3, 6) for
    // row 0 and [2, 6) for row 3. Pixels at row 7 would instead widen it to [2, 8).
    if (row < m_heldFrom) ++m_heldFrom;
    if (row < m_heldTo) ++m_heldTo;
    if (!pixels.isNull()) {
        m_heldFrom = m_heldFrom < m_heldTo ? std::min(m_heldFrom, row) : row;
        m_heldTo = std::max(m_heldTo, row + 1);
    }
    if (m_selectedRow >= row) ++m_selectedRow;
    endInsertRows();
}

void TimelineFrames::remove(int id) {
    // Going from the last row down, an erase does not shift the rows still to be checked.
    for (int row = count() - 1; row >= 0; --row) {
        if (m_frames[size_t(row)].id != id) continue;
        beginRemoveRows({}, row, row);
        m_frames.erase(m_frames.begin() + row);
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
    // A row with neither pixels nor bytes gives a null image, not the error picture.
    if (!frame.pixels.isNull() || frame.jpeg.isEmpty()) return frame.pixels;
    // The decoded picture is not stored in the row, so the held range stays true.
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
    // With [0, 10) held and a window of [4, 8), rows 0 to 3 and 8 to 9 are let go. The bounds then
    // shrink up to the first row at either end that still holds pixels, including one that did not
    // encode.
    for (int row = m_heldFrom; row < std::min(from, m_heldTo); ++row)
        letGo(m_frames[size_t(row)]);
    for (int row = std::max(to, m_heldFrom); row < m_heldTo; ++row)
        letGo(m_frames[size_t(row)]);
    while (m_heldFrom < m_heldTo && !holdsPixels(m_heldFrom))
        ++m_heldFrom;
    while (m_heldTo > m_heldFrom && !holdsPixels(m_heldTo - 1))
        --m_heldTo;
}

void TimelineFrames::letGo(Frame& frame) {
    if (frame.pixels.isNull()) return;
    // Bytes already there are reused, so a thumbnail is not encoded a second time.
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
    // The new value is stored before the signals, so that data answers correctly for both rows.
    const int before = std::exchange(m_selectedRow, row);
    for (int changed : {before, row})
        if (changed >= 0 && changed < count())
            emit dataChanged(index(changed), index(changed), {SelectedRole});
}
