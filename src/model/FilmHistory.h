#pragma once

#include "FilmOperation.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

class Clock;
class FilesReadWrite;
class ModelHost;

// The undo history of the open film: its last changes as operations, with the files that an
// undo brings back (a deleted frame's picture and thumbnail, a replaced voice recording) kept
// aside. It lives beside the films in history/project<id>/, a folder that no reader of the
// project list looks into: history.json names the changes, oldest first, and the kept files.
//
// An entry is stored durably, its kept files first, before the change it records is made; an
// undo brings the kept files back, makes the change back and only then lets go of the entry.
// A kill in between leaves an entry whose reverse no longer applies to the film (the change
// never counted, or its undo did): whoever takes the entries checks that and drops it.
class FilmHistory {
public:
    static constexpr int KEPT_CHANGES = 20;
    static constexpr qint64 KEPT_MS = 30LL * 24 * 60 * 60 * 1000;
    static inline const QString ROOT = QStringLiteral("history/");

    // A file that the entry keeps: its bytes and its name in the film's folder.
    struct KeptFile {
        QString name;
        QByteArray bytes;
    };

    FilmHistory(FilesReadWrite& files, Clock& clock, ModelHost& host);

    // Reads the history of projectId (whose files are in filmFolder): changes older than 30 days
    // and what a kill left unnamed are dropped.
    void open(int projectId, const QString& filmFolder);
    // Deletes the history of the open film (it was closed for another) and opens none.
    void clear();
    // At the start: deletes the histories of films that are not listed or whose last change is
    // 30 days old, and what writes cut short left in the others.
    void sweep(const std::vector<int>& listedIds);

    int projectId() const { return m_projectId; }
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    // The newest change, with its voice recordings read back; none when there is none or its
    // entry could not be read (then it is dropped).
    std::optional<FilmOperation> last();
    // One past the image ids that the changes took out of the film (0 for none): an undo may
    // bring them back, so none of them may be handed out to a new frame.
    int nextFreeImageId() const;

    // Stores op as the newest change, with files kept aside from the film's folder (names in it).
    // False, reported, when it could not be stored durably: then the change must not be made.
    bool push(const FilmOperation& op, const QList<KeptFile>& kept);
    // The kept files of the newest change, written back into the film's folder; false, reported,
    // when one could not be written.
    bool restoreLast();
    // The thumbnail JPEG kept for imageId by the newest change; empty when it kept none.
    QByteArray keptThumbnail(int imageId) const;
    // Drops the newest change and its kept files.
    void dropLast();

private:
    QString folder() const;
    bool write();
    // Removes the files of the folder that no entry names.
    void removeUnnamed();
    QJsonObject encode(const FilmOperation& op, QList<KeptFile>& files) const;
    std::optional<FilmOperation> decode(const QJsonObject& entry);
    std::optional<QByteArray> readKept(const QString& name) const;
    void report(const QString& what, const QString& message) const;

    FilesReadWrite& m_files;
    Clock& m_clock;
    ModelHost& m_host;
    int m_projectId = 0;
    QString m_filmFolder;
    QJsonArray m_entries; // oldest first
    int m_nextSerial = 1;
};
