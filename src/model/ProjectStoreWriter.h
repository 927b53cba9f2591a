#pragma once

#include "platform/JpegCodec.h"
#include "platform/StorageWorker.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

class FilesReadWrite;

// The way of a captured frame to storage, off the UI thread: its two JPEGs are encoded and
// written with one folder sync, then the list that names it is saved. Saves of the list that
// come faster than the disk are coalesced: one write carries the newest list. A frame stays
// pending until a stored list names it; the list written never names a frame whose files are
// not yet durable. Completions arrive on the UI thread in order.
class ProjectStoreWriter {
public:
    struct Hooks {
        // The list as it may be stored now (without the frames still being written).
        std::function<QByteArray()> listBytes;
        // Frames that will not be stored: their files or the list naming them failed.
        std::function<void(const QList<int>& imageIds, const QString& error)> framesLost;
    };

    ProjectStoreWriter(FilesReadWrite& files, QString listPath, Hooks hooks);
    ~ProjectStoreWriter();

    void writeFrame(int imageId, const QString& framePath, const QString& thumbPath, const QImage& frame,
                    const QImage& thumb);
    // As writeFrame for a copy of the stored frame at sourcePath; the thumbnail's JPEG bytes
    // are written as they are when given, else thumb is encoded.
    void copyFrame(int imageId, const QString& sourcePath, const QString& framePath, const QString& thumbPath,
                   const QImage& thumb, const QByteArray& thumbJpeg);
    // A frame shown but not yet named by the stored list.
    bool isPending(int imageId) const { return m_writing.count(imageId) || m_unlisted.count(imageId); }
    bool anyPending() const { return !m_writing.empty() || !m_unlisted.empty(); }
    // The frames whose files are not durable yet: no list may name them.
    const std::set<int>& writing() const { return m_writing; }
    // Blocks until every frame on its way is stored or lost, with its completion taken in.
    void settle();

private:
    struct ListSlot {
        QByteArray bytes;
        std::set<int> names; // the pending frames that bytes names
        bool queued = false;
    };
    void frameWritten(int imageId, const QString& framePath, const QString& thumbPath, const QString& error);
    void queueListSave();
    void listWritten(const std::set<int>& named, const QString& error);
    void removeFiles(const QStringList& paths);

    FilesReadWrite& m_files;
    QString m_listPath;
    Hooks m_hooks;
    std::set<int> m_writing;
    std::set<int> m_unlisted;
    std::map<int, QStringList> m_paths; // the files of the unlisted frames
    int m_listWrites = 0;               // writes of the list posted and not yet completed
    std::mutex m_slotMutex;
    ListSlot m_slot;
    JpegCodec m_codec; // the worker's own
    std::unique_ptr<StorageWorker> m_worker;
};
