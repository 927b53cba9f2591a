/*
 * Maps a storage root and a relative path to an absolute path, then reads, lists, changes or
 * removes what is there. Every path goes through resolve, whose empty result means "no such
 * place"; callers turn it into their own empty answer or do nothing. Creating, writing and moving
 * go through resolveWritable, while the two deletes call refuseReadOnly themselves once they know
 * there is something to delete. Writes and moves are handed to DurableFile, and failures noticed
 * here leave as StorageError through fail.
 */
#include "FilesReadWrite.h"

#include "platform/DurableFile.h"
#include "platform/StorageError.h"
#include "platform/SystemInfo.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Never returns, so callers need no fallback value after it. The three-argument arg fills all
// places in one pass, so a path that itself contains "%3" is not filled in again.
[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason) {
    throw StorageError(
        QStringLiteral("%1 %2: %3").arg(what, QDir::toNativeSeparators(path), reason).toStdString());
}

// The whole content of an existing file; nullopt when it is not there (also when it vanished
// just now). Anything else that stops the read is a device failure.
std::optional<QByteArray> readWhole(const QString& path) {
    const QFileInfo info(path);
    // A directory at this path counts as no file, so callers get nullopt for it and no error.
    if (!info.exists() || info.isDir()) return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // The file can disappear between the check above and the open; that is still "not there"
        // and no device failure.
        if (!file.exists()) return std::nullopt;
        fail(QStringLiteral("Cannot open"), path, file.errorString());
    }
    QByteArray bytes = file.readAll();
    // readAll cannot report an error: it just returns fewer bytes. Without this test a file cut
    // short by an I/O error would pass for its whole content.
    if (file.error() != QFileDevice::NoError) fail(QStringLiteral("Cannot read"), path, file.errorString());
    return bytes;
}

void writeWhole(const QString& path, const QByteArray& bytes) {
    DurableFile::createFolders(QFileInfo(path).absolutePath());
    DurableFile::write(path, bytes);
}

} // namespace

FilesReadWrite::FilesReadWrite(const StorageRoots& roots, SystemInfo& systemInfo)
    : m_roots(roots), m_systemInfo(systemInfo) {}

QString FilesReadWrite::readTextFile(StorageRoot root, const QString& path) const {
    const QString file = resolve(root, path);
    if (file.isEmpty()) return {};
    // A missing file and an empty one both end as "" here; a caller that must tell them apart uses
    // readBinFile.
    QByteArray bytes = readWhole(file).value_or(QByteArray());
    // Files are written without a byte-order mark; one added by another editor is not text.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    // Bytes that are not valid UTF-8 become replacement characters, so writing the text back would
    // not restore them.
    return QString::fromUtf8(bytes);
}

void FilesReadWrite::writeTextFile(StorageRoot root, const QString& path, const QString& text) const {
    const QString file = resolveWritable(root, path);
    if (!file.isEmpty()) writeWhole(file, text.toUtf8());
}

std::optional<QByteArray> FilesReadWrite::readBinFile(StorageRoot root, const QString& path) const {
    const QString file = resolve(root, path);
    if (file.isEmpty()) return std::nullopt;
    return readWhole(file);
}

void FilesReadWrite::writeBinFile(StorageRoot root, const QString& path, const QByteArray& bytes) const {
    const QString file = resolveWritable(root, path);
    if (!file.isEmpty()) writeWhole(file, bytes);
}

// Works in two passes: all paths are resolved and checked first, and only then is anything
// written. One path that resolve refuses therefore drops the whole group silently, and one in
// another folder throws with no file touched.
void FilesReadWrite::writeBinFiles(StorageRoot root, const QList<QPair<QString, QByteArray>>& files) const {
    QList<QPair<QString, QByteArray>> resolved;
    QString folder;
    for (const auto& [path, bytes] : files) {
        const QString file = resolveWritable(root, path);
        if (file.isEmpty()) return;
        const QString parent = QFileInfo(file).absolutePath();
        // The group shares a single folder, so "project7/img1.jpg" with "project8/img1.jpg"
        // throws, and so does "project7/a/img1.jpg".
        if (!folder.isEmpty() && parent != folder)
            fail(QStringLiteral("Cannot write"), file, QStringLiteral("not in the folder of the others"));
        folder = parent;
        resolved.append({file, bytes});
    }
    if (resolved.isEmpty()) return;
    DurableFile::createFolders(folder);
    DurableFile::writeGroup(folder, resolved);
}

void FilesReadWrite::delDirectory(StorageRoot root, const QString& path) const {
    const QString folder = resolve(root, path);
    if (folder.isEmpty()) return;
    const QFileInfo info(folder);
    if (!info.isDir()) return; // also follows a link: a link to a file is no folder
    // Comes after the existence test, so deleting a folder that is not there stays quiet even
    // under the application directory, where resolveWritable would throw.
    refuseReadOnly(root, folder);
    // A link is removed as a link: its target may lie outside the root.
    if (info.isSymLink()) {
        if (!QFile::remove(folder)) fail(QStringLiteral("Cannot delete"), folder, QStringLiteral("link"));
        return;
    }
    // removeRecursively carries on past an entry it cannot delete, so when this throws the folder
    // may already be partly emptied.
    if (!QDir(folder).removeRecursively())
        fail(QStringLiteral("Cannot delete folder"), folder, QStringLiteral("some entries remain"));
}

void FilesReadWrite::moveEntry(StorageRoot root, const QString& from, const QString& to) const {
    const QString source = resolveWritable(root, from);
    const QString target = resolveWritable(root, to);
    // Both paths are resolved before this test, so a move under the application directory throws
    // even when the source does not exist.
    if (source.isEmpty() || target.isEmpty() || !QFileInfo::exists(source)) return;
    DurableFile::move(source, target);
}

void FilesReadWrite::createFolder(StorageRoot root, const QString& path) const {
    const QString folder = resolveWritable(root, path);
    if (!folder.isEmpty()) DurableFile::createFolders(folder);
}

qint64 FilesReadWrite::getFolderSize(StorageRoot root, const QString& path) const {
    const QString folder = resolve(root, path);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return 0;
    qint64 bytes = 0;
    // Hidden files count; links do not, so nothing outside the folder is added. Files of 100 and
    // 250 bytes at different depths give 350.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

void FilesReadWrite::delFile(StorageRoot root, const QString& path) const {
    const QString file = resolve(root, path);
    if (file.isEmpty()) return;
    const QFileInfo info(file);
    // exists follows a link, so a link whose target is gone would look missing; testing for a link
    // first lets it be deleted too. Removing a link leaves its target alone.
    if (!info.isSymLink() && (!info.exists() || info.isDir())) return;
    refuseReadOnly(root, file);
    QFile handle(file);
    // A file that vanished after the check is the result the caller wanted, so only one still
    // present is a failure.
    if (!handle.remove() && QFileInfo(file).exists())
        fail(QStringLiteral("Cannot delete"), file, handle.errorString());
}

QString FilesReadWrite::getFileURL(StorageRoot root, const QString& path) const {
    const QString file = resolve(root, path);
    if (file.isEmpty() || !QFileInfo::exists(file)) return {};
    // Full encoding turns a space into %20 and "#" into %23, so a loader does not take part of a
    // file name for a fragment.
    return QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
}

QString FilesReadWrite::getFileNativePath(StorageRoot root, const QString& path) const {
    const QString file = resolve(root, path);
    if (file.isEmpty() || !QFileInfo::exists(file)) return {};
    return QDir::toNativeSeparators(file);
}

int FilesReadWrite::removeTemporaryFiles(StorageRoot root, const QString& path) const {
    // resolve refuses an empty path, so the root itself has to be asked for separately.
    const QString folder = path.isEmpty() ? rootDirectory(root) : resolve(root, path);
    if (folder.isEmpty() || root == APP_DIRECTORY || !QFileInfo(folder).isDir()) return 0;
    return DurableFile::removeTemporaries(folder);
}

bool FilesReadWrite::getFileExists(StorageRoot root, const QString& path) const {
    const QString file = resolve(root, path);
    return !file.isEmpty() && QFileInfo::exists(file);
}

QStringList FilesReadWrite::getFolderEntries(StorageRoot root, const QString& path, bool folders) const {
    const QString folder = path.isEmpty() ? rootDirectory(root) : resolve(root, path);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return {};
    const QDir::Filters kind = folders ? QDir::Dirs : QDir::Files;
    // Sorting is by text, not by number: "project10" comes before "project2".
    return QDir(folder).entryList(kind | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
}

qint64 FilesReadWrite::getFreeDiskSpace(StorageRoot root) const {
    const QString folder = rootDirectory(root);
    return folder.isEmpty() ? 0 : m_systemInfo.freeDiskSpace(folder);
}

QString FilesReadWrite::rootDirectory(StorageRoot root) const {
    return m_roots.directory(root);
}

QString FilesReadWrite::resolve(StorageRoot root, const QString& path) const {
    const QString folder = rootDirectory(root);
    // A leading slash is refused on its own account, whatever the platform regards as an absolute
    // path.
    if (folder.isEmpty() || path.isEmpty() || QDir::isAbsolutePath(path) || path.startsWith(u'/')) return {};
    // A path may only name something inside its root, never the root itself.
    if (path.split(u'/').contains(QStringLiteral(".."))) return {};
    // Cleaning turns "a//./b/" into "a/b". The ".." test has to look at the raw path, because
    // cleaning would fold "a/../b" into "b" and hide the segment. A path such as "./" cleans to
    // "." and is refused next, as it names the root.
    const QString relative = QDir::cleanPath(path);
    if (relative.isEmpty() || relative == QStringLiteral(".")) return {};
    return QDir::cleanPath(folder) + u'/' + relative;
}

QString FilesReadWrite::resolveWritable(StorageRoot root, const QString& path) const {
    const QString file = resolve(root, path);
    if (!file.isEmpty()) refuseReadOnly(root, file);
    return file;
}

// The root alone decides; file only fills the message.
void FilesReadWrite::refuseReadOnly(StorageRoot root, const QString& file) const {
    // The shipped application directory is read only, as on a device; a change there would
    // alter the installation (or, in a build tree, the sources).
    if (root == APP_DIRECTORY)
        fail(QStringLiteral("Cannot change"), file, QStringLiteral("the application directory is read only"));
}
