#pragma once

#include "Film.h"
#include "FilmOperation.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class FilmHistory;
class ProjectStore;

// The open film: its timeline, title, rate, background track and voice as one value, changed
// only by operations (FilmOperation) and told to whoever shows it through signals. The project
// store is its persistence: every operation is stored before it is announced, and the film
// follows the store when another project opens, when a frame that could not be stored leaves
// it, and as the set-up reads its sounds and thumbnails.
//
// Frames change in four ways (added, removed, moved, replaced); a thumbnail arrives separately,
// with the operation that made the frame or from its file, since loading one takes a while.
//
// With a history, every change but a capture is recorded in it before it is made (a deleted
// frame's files kept aside there), and undo() takes the last one back; a change whose record
// cannot be stored (a full disk) is made without it. The history of a film
// lasts until the film is closed for another; a restart keeps it.
class FilmSession : public QObject {
    Q_OBJECT
public:
    explicit FilmSession(ProjectStore& store, FilmHistory* history = nullptr);

    const Film& film() const { return m_film; }
    int length() const { return int(m_film.frames.size()); }

    // Applies op to the film and stores it. False, with nothing changed, when op does not apply
    // to the open film or its timeline could not be stored. Frames it adds show thumbs (in the
    // order of its ids); those it has no thumb for are loaded from their files.
    bool perform(const FilmOperation& op, const QList<QImage>& thumbs = {});
    // Undoes op, performed before on this film (not recorded in the history).
    bool revert(const FilmOperation& op);

    // Takes the last recorded change back: its kept files into the film's folder again, the
    // change reverted and stored, the entry dropped. False when there is nothing to undo or it
    // could not be stored (reported; the change stays recorded).
    bool undo();
    // Whether undo() has a change to take back.
    bool canUndo() const;
    // The change undo() takes back now; none when there is none.
    std::optional<FilmOperation> lastChange() { return undoable(); }

    // A captured frame appended at the end: stored off the UI thread (the store names it once its
    // files are durable). Its image id, 0 when no film is open or it could not be taken.
    int captureFrame(const QImage& thumb, const QImage& frame);
    // Takes imageId out of the film and removes its files. Whether it left the film (it does
    // also when only a file could not be removed).
    bool deleteFrame(int imageId);
    // Copies the frame at position into a new frame right after it, its thumbnail the given one
    // (or its JPEG bytes when there are any). The copy's id; 0 when the source has no file, -1
    // (reported) when the copy could not be stored.
    int duplicateFrame(int position, const QImage& thumb, const QByteArray& thumbJpeg);
    bool moveFrame(int from, int to);
    bool setTitle(const QString& title);
    bool setRate(int fps);
    bool setTrack(int trackId);
    // Stores wav as the film's voice recording; false (reported) when it could not be written.
    bool setVoice(const QByteArray& wav);
    // Retitles any film of the list: through the session when it is the open one.
    void retitleFilm(int projectId, const QString& title);

signals:
    // Another film, or none, is open now: everything about the film may be new.
    void filmSwitched();
    void framesAdded(int position, const QList<int>& ids);
    // After framesAdded, when the frame is a copy of the one before it (the strip keeps its view).
    void frameCopied(int imageId);
    // After framesAdded, when an undo brings a deleted frame back (the strip shows it where it
    // stood, the frames after it staying in place).
    void frameRestored(int imageId);
    void framesRemoved(int position, const QList<int>& ids);
    void frameMoved(int from, int to);
    void frameReplaced(int position, int before, int after);
    // The thumbnail of a frame of the film: as pixels, as JPEG bytes, or both.
    void thumbnailArrived(int imageId, const QImage& pixels, const QByteArray& jpeg);
    void titleChanged();
    void rateChanged();
    void trackChanged();
    void voiceChanged();
    // Every change of the open film, as the operation that made it (after its own signal).
    void changed(const FilmOperation& op);
    // A change was recorded or taken back, or another film's history is open: canUndo() may
    // have changed.
    void historyChanged();

private:
    void followStore();
    // Takes in a change that the store has already stored, and announces it.
    void adopt(const FilmOperation& op);
    void announce(const FilmOperation& op);
    bool store(const FilmOperation& op, const Film& next);
    // Applies, stores and announces op; recorded in the history first when record is set.
    bool change(const FilmOperation& op, const QList<QImage>& thumbs, bool record);
    // Records op (with the files it would lose) before it is made; false (reported) when it
    // could not be, and then the change is made without its record.
    bool record(const FilmOperation& op);
    // The record of a change that did not happen after all goes again.
    void unrecord();
    void historyMoved();
    // The last recorded change whose reverse applies to the film; others are dropped.
    std::optional<FilmOperation> undoable();
    void loadThumbnails(const std::vector<int>& ids, const QList<QImage>& thumbs);
    // The position of imageId in the store's timeline, -1 when it is not there.
    int storedPosition(int imageId) const;

    ProjectStore& m_store;
    FilmHistory* m_history;
    Film m_film;
};
