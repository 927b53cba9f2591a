#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <vector>

class Clock;
class FilesReadWrite;
class ModelHost;

// The recycle bin: films taken off the project list, kept for KEEP_DAYS days beside the films.
// Its own list file names each film by the folder it was moved into under FOLDER, with the time
// it was deleted and its project record as projects.json held it. projects.json and the project
// folders keep their format, so that a reader of the list alone sees the films not in the bin
// and nothing else. The bin only stores; the project store runs the steps of a delete and a
// restore in the order that leaves a film in one place or the other after a crash.
class FilmBin {
public:
    static constexpr int KEEP_DAYS = 30;
    static constexpr qint64 KEEP_MS = qint64(KEEP_DAYS) * 24 * 60 * 60 * 1000;
    static inline const QString LIST_FILE = QStringLiteral("recyclebin.json");
    static inline const QString FOLDER = QStringLiteral("recyclebin");

    struct Entry {
        QString folder;     // its folder's name under FOLDER
        qint64 deleted = 0; // milliseconds since 1970 UTC
        QJsonObject record; // the project record, as the list held it
        int restoreAs = 0;  // the id a restore under way gives it when its own is taken; 0: its own
    };

    FilmBin(ModelHost& host, FilesReadWrite& files, Clock& clock);

    // Reads the list file and settles what a crash cut short, against the project list: a film
    // whose folder is still (or again) beside the films belongs to the list, and list gains its
    // record when it does not name it yet; a folder in the bin that no entry names was on its way
    // out for good. True when list changed; then save() is due once list is stored.
    bool open(QJsonArray& list);
    // Writes the list file when open() changed it; false, reported, when that failed.
    bool saveIfChanged();

    // Oldest first.
    const std::vector<Entry>& entries() const { return m_entries; }
    // The path under app storage of the entry's folder, with "/".
    QString folderPath(int position) const;
    // The milliseconds until the entry goes by itself, at now (0 once it is due).
    qint64 remainingMs(int position, qint64 now) const;

    // Names the film of record in the bin before its folder moves in: the new entry's position,
    // -1 (reported, nothing changed) when the list file could not be written, or not be read
    // at open().
    int add(const QJsonObject& record);
    // Marks the entry to come back as project id (its own is taken); false when not stored.
    bool setRestoreAs(int position, int id);
    // Takes the entry off the list file; its folder stays. False, reported, with the entry kept,
    // when the list file could not be written.
    bool remove(int position);
    // Deletes the folder of an entry already removed; a failure is reported.
    void deleteFolder(const QString& path);

private:
    bool save();
    QString freeFolderName(int projectId) const;
    void recoverUnreadable(const QByteArray& text);

    ModelHost& m_host;
    FilesReadWrite& m_files;
    Clock& m_clock;
    std::vector<Entry> m_entries;
    bool m_changed = false;
    bool m_readable = false; // the list file was read (or is not there); else nothing may replace it
};
