#include "SystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QSysInfo>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// The first existing folder at or above path: a root that is not created yet lies on the
// volume of its nearest existing ancestor.
QString nearestExisting(const QString& path) {
    QFileInfo info(QDir::cleanPath(QDir(path).absolutePath()));
    while (!info.exists()) {
        const QString parent = info.absolutePath();
        if (parent == info.absoluteFilePath()) return {};
        info = QFileInfo(parent);
    }
    return info.absoluteFilePath();
}

// The value in kB of one "Name: value kB" line of /proc/meminfo, in bytes; -1 when absent.
qint64 meminfoBytes(const QByteArray& name) {
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // /proc files report size 0: read to the end, then look for the line.
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith(name + ':')) continue;
        const QList<QByteArray> parts = line.mid(name.size() + 1).simplified().split(' ');
        bool ok = false;
        const qint64 kilobytes = parts.value(0).toLongLong(&ok);
        return ok ? kilobytes * 1024 : -1;
    }
    return -1;
}

} // namespace

QString QtSystemInfo::osText() const {
    return QSysInfo::prettyProductName() + QStringLiteral(", ") + QSysInfo::kernelType() + QLatin1Char(' ') +
           QSysInfo::kernelVersion();
}

QString QtSystemInfo::runtimeVersion() const {
    return QStringLiteral("Qt ") + QString::fromLatin1(qVersion());
}

QString QtSystemInfo::runtimeKind() const {
#if defined(Q_OS_ANDROID) || defined(Q_OS_IOS)
    return QStringLiteral("Mobile");
#else
    return QStringLiteral("Desktop");
#endif
}

QString QtSystemInfo::language() const {
    // "da_DK" -> "da"; the C locale reports "C", which is no language code.
    const QString name = QLocale::system().name();
    const QString code = name.section(QLatin1Char('_'), 0, 0).toLower();
    return code == QLatin1String("c") ? QStringLiteral("en") : code;
}

bool QtSystemInfo::isDebugBuild() const {
#ifdef QT_NO_DEBUG
    return false;
#else
    return true;
#endif
}

qint64 QtSystemInfo::memoryInUse() const {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    // Small blocks in the arenas plus the large ones that malloc maps on their own.
    const struct mallinfo2 info = mallinfo2();
    const auto heap = static_cast<qint64>(info.uordblks + info.hblkhd);
    // Another allocator (a sanitizer's, for one) leaves glibc's statistics empty.
    if (heap > 0) return heap;
#endif
    return processMemory();
}

qint64 QtSystemInfo::processMemory() const {
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    // Fields: size resident shared text lib data dt, in pages.
    const QList<QByteArray> fields = file.readLine().simplified().split(' ');
    bool ok = false;
    const qint64 pages = fields.value(1).toLongLong(&ok);
    return ok ? pages * sysconf(_SC_PAGESIZE) : 0;
}

qint64 QtSystemInfo::freeMemory() const {
    const qint64 available = meminfoBytes("MemAvailable");
    if (available >= 0) return available;
    return qMax<qint64>(0, meminfoBytes("MemFree"));
}

qint64 QtSystemInfo::freeDiskSpace(const QString& path) const {
    if (path.isEmpty()) return 0;
    const QString existing = nearestExisting(path);
    if (existing.isEmpty()) return 0;
    const QStorageInfo storage(existing);
    if (!storage.isValid() || !storage.isReady()) return 0;
    return qMax<qint64>(0, storage.bytesAvailable());
}
