#include "FilmSession.h"

#include "FilmHistory.h"
#include "ProjectStore.h"

#include <utility>

namespace {
QList<int> listOf(const std::vector<int>& ids) {
    return QList<int>(ids.begin(), ids.end());
}
} // namespace

FilmSession::FilmSession(ProjectStore& store, FilmHistory* history) : m_store(store), m_history(history) {
    followStore();
}

void FilmSession::followStore() {
    connect(&m_store, &ProjectStore::projectClosed, this, [this] {
        m_film = {};
        // Closed for another (or deleted): what could be undone in it goes.
        if (m_history) m_history->clear();
        historyMoved();
        emit filmSwitched();
    });
    connect(&m_store, &ProjectStore::projectSelected, this, [this] {
        m_film = m_store.currentFilm();
        if (m_history)
            m_history->open(m_film.projectId, m_store.getFilePathByType(ProjectStore::FileType::Folder));
        historyMoved();
        emit filmSwitched();
    });
    connect(&m_store, &ProjectStore::projectsOpened, this, [this] {
        if (!m_history) return;
        std::vector<int> listed;
        for (int i = 0; i < int(m_store.getProjects().size()); ++i)
            listed.push_back(m_store.projectIdAt(i));
        m_history->sweep(listed);
    });
    connect(&m_store, &ProjectStore::currentSoundsChanged, this,
            [this](const std::optional<QByteArray>& recording, int track) {
                if (!m_film.isOpen()) return;
                const QByteArray voice = recording.value_or(QByteArray());
                if (voice != m_film.voice || voice.isNull() != m_film.voice.isNull()) {
                    m_film.voice = voice;
                    emit voiceChanged();
                }
                if (track != m_film.track) {
                    m_film.track = track;
                    emit trackChanged();
                }
            });
    connect(&m_store, &ProjectStore::projectSetUp, this, [this](int fps) {
        if (!m_film.isOpen() || fps == m_film.fps) return;
        m_film.fps = fps;
        emit rateChanged();
    });
    connect(&m_store, &ProjectStore::thumbnailLoaded, this,
            [this](int imageId, const QImage& thumb) { emit thumbnailArrived(imageId, thumb, {}); });
    connect(&m_store, &ProjectStore::frameLost, this, [this](int imageId) {
        const int position = m_film.positionOf(imageId);
        if (position >= 0) adopt(FilmOperation::removeFrames(position, {imageId}));
    });
}

// Operations.

bool FilmSession::perform(const FilmOperation& op, const QList<QImage>& thumbs) {
    return change(op, thumbs, true);
}

bool FilmSession::revert(const FilmOperation& op) {
    return change(op.inverse(), {}, false);
}

bool FilmSession::change(const FilmOperation& op, const QList<QImage>& thumbs, bool recorded) {
    if (!m_film.isOpen()) return false;
    Film next = m_film;
    if (!op.apply(next)) return false;
    // A change whose record cannot be stored (reported) is made all the same: it just cannot
    // be undone.
    recorded = recorded && record(op);
    if (!store(op, next)) {
        if (recorded) unrecord();
        return false;
    }
    m_film = std::move(next);
    announce(op);
    if (recorded) historyMoved();
    if (op.kind() == FilmOperation::Kind::AddFrames) loadThumbnails(op.ids(), thumbs);
    if (op.kind() == FilmOperation::Kind::ReplaceFrame) loadThumbnails({op.after()}, thumbs);
    return true;
}

// The history.

bool FilmSession::record(const FilmOperation& op) {
    if (!m_history) return true;
    using Kind = FilmOperation::Kind;
    QList<FilmHistory::KeptFile> kept;
    std::vector<int> leaving;
    if (op.kind() == Kind::RemoveFrames) leaving = op.ids();
    if (op.kind() == Kind::ReplaceFrame && op.before() != op.after()) leaving = {op.before()};
    m_store.settle(); // the files of the frames leaving are all there
    for (int imageId : leaving) {
        for (const auto type : {ProjectStore::FileType::Img, ProjectStore::FileType::Thumb}) {
            const QString path = m_store.getFilePathByType(type, imageId);
            std::optional<QByteArray> bytes;
            if (!m_store.readStoredFile(path, bytes)) return false;
            // A frame without its file (it shows the error picture) comes back the same way.
            if (bytes) kept.append({path.mid(path.lastIndexOf('/') + 1), *bytes});
        }
    }
    if (!m_history->push(op, kept)) return false;
    m_store.setImageIdFloor(m_history->nextFreeImageId());
    return true;
}

void FilmSession::unrecord() {
    if (!m_history) return;
    m_history->dropLast();
    m_store.setImageIdFloor(m_history->nextFreeImageId());
}

void FilmSession::historyMoved() {
    m_store.setImageIdFloor(m_history ? m_history->nextFreeImageId() : 0);
    emit historyChanged();
}

bool FilmSession::canUndo() const {
    return m_film.isOpen() && m_history && m_history->projectId() == m_film.projectId &&
           !m_history->isEmpty();
}

std::optional<FilmOperation> FilmSession::undoable() {
    if (!canUndo()) return std::nullopt;
    m_store.settle(); // frames that could not be stored have left the film first
    while (std::optional<FilmOperation> op = m_history->last()) {
        // An entry whose change never counted, or whose undo did before a kill, does not revert.
        if (op->inverse().appliesTo(m_film)) return op;
        m_history->dropLast();
    }
    historyMoved();
    return std::nullopt;
}

bool FilmSession::undo() {
    const std::optional<FilmOperation> op = undoable();
    if (!op) return false;
    const FilmOperation back = op->inverse();
    Film next = m_film;
    back.apply(next);
    // Each step may run again after a kill: the kept files are written anew, the timeline
    // stored as it is to be, the entry dropped last.
    if (!m_history->restoreLast() || !store(back, next)) return false;
    std::vector<int> gone;
    for (int imageId : m_film.frames)
        if (next.positionOf(imageId) < 0) gone.push_back(imageId);
    std::vector<std::pair<int, QByteArray>> thumbs;
    if (back.kind() == FilmOperation::Kind::AddFrames)
        for (int imageId : back.ids())
            thumbs.emplace_back(imageId, m_history->keptThumbnail(imageId));
    if (back.kind() == FilmOperation::Kind::ReplaceFrame)
        thumbs.emplace_back(back.after(), m_history->keptThumbnail(back.after()));
    m_history->dropLast();
    // Frames that the undo takes out (a copy, a replacement) leave no files behind.
    for (int imageId : gone)
        m_store.removeFrameFiles(imageId);
    m_film = std::move(next);
    announce(back);
    historyMoved();
    for (const auto& [imageId, jpeg] : thumbs) {
        emit frameRestored(imageId);
        if (!jpeg.isEmpty())
            emit thumbnailArrived(imageId, {}, jpeg);
        else
            loadThumbnails({imageId}, {});
    }
    return true;
}

bool FilmSession::store(const FilmOperation& op, const Film& next) {
    using Kind = FilmOperation::Kind;
    switch (op.kind()) {
    case Kind::Title:
        // The record keeps the value in memory when the list could not be written (reported),
        // and so does the film.
        m_store.setCurrentProjectTitle(next.title);
        return true;
    case Kind::Rate:
        m_store.updateCurrentProjectFPS(next.fps);
        return true;
    case Kind::Track:
        m_store.setCurrentBackgroundTrack(next.track);
        return true;
    case Kind::Voice:
        // An empty voice is no recording: none is stored.
        return next.voice.isEmpty() ? m_store.removeRecording() : m_store.saveRecording(next.voice);
    default:
        return m_store.storeTimeline(next.frames);
    }
}

void FilmSession::adopt(const FilmOperation& op) {
    if (!op.apply(m_film)) return;
    announce(op);
}

void FilmSession::announce(const FilmOperation& op) {
    using Kind = FilmOperation::Kind;
    switch (op.kind()) {
    case Kind::AddFrames:
        emit framesAdded(op.position(), listOf(op.ids()));
        break;
    case Kind::RemoveFrames:
        emit framesRemoved(op.position(), listOf(op.ids()));
        break;
    case Kind::MoveFrame:
        emit frameMoved(op.position(), op.to());
        break;
    case Kind::ReplaceFrame:
        emit frameReplaced(op.position(), op.before(), op.after());
        break;
    case Kind::Title:
        emit titleChanged();
        break;
    case Kind::Rate:
        emit rateChanged();
        break;
    case Kind::Track:
        emit trackChanged();
        break;
    case Kind::Voice:
        emit voiceChanged();
        break;
    }
    emit changed(op);
}

void FilmSession::loadThumbnails(const std::vector<int>& ids, const QList<QImage>& thumbs) {
    for (size_t i = 0; i < ids.size(); ++i) {
        const int imageId = ids[i];
        if (qsizetype(i) < thumbs.size() && !thumbs.at(qsizetype(i)).isNull()) {
            emit thumbnailArrived(imageId, thumbs.at(qsizetype(i)), {});
            continue;
        }
        const int projectId = m_film.projectId;
        m_store.loadThumbnail(imageId, m_store.currentProjectIndex(),
                              [this, projectId, imageId](int, const std::optional<QImage>& thumb) {
                                  if (m_film.projectId != projectId || m_film.positionOf(imageId) < 0) return;
                                  emit thumbnailArrived(imageId, thumb ? *thumb : m_store.errorThumb(), {});
                              });
    }
}

int FilmSession::storedPosition(int imageId) const {
    const QJsonArray timeline = m_store.getCurrentProjectTimeline();
    for (qsizetype i = 0; i < timeline.size(); ++i)
        if (timeline.at(i).toVariant().toInt() == imageId) return int(i);
    return -1;
}

// The changes the studio makes.

int FilmSession::captureFrame(const QImage& thumb, const QImage& frame) {
    if (!m_film.isOpen()) return 0;
    const int imageId = m_store.captureFrame(thumb, frame);
    if (imageId <= 0) return imageId;
    adopt(FilmOperation::addFrames(length(), {imageId}));
    emit thumbnailArrived(imageId, thumb, {});
    return imageId;
}

bool FilmSession::deleteFrame(int imageId) {
    m_store.settle(); // a frame that could not be stored has left the film first
    const int position = m_film.positionOf(imageId);
    if (position < 0) return false;
    const FilmOperation op = FilmOperation::removeFrames(position, {imageId});
    // Its files are kept aside for an undo before they go. A delete that cannot keep them (a
    // full disk, reported) still deletes, and frees the space: it just cannot be undone.
    const bool recorded = record(op);
    const bool deleted = m_store.deleteFrameByID(imageId);
    // The film follows the stored timeline even when a file could not be removed.
    if (!deleted && storedPosition(imageId) >= 0) {
        if (recorded) unrecord();
        return false;
    }
    adopt(op);
    historyMoved();
    return true;
}

int FilmSession::duplicateFrame(int position, const QImage& thumb, const QByteArray& thumbJpeg) {
    m_store.settle(); // the source's file is there, and the film is final
    if (position < 0 || position >= length()) return 0;
    const int sourceId = m_film.frames[size_t(position)];
    // Recorded before the copy counts, with the id the store hands out next.
    const FilmOperation op = FilmOperation::addFrames(position + 1, {m_store.getNewImgID()});
    const bool recorded = record(op);
    const int imageId = m_store.duplicateFrame(sourceId, position, thumb, thumbJpeg);
    if (recorded && imageId != op.ids().front()) unrecord();
    historyMoved();
    if (imageId <= 0) return imageId;
    // Frames lost while the copy was made have left the film already; the copy stands where the
    // store put it.
    adopt(FilmOperation::addFrames(storedPosition(imageId), {imageId}));
    emit frameCopied(imageId);
    // The copy shows the very pixels of its source.
    emit thumbnailArrived(imageId, thumbJpeg.isEmpty() ? thumb : QImage(), thumbJpeg);
    return imageId;
}

bool FilmSession::moveFrame(int from, int to) {
    if (from < 0 || from >= length()) return false;
    return perform(FilmOperation::moveFrame(from, to, m_film.frames[size_t(from)]));
}

bool FilmSession::setTitle(const QString& title) {
    if (!m_film.isOpen()) return false;
    const QString kept = m_store.cleanTitle(title);
    if (kept == m_film.title) {
        m_store.setCurrentProjectTitle(kept); // stored as before, though nothing changed
        return true;
    }
    return perform(FilmOperation::retitle(m_film.title, kept));
}

bool FilmSession::setRate(int fps) {
    if (!m_film.isOpen()) return false;
    if (fps == m_film.fps) {
        m_store.updateCurrentProjectFPS(fps);
        return true;
    }
    return perform(FilmOperation::changeRate(m_film.fps, fps));
}

bool FilmSession::setTrack(int trackId) {
    if (!m_film.isOpen() || trackId == m_film.track) {
        m_store.setCurrentBackgroundTrack(trackId); // stored as before, though nothing changed
        return m_film.isOpen();
    }
    return perform(FilmOperation::changeTrack(m_film.track, trackId));
}

bool FilmSession::setVoice(const QByteArray& wav) {
    if (!m_film.isOpen()) return false;
    if (wav == m_film.voice) return m_store.saveRecording(wav);
    return perform(FilmOperation::changeVoice(m_film.voice, wav));
}

void FilmSession::retitleFilm(int projectId, const QString& title) {
    if (m_film.isOpen() && projectId == m_film.projectId)
        setTitle(title);
    else
        m_store.updateProjectTitle(projectId, title);
}
