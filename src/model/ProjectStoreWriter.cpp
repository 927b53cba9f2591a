/*
 * Each frame takes two worker jobs. The first stores its JPEG pair; its completion, frameWritten,
 * moves the id from m_writing to m_unlisted and queues the second, a save of the list. listWritten
 * then drops the ids that save named, or reports them lost. The id sets, m_paths and m_listWrites
 * are touched only by the public calls and the completions, so they need no lock; m_slot is shared
 * with the worker and is guarded by m_slotMutex.
 */
#include "ProjectStoreWriter.h"

#include "model/FilesReadWrite.h"
#include "platform/StorageError.h"

ProjectStoreWriter::ProjectStoreWriter(FilesReadWrite& files, QString listPath, Hooks hooks)
    : m_files(files), m_listPath(std::move(listPath)), m_hooks(std::move(hooks)),
      m_worker(std::make_unique<StorageWorker>()) {}

ProjectStoreWriter::~ProjectStoreWriter() {
    // What is on its way still reaches the disk; nobody is left to hear of it.
    m_worker->waitIdle();
}

void ProjectStoreWriter::writeFrame(int imageId, const QString& framePath, const QString& thumbPath,
                                    const QImage& frame, const QImage& thumb) {
    // Marked before the job is posted, so a list built meanwhile can leave this frame out.
    m_writing.insert(imageId);
    FilesReadWrite& files = m_files;
    JpegCodec& codec = m_codec;
    m_worker->post(
        [&files, &codec, framePath, thumbPath, frame, thumb]() -> QString {
            const QByteArray frameJpeg = codec.encode(frame, JpegCodec::DEFAULT_QUALITY);
            const QByteArray thumbJpeg = codec.encode(thumb, JpegCodec::DEFAULT_QUALITY);
            if (frameJpeg.isEmpty() || thumbJpeg.isEmpty()) return QStringLiteral("the frame did not encode");
            files.writeBinFiles(FilesReadWrite::APP_STORAGE,
                                {{framePath, frameJpeg}, {thumbPath, thumbJpeg}});
            return {};
        },
        [this, imageId, framePath, thumbPath](const QString& error) {
            frameWritten(imageId, framePath, thumbPath, error);
        });
}

void ProjectStoreWriter::copyFrame(int imageId, const QString& sourcePath, const QString& framePath,
                                   const QString& thumbPath, const QImage& thumb,
                                   const QByteArray& thumbJpeg) {
    m_writing.insert(imageId);
    FilesReadWrite& files = m_files;
    JpegCodec& codec = m_codec;
    m_worker->post(
        [&files, &codec, sourcePath, framePath, thumbPath, thumb, thumbJpeg]() -> QString {
            // The stored JPEG is passed on as bytes, without decoding, so a copy loses no quality.
            const std::optional<QByteArray> frameJpeg =
                files.readBinFile(FilesReadWrite::APP_STORAGE, sourcePath);
            if (!frameJpeg || frameJpeg->isEmpty()) return QStringLiteral("the frame to copy is gone");
            const QByteArray thumbBytes =
                thumbJpeg.isEmpty() ? codec.encode(thumb, JpegCodec::DEFAULT_QUALITY) : thumbJpeg;
            if (thumbBytes.isEmpty()) return QStringLiteral("the frame did not encode");
            files.writeBinFiles(FilesReadWrite::APP_STORAGE,
                                {{framePath, *frameJpeg}, {thumbPath, thumbBytes}});
            return {};
        },
        [this, imageId, framePath, thumbPath](const QString& error) {
            frameWritten(imageId, framePath, thumbPath, error);
        });
}

void ProjectStoreWriter::frameWritten(int imageId, const QString& framePath, const QString& thumbPath,
                                      const QString& error) {
    // Must come before queueListSave, whose listBytes hook leaves out frames still in m_writing.
    m_writing.erase(imageId);
    if (error.isEmpty()) {
        m_unlisted.insert(imageId);
        m_paths[imageId] = QStringList{framePath, thumbPath};
        queueListSave();
        return;
    }
    // No list named it; whatever of it reached the disk goes.
    removeFiles({framePath, thumbPath});
    if (m_hooks.framesLost) m_hooks.framesLost({imageId}, error);
    if (!m_unlisted.empty()) queueListSave(); // the newest list no longer names it
}

void ProjectStoreWriter::queueListSave() {
    const QByteArray bytes = m_hooks.listBytes();
    {
        std::lock_guard lock(m_slotMutex);
        // Bytes and names change under one lock, so a write never pairs a list with the ids of
        // another. If frame 8 finishes while the save for frame 7 still waits, that one write
        // carries both.
        m_slot.bytes = bytes;
        m_slot.names = m_unlisted;
        if (m_slot.queued) return; // the queued write takes the newest list when it runs
        m_slot.queued = true;
    }
    // Filled when the job runs, not when it is posted, because the slot may be refreshed in
    // between; the completion reads the same set.
    auto named = std::make_shared<std::set<int>>();
    ++m_listWrites;
    m_worker->post(
        [this, named]() -> QString {
            QByteArray list;
            {
                std::lock_guard lock(m_slotMutex);
                list = m_slot.bytes;
                *named = m_slot.names;
                // Cleared before the write starts: a change arriving during the write then posts a
                // new job instead of relying on bytes already taken.
                m_slot.queued = false;
            }
            m_files.writeBinFile(FilesReadWrite::APP_STORAGE, m_listPath, list);
            return {};
        },
        [this, named](const QString& error) { listWritten(*named, error); });
}

void ProjectStoreWriter::listWritten(const std::set<int>& named, const QString& error) {
    --m_listWrites;
    if (error.isEmpty()) {
        for (int id : named)
            m_unlisted.erase(id);
        // Paths are needed only while a frame can still be lost. Frames finished after this list
        // was taken stay in m_unlisted and keep theirs.
        std::erase_if(m_paths, [this](const auto& entry) { return !m_unlisted.count(entry.first); });
        return;
    }
    // The stored list is the one before: these frames are not kept.
    QList<int> lost;
    // An id may be settled already. If one write named 7 and the next 7 and 8, success of the
    // first and failure of the second loses only 8.
    for (int id : named)
        if (m_unlisted.erase(id)) lost.append(id);
    // Stopping here also ends the retries: each further save after a failure needs at least one id
    // newly removed from m_unlisted.
    if (lost.isEmpty()) return;
    // Their files go unless a write of the list started since, which may name them.
    if (m_listWrites == 0)
        for (const auto& [id, paths] : m_paths)
            if (lost.contains(id)) removeFiles(paths);
    std::erase_if(m_paths, [&lost](const auto& entry) { return lost.contains(entry.first); });
    if (m_hooks.framesLost) m_hooks.framesLost(lost, error);
    queueListSave(); // a write queued since may name them: the newest list does not
}

void ProjectStoreWriter::removeFiles(const QStringList& paths) {
    for (const QString& path : paths) {
        // Caught per path, so a failure on the frame does not keep the thumbnail from being
        // removed.
        try {
            m_files.delFile(FilesReadWrite::APP_STORAGE, path);
        } catch (const StorageError&) {
            // Unlisted: the next capture of this id replaces it.
        }
    }
}

// One wait is not enough, since a delivered completion can post more work: the first round stores
// a frame's files, and its completion queues the list save that the next round waits for.
void ProjectStoreWriter::settle() {
    do
        m_worker->waitIdle();
    while (m_worker->deliver());
}
