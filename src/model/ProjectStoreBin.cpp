// The project store's side of the recycle bin: the order of the steps that move a film between
// the list and the bin, so that a crash at any point leaves it named by one of the two with its
// folder where that one expects it (FilmBin::open settles the rest at the next start).
#include "ProjectStore.h"

#include "ImageLoadQueue.h"
#include "ModelHost.h"
#include "ProjectRecovery.h"
#include "model/FilesReadWrite.h"
#include "platform/Clock.h"
#include "platform/StorageError.h"

#include <algorithm>

namespace {
constexpr auto ROOT = FilesReadWrite::APP_STORAGE;

int intOf(const QJsonValue& value) {
    return value.toVariant().toInt();
}

QString projectFolder(int id) {
    return "project" + QString::number(id);
}

QString withoutSlash(QString path) {
    if (path.endsWith(u'/')) path.chop(1);
    return path;
}
} // namespace

std::vector<int> ProjectStore::folderIds() {
    std::vector<int> ids;
    for (const ProjectRecovery::Folder& folder : projectFolders(false))
        ids.push_back(folder.id);
    return ids;
}

bool ProjectStore::moveToBin(int position) {
    const QJsonObject record = aProjects.at(position).toObject();
    const QString folder = projectFolder(intOf(record.value("id")));
    try {
        // A film without frames may have no folder yet: it gets one, so that the bin holds it as
        // it holds every other film.
        m_files.createFolder(ROOT, folder);
    } catch (const StorageError& e) {
        m_host.reportError(QStringLiteral("ProjectStore::deleteProject"), QString::fromUtf8(e.what()));
        return false;
    }
    // The bin names the film first, the list lets go of it, and then its folder moves in.
    const int binPosition = m_bin.add(record);
    if (binPosition < 0) return false;
    const QJsonArray before = aProjects;
    aProjects.removeAt(position);
    if (!saveProjects()) {
        aProjects = before;
        m_bin.remove(binPosition);
        return false;
    }
    try {
        m_files.moveEntry(ROOT, folder, withoutSlash(m_bin.folderPath(binPosition)));
    } catch (const StorageError& e) {
        m_host.reportError(QStringLiteral("ProjectStore::deleteProject"), QString::fromUtf8(e.what()));
        // Still beside the others: it stays in the list (the next start would list it again).
        aProjects = before;
        if (saveProjects()) m_bin.remove(binPosition);
        return false;
    }
    m_host.debugLine({"projects: film", folder, "moved to the recycle bin"});
    return true;
}

qint64 ProjectStore::binRemainingMs(int binPosition) const {
    return m_bin.remainingMs(binPosition, m_clock.epochMs());
}

int ProjectStore::restoreFilm(int binPosition) {
    settle();
    if (binPosition < 0 || binPosition >= int(m_bin.entries().size())) return 0;
    QJsonObject record = m_bin.entries()[size_t(binPosition)].record;
    const int id = intOf(record.value("id"));
    const std::vector<int> folders = folderIds();
    // A film made while this one was in the bin (here, or by a studio that knows no bin) may
    // have taken its id: it comes back under a new one.
    const bool taken =
        getProjectIndexByID(id) >= 0 || std::find(folders.begin(), folders.end(), id) != folders.end();
    const int target = taken ? ProjectRecovery::nextProjectId(aProjects, folders) : id;
    if (target != id && !m_bin.setRestoreAs(binPosition, target)) return 0;
    // The folder moves out first, then the list names the film, then the bin lets go of it.
    const QString binFolder = withoutSlash(m_bin.folderPath(binPosition));
    try {
        m_files.moveEntry(ROOT, binFolder, projectFolder(target));
    } catch (const StorageError& e) {
        m_host.reportError(QStringLiteral("ProjectStore::restoreFilm"), QString::fromUtf8(e.what()));
        return 0;
    }
    record["id"] = target;
    aProjects.append(record);
    if (!saveProjects()) {
        aProjects.removeLast();
        try {
            m_files.moveEntry(ROOT, projectFolder(target), binFolder);
        } catch (const StorageError& e) {
            // Beside the others now: the next start lists it from the bin's record.
            m_host.reportError(QStringLiteral("ProjectStore::restoreFilm"), QString::fromUtf8(e.what()));
        }
        return 0;
    }
    // Named by the list now; a bin entry left behind by a failed write is dropped at the next start.
    m_bin.remove(binPosition);
    m_host.debugLine({"projects: film", projectFolder(target), "back from the recycle bin"});
    emit binChanged();
    return target;
}

bool ProjectStore::deleteFilmForGood(int binPosition) {
    const QString folder = m_bin.folderPath(binPosition);
    if (folder.isEmpty() || !m_bin.remove(binPosition)) return false;
    // Unnamed, a folder left by a crash here is deleted at the next start.
    m_bin.deleteFolder(withoutSlash(folder));
    emit binChanged();
    return true;
}

int ProjectStore::expireBin() {
    const qint64 now = m_clock.epochMs();
    int removed = 0;
    for (int i = 0; i < int(m_bin.entries().size());) {
        if (m_bin.remainingMs(i, now) == 0 && deleteFilmForGood(i))
            ++removed;
        else
            ++i;
    }
    if (removed)
        m_host.debugLine({"projects:", QString::number(removed), "films left the recycle bin after 30 days"});
    return removed;
}

int ProjectStore::makeRoom(qint64 minFree) {
    const qint64 free = m_files.getFreeDiskSpace(ROOT);
    qint64 freed = 0;
    int removed = 0;
    while (!m_bin.entries().empty() && free + freed < minFree) {
        const qint64 size = m_files.getFolderSize(ROOT, m_bin.folderPath(0));
        if (!deleteFilmForGood(0)) break;
        freed += size;
        ++removed;
    }
    m_host.debugLine({"projects: made room,", QString::number(removed), "films of the recycle bin deleted,",
                      QString::number(freed / 1000000) + "Mb"});
    return removed;
}

void ProjectStore::loadBinThumbnail(int binPosition, ThumbnailLoaded callback) {
    if (!m_queue || binPosition < 0 || binPosition >= int(m_bin.entries().size())) return;
    const FilmBin::Entry& entry = m_bin.entries()[size_t(binPosition)];
    const QJsonArray timeline = entry.record.value("timeline").toArray();
    if (timeline.isEmpty()) return;
    const QString url = m_files.getFileURL(ROOT, m_bin.folderPath(binPosition) + "thmb" +
                                                     QString::number(intOf(timeline.first())) + ".jpg");
    m_queue->queuePicture(url, [this, folder = entry.folder,
                                callback = std::move(callback)](const std::optional<QImage>& thumb) {
        const auto& entries = m_bin.entries();
        const auto at = std::find_if(entries.begin(), entries.end(),
                                     [&](const FilmBin::Entry& e) { return e.folder == folder; });
        if (at == entries.end() || !callback) return;
        callback(int(at - entries.begin()), thumb);
    });
}
