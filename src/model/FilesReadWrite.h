#pragma once

#include "platform/StorageRoots.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class SystemInfo;

// The only way the application touches stored files. Every operation takes a storage root
// and, but for getFreeDiskSpace, a path relative to that root with "/" between folder names.
// A missing file has a fixed answer, never an error; so has a root value that names no directory
// and a path that would leave its root (absolute, or with a ".." segment). Device failures
// (storage full, no permission, I/O error) throw StorageError to the caller.
class FilesReadWrite {
public:
    static constexpr StorageRoot APP_STORAGE = StorageRoot::AppStorage;
    static constexpr StorageRoot APP_DIRECTORY = StorageRoot::AppDirectory;
    static constexpr StorageRoot APP_DOCUMENTS = StorageRoot::AppDocuments;

    FilesReadWrite(const StorageRoots& roots, SystemInfo& systemInfo);

    // The whole file decoded as UTF-8; "" when it does not exist.
    QString readTextFile(StorageRoot root, const QString& path) const;
    // Replaces or creates the file with text as UTF-8, creating its folders.
    void writeTextFile(StorageRoot root, const QString& path, const QString& text) const;
    // The whole file; nullopt when it does not exist (an empty file gives an empty buffer).
    std::optional<QByteArray> readBinFile(StorageRoot root, const QString& path) const;
    // Replaces or creates the file with bytes, creating its folders.
    void writeBinFile(StorageRoot root, const QString& path, const QByteArray& bytes) const;
    // Replaces or creates files of one folder (paths relative to root) with one sync of the
    // folder; safe to call from a worker thread.
    void writeBinFiles(StorageRoot root, const QList<QPair<QString, QByteArray>>& files) const;
    // Deletes the directory with everything in it; nothing when it does not exist.
    void delDirectory(StorageRoot root, const QString& path) const;
    // Moves the file or folder from to to in one durable step (a rename on the volume, no
    // copy), creating to's folders; to must not exist. Nothing when from does not exist.
    void moveEntry(StorageRoot root, const QString& from, const QString& to) const;
    // Creates the folder and its missing parents, durably; nothing when it exists.
    void createFolder(StorageRoot root, const QString& path) const;
    // The bytes of the files in the folder and below it; 0 when it does not exist.
    qint64 getFolderSize(StorageRoot root, const QString& path) const;
    // Deletes the file; nothing when it does not exist.
    void delFile(StorageRoot root, const QString& path) const;
    // The file:// address of the file for loaders and players; "" when it does not exist.
    QString getFileURL(StorageRoot root, const QString& path) const;
    // The file's path in the device's own notation; "" when it does not exist.
    QString getFileNativePath(StorageRoot root, const QString& path) const;
    // Removes what writes cut short by a crash left in the folder (the root itself for ""); the
    // number removed. Called before anything writes there.
    int removeTemporaryFiles(StorageRoot root, const QString& path) const;
    // Whether the file or directory exists.
    bool getFileExists(StorageRoot root, const QString& path) const;
    // The names of the folders (or, with folders false, of the files) directly inside the folder
    // (the root itself for ""), links left out, sorted by name; none when it does not exist.
    QStringList getFolderEntries(StorageRoot root, const QString& path, bool folders) const;
    // Free bytes on the volume of the root; 0 for a root that names no directory.
    qint64 getFreeDiskSpace(StorageRoot root) const;

private:
    QString rootDirectory(StorageRoot root) const;
    // The absolute path of path under root, or "" when root names no directory or path would
    // leave it.
    QString resolve(StorageRoot root, const QString& path) const;
    // As resolve, for writes: the shipped application directory is read only.
    QString resolveWritable(StorageRoot root, const QString& path) const;
    // Throws StorageError for a change inside the read-only application directory.
    void refuseReadOnly(StorageRoot root, const QString& file) const;

    StorageRoots m_roots;
    SystemInfo& m_systemInfo;
};
