/*
 * Builds operations, checks them against a film, and applies or inverts them. The factories only
 * fill in the fields their kind uses; the check waits until apply() asks appliesTo(), which
 * compares the film with the state the operation expects. Undoing has no code of its own:
 * inverse() gives an operation that goes through the same check and the same switch. A new kind
 * therefore needs a case in inverse(), appliesTo() and apply() alike.
 */
#include "FilmOperation.h"

#include <algorithm>
#include <utility>

int Film::positionOf(int imageId) const {
    const auto it = std::find(frames.begin(), frames.end(), imageId);
    return it == frames.end() ? -1 : int(it - frames.begin());
}

FilmOperation FilmOperation::addFrames(int position, std::vector<int> ids) {
    FilmOperation op(Kind::AddFrames);
    op.m_position = position;
    op.m_ids = std::move(ids);
    return op;
}

FilmOperation FilmOperation::removeFrames(int position, std::vector<int> ids) {
    FilmOperation op(Kind::RemoveFrames);
    op.m_position = position;
    op.m_ids = std::move(ids);
    return op;
}

FilmOperation FilmOperation::moveFrame(int from, int to, int id) {
    FilmOperation op(Kind::MoveFrame);
    op.m_position = from;
    op.m_to = to;
    op.m_ids = {id};
    return op;
}

FilmOperation FilmOperation::replaceFrame(int position, int before, int after) {
    FilmOperation op(Kind::ReplaceFrame);
    op.m_position = position;
    op.m_before = before;
    op.m_after = after;
    return op;
}

FilmOperation FilmOperation::retitle(const QString& before, const QString& after) {
    FilmOperation op(Kind::Title);
    op.m_titleBefore = before;
    op.m_titleAfter = after;
    return op;
}

FilmOperation FilmOperation::changeRate(int before, int after) {
    FilmOperation op(Kind::Rate);
    op.m_before = before;
    op.m_after = after;
    return op;
}

FilmOperation FilmOperation::changeTrack(int before, int after) {
    FilmOperation op(Kind::Track);
    op.m_before = before;
    op.m_after = after;
    return op;
}

FilmOperation FilmOperation::changeVoice(const QByteArray& before, const QByteArray& after) {
    FilmOperation op(Kind::Voice);
    op.m_voiceBefore = before;
    op.m_voiceAfter = after;
    return op;
}

// A kind not listed here counts as a property change.
bool FilmOperation::changesFrames() const {
    switch (m_kind) {
    case Kind::AddFrames:
    case Kind::RemoveFrames:
    case Kind::MoveFrame:
    case Kind::ReplaceFrame:
        return true;
    default:
        return false;
    }
}

// Adding and removing share position and ids, so changing the kind is enough; the others swap
// their two sides. Inverting twice gives the operation back.
FilmOperation FilmOperation::inverse() const {
    FilmOperation op = *this;
    switch (m_kind) {
    case Kind::AddFrames:
        op.m_kind = Kind::RemoveFrames;
        break;
    case Kind::RemoveFrames:
        op.m_kind = Kind::AddFrames;
        break;
    case Kind::MoveFrame:
        std::swap(op.m_position, op.m_to);
        break;
    case Kind::Title:
        std::swap(op.m_titleBefore, op.m_titleAfter);
        break;
    case Kind::Voice:
        std::swap(op.m_voiceBefore, op.m_voiceAfter);
        break;
    case Kind::ReplaceFrame:
    case Kind::Rate:
    case Kind::Track:
        std::swap(op.m_before, op.m_after);
        break;
    }
    return op;
}

// Whether m_ids stand in film in this order, without gaps, from position on: in frames 5, 6, 7 the
// ids 6, 7 stand at 1 but not at 2. The bounds are checked first, as std::equal would otherwise
// read past the end. An empty m_ids would match, so appliesTo() rules that out for a removal.
bool FilmOperation::framesStandAt(const Film& film, int position) const {
    if (position < 0 || position + m_ids.size() > film.frames.size()) return false;
    return std::equal(m_ids.begin(), m_ids.end(), film.frames.begin() + position);
}

bool FilmOperation::appliesTo(const Film& film) const {
    const int length = int(film.frames.size());
    switch (m_kind) {
    case Kind::AddFrames:
        // A position equal to the length appends. Ids already in the film are refused, because
        // positionOf() finds only the first of two equal ones.
        return !m_ids.empty() && m_position >= 0 && m_position <= length &&
               std::none_of(m_ids.begin(), m_ids.end(), [&](int id) { return film.positionOf(id) >= 0; });
    case Kind::RemoveFrames:
        return !m_ids.empty() && framesStandAt(film, m_position);
    case Kind::MoveFrame:
        // The target is below the length, not equal to it: the frame is taken out first, so the
        // last place it can land is length - 1.
        return m_to >= 0 && m_to < length && framesStandAt(film, m_position);
    case Kind::ReplaceFrame:
        // The new frame must not stand in the film already, unless it is the very frame being
        // replaced.
        return m_position >= 0 && m_position < length && film.frames[size_t(m_position)] == m_before &&
               (m_after == m_before || film.positionOf(m_after) < 0);
    case Kind::Title:
        return film.title == m_titleBefore;
    case Kind::Rate:
        return film.fps == m_before;
    case Kind::Track:
        return film.track == m_before;
    case Kind::Voice:
        return film.voice == m_voiceBefore;
    }
    return false;
}

bool FilmOperation::apply(Film& film) const {
    // All checks come before the first change, so a refused operation leaves film as it was and
    // the positions used below are in range.
    if (!appliesTo(film)) return false;
    std::vector<int>& frames = film.frames;
    switch (m_kind) {
    case Kind::AddFrames:
        frames.insert(frames.begin() + m_position, m_ids.begin(), m_ids.end());
        break;
    case Kind::RemoveFrames:
        frames.erase(frames.begin() + m_position, frames.begin() + m_position + qsizetype(m_ids.size()));
        break;
    case Kind::MoveFrame:
        // m_to counts in the list without the frame. Moving from 1 to 3 in 5, 6, 7, 8 leaves 5, 7,
        // 8 and then gives 5, 7, 8, 6; the inverse, from 3 to 1, restores the order.
        frames.erase(frames.begin() + m_position);
        frames.insert(frames.begin() + m_to, m_ids.front());
        break;
    case Kind::ReplaceFrame:
        frames[size_t(m_position)] = m_after;
        break;
    case Kind::Title:
        film.title = m_titleAfter;
        break;
    case Kind::Rate:
        film.fps = m_after;
        break;
    case Kind::Track:
        film.track = m_after;
        break;
    case Kind::Voice:
        film.voice = m_voiceAfter;
        break;
    }
    return true;
}
