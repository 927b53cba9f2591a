#pragma once

#include <QByteArray>
#include <QString>

class FilesReadWrite;

// Keeps a stored file that could not be read under a name of its own in application storage,
// before anything may replace it: what it still holds can be read back by hand.
class UnreadableFile {
public:
    // Copies kept within one second before no more are kept.
    static constexpr int MAX_NAMES = 9;

    // Writes bytes as stem "-unreadable-" date-time (UTC, of epochMs) ".json", with "-2" ...
    // before ".json" when that name is taken. The name written, "" when every name is taken;
    // a failed write throws StorageError.
    static QString keep(FilesReadWrite& files, const QString& stem, qint64 epochMs, const QByteArray& bytes);
};
