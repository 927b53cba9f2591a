#include "DurableFile.h"

#include "StorageError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, int osError) {
    throw StorageError(
        QStringLiteral("%1 %2: %3")
            .arg(what, QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(osError)))
            .toStdString());
}

// Writes all of bytes to fd, across short writes and signals; false with errno set on failure.
bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = EIO;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Makes the entries of folder (a new or renamed file or folder) durable.
void syncFolder(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail(QStringLiteral("Cannot open folder"), folder, errno);
    // Some file systems cannot sync a folder at all (EINVAL); they have nothing to flush.
    if (::fsync(fd) != 0 && errno != EINVAL) {
        const int error = errno;
        ::close(fd);
        fail(QStringLiteral("Cannot sync folder"), folder, error);
    }
    ::close(fd);
}

} // namespace

namespace {

// Writes bytes into a synced temporary file beside path and renames it over path; the folder is
// left to the caller to sync. On failure the temporary file is gone and StorageError thrown.
void replaceUnsynced(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // The temporary file sits beside the target so that the rename stays on one volume.
    QByteArray temp =
        QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + QStringLiteral(".tmp-XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) fail(QStringLiteral("Cannot create a temporary file for"), path, errno);

    auto discard = [&](const QString& what, int osError, bool open) {
        if (open) ::close(fd);
        ::unlink(temp.constData());
        fail(what, path, osError);
    };
    if (!writeAll(fd, bytes)) discard(QStringLiteral("Cannot write"), errno, true);
    // A failed sync means the bytes may never reach the disk: the old file must stay.
    if (::fsync(fd) != 0) discard(QStringLiteral("Cannot sync"), errno, true);
    if (::close(fd) != 0) discard(QStringLiteral("Cannot close"), errno, false);
    if (::rename(temp.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        discard(QStringLiteral("Cannot replace"), errno, false);
}

} // namespace

void DurableFile::write(const QString& path, const QByteArray& bytes) {
    replaceUnsynced(path, bytes);
    syncFolder(QFileInfo(path).absolutePath());
}

void DurableFile::writeGroup(const QString& folder, const QList<QPair<QString, QByteArray>>& files) {
    for (const auto& [path, bytes] : files)
        replaceUnsynced(path, bytes);
    syncFolder(folder);
}

void DurableFile::createFolders(const QString& path) {
    // Walk up to the nearest existing folder, then create the missing ones top down.
    QStringList missing;
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    while (!info.exists()) {
        missing.prepend(info.absoluteFilePath());
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath()) break;
        info = QFileInfo(parent);
    }
    if (missing.isEmpty() && !info.isDir()) fail(QStringLiteral("Not a folder:"), path, ENOTDIR);
    for (const QString& folder : missing) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            fail(QStringLiteral("Cannot create folder"), folder, errno);
        syncFolder(QFileInfo(folder).absolutePath());
    }
}

void DurableFile::move(const QString& from, const QString& to) {
    const QString fromParent = QFileInfo(from).absolutePath();
    const QString toParent = QFileInfo(to).absolutePath();
    createFolders(toParent);
    // rename() would replace an empty folder at to; a move never replaces anything.
    if (QFileInfo::exists(to)) fail(QStringLiteral("Cannot move to"), to, EEXIST);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        fail(QStringLiteral("Cannot move"), from, errno);
    syncFolder(toParent);
    if (toParent != fromParent) syncFolder(fromParent);
}

bool DurableFile::isTemporaryName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.tmp-[A-Za-z0-9]{6}$"));
    return pattern.match(name).hasMatch();
}

int DurableFile::removeTemporaries(const QString& folder) {
    int removed = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names)
        if (isTemporaryName(name) && QFile::remove(folder + u'/' + name)) ++removed;
    return removed;
}
