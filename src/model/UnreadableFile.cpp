/*
 * Saves raw bytes under a timestamped name that is still free, so copies kept earlier are not
 * overwritten.
 */
#include "UnreadableFile.h"

#include "model/FilesReadWrite.h"

#include <QDateTime>
#include <QTimeZone>

QString UnreadableFile::keep(FilesReadWrite& files, const QString& stem, qint64 epochMs,
                             const QByteArray& bytes) {
    const QString base =
        stem + "-unreadable-" +
        QDateTime::fromMSecsSinceEpoch(epochMs, QTimeZone::utc()).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base + ".json";
    for (int n = 2; files.getFileExists(FilesReadWrite::APP_STORAGE, name); ++n) {
        // With MAX_NAMES 9 the last name tried is "-9"; if that exists too, nothing is written.
        if (n > MAX_NAMES) return {};
        name = base + "-" + QString::number(n) + ".json";
    }
    files.writeBinFile(FilesReadWrite::APP_STORAGE, name, bytes);
    return name;
}
