#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// Atomic and durable replacement of stored files, so that a crash, a power cut or a full disk
// never leaves a shortened file: the bytes go to a temporary file beside the target, which is
// synced, renamed over the target, and the folder is synced. On any failure the temporary file
// is removed, the old file stays as it was and StorageError is thrown.
class DurableFile {
public:
    // Replaces (or creates) the file at path with bytes. The folder must exist.
    static void write(const QString& path, const QByteArray& bytes);
    // Replaces several files of one folder as write() does, with one sync of the folder for all:
    // each is complete or as it was. On a failure the files already renamed stay replaced.
    static void writeGroup(const QString& folder, const QList<QPair<QString, QByteArray>>& files);
    // Creates the folder at path and its missing parents, syncing each parent that gained one.
    static void createFolders(const QString& path);
    // Moves the file or folder at from to to (on one volume, to must not exist) in one step,
    // creating to's missing folders and syncing both parent folders: after a crash it is in
    // one place or the other, whole.
    static void move(const QString& from, const QString& to);
    // Removes the temporary files that a write cut short by a crash left in folder; returns how
    // many. Only while no write into the folder is under way.
    static int removeTemporaries(const QString& folder);
    // Whether name is one of the temporary files of write().
    static bool isTemporaryName(const QString& name);
};
