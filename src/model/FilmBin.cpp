/*
 * Keeps deleted films in a bin: their folders on disk, and a list file that names each with its
 * deletion time and project record. open loads the list into m_entries and settles whatever a stop
 * halfway left between list and folders. After that add, setRestoreAs and remove change m_entries
 * and write the list at once, while moving the film folders is left to the caller. Positions are
 * indexes into m_entries, so removing one shifts those after it. m_readable guards a list that
 * could not be read or kept from being replaced by add, and m_changed marks changes not yet
 * written.
 */
#include "FilmBin.h"

#include "ModelHost.h"
#include "ProjectRecovery.h"
#include "UnreadableFile.h"
#include "model/FilesReadWrite.h"
#include "platform/Clock.h"
#include "platform/StorageError.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <set>

namespace {

constexpr auto ROOT = FilesReadWrite::APP_STORAGE;

// Goes through QVariant so that a number stored as a string, "12", is read as well; anything else
// gives 0.
int intOf(const QJsonValue& value) {
    return value.toVariant().toInt();
}

// The folder names the bin makes; a list file naming anything else is not followed, so that no
// edited file can point a delete outside the bin.
bool isBinFolderName(const QString& name) {
    // Matches what freeFolderName builds: "project7-1700000000000" and "project7-1700000000000-2"
    // pass, while "project0-5" or a name with a slash does not. Change the two together, or open
    // will drop new entries.
    static const QRegularExpression pattern(
        QStringLiteral("^project[1-9][0-9]{0,6}-[0-9]{1,15}(-[1-9][0-9]?)?$"));
    return pattern.match(name).hasMatch();
}

int projectIdOfFolder(const QString& name) {
    // Takes the part before the first dash, "project7" of "project7-1700000000000-2"; the caller
    // treats 0 as no project.
    return ProjectRecovery::numberInName(name.section(u'-', 0, 0), QStringLiteral("project"), {});
}

} // namespace

FilmBin::FilmBin(ModelHost& host, FilesReadWrite& files, Clock& clock)
    : m_host(host), m_files(files), m_clock(clock) {}

QString FilmBin::folderPath(int position) const {
    if (position < 0 || position >= int(m_entries.size())) return {};
    return FOLDER + u'/' + m_entries[size_t(position)].folder + u'/';
}

qint64 FilmBin::remainingMs(int position, qint64 now) const {
    if (position < 0 || position >= int(m_entries.size())) return 0;
    // An entry deleted KEEP_MS - 500 ago has 500 left, and an older one 0. A position out of range
    // also gives 0, so the answer alone does not prove that a film has expired.
    return std::max<qint64>(0, m_entries[size_t(position)].deleted + KEEP_MS - now);
}

// list is the caller's project list. True means films were added to it: the caller has to store it
// first and then call saveIfChanged, since the bin's file still names those films until then.
bool FilmBin::open(QJsonArray& list) {
    m_entries.clear();
    m_changed = false;
    m_readable = false;
    std::optional<QByteArray> text;
    try {
        text = m_files.readBinFile(ROOT, LIST_FILE);
        m_files.removeTemporaryFiles(ROOT, FOLDER);
    } catch (const StorageError& e) {
        // Nothing is settled on a list that could not be read: the next start tries again.
        m_host.reportError(QStringLiteral("FilmBin::open"), QString::fromUtf8(e.what()));
        return false;
    }
    m_readable = true;
    if (!text || text->isEmpty()) {
        // Folders without a list mean the list was lost, not that the bin is empty, so they are
        // named again instead of being deleted as unnamed.
        if (!m_files.getFolderEntries(ROOT, FOLDER, true).isEmpty()) recoverUnreadable({});
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        m_host.reportError(QStringLiteral("FilmBin::open ") + LIST_FILE,
                           error.error != QJsonParseError::NoError ? error.errorString()
                                                                   : QStringLiteral("not a list"));
        recoverUnreadable(*text);
        return false;
    }
    // The ids already in the caller's list, so that a film coming back is not listed twice.
    std::set<int> listed;
    for (const QJsonValue& value : list)
        listed.insert(intOf(value.toObject().value("id")));
    bool listChanged = false;
    // The folders claimed by an accepted entry. A second entry for the same folder is dropped, and
    // the sweep after this loop deletes each folder missing from this set.
    std::set<QString> named;
    for (const QJsonValue& value : doc.array()) {
        const QJsonObject object = value.toObject();
        Entry entry;
        entry.folder = object.value("folder").toString();
        entry.deleted = qint64(object.value("deleted").toDouble());
        entry.record = object.value("project").toObject();
        entry.restoreAs = ProjectRecovery::validId(object.value("restoreAs"));
        const int id = ProjectRecovery::validId(entry.record.value("id"));
        if (!isBinFolderName(entry.folder) || id == 0 || named.count(entry.folder)) {
            m_changed = true;
            continue;
        }
        if (m_files.getFileExists(ROOT, FOLDER + u'/' + entry.folder)) {
            // The name is noted before the move, which would leave entry.folder empty.
            named.insert(entry.folder);
            m_entries.push_back(std::move(entry));
            continue;
        }
        // Its folder is not in the bin: a delete stopped before the folder moved in, or a restore
        // after it moved out. Either way the film is beside the others and belongs to the list.
        m_changed = true;
        // A film of id 7 being restored as 12 is looked for in "project12", otherwise in
        // "project7". If that folder is missing or its id already listed, the entry is simply
        // dropped.
        const int target = entry.restoreAs ? entry.restoreAs : id;
        if (!m_files.getFileExists(ROOT, "project" + QString::number(target)) || listed.count(target))
            continue;
        QJsonObject record = entry.record;
        // The record still carries the old id; it must match the folder the film now lies in.
        record["id"] = target;
        list.append(record);
        listed.insert(target);
        listChanged = true;
    }
    // A folder no entry names was being deleted for good when the studio stopped.
    for (const QString& name : m_files.getFolderEntries(ROOT, FOLDER, true))
        if (!named.count(name)) deleteFolder(FOLDER + u'/' + name);
    // Oldest deletion first; entries with equal times keep their order from the file.
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.deleted < b.deleted; });
    // When films went back to the caller's list, the bin's file is left alone: written first, it
    // would leave them named nowhere if the studio stopped before the other list was stored.
    if (m_changed && !listChanged) saveIfChanged();
    return listChanged;
}

void FilmBin::recoverUnreadable(const QByteArray& text) {
    // Keep the file as it was, then name again every film the bin's folders hold.
    if (!text.isEmpty()) {
        try {
            // The copy has to exist before saveIfChanged below replaces the list file. If it
            // cannot be made, m_readable goes false, the old file stays and add refuses.
            const QString kept =
                UnreadableFile::keep(m_files, QStringLiteral("recyclebin"), m_clock.epochMs(), text);
            if (kept.isEmpty()) { // no free name: nothing is replaced on a guess
                m_readable = false;
                return;
            }
            m_host.debugLine({LIST_FILE, "kept as", kept});
        } catch (const StorageError& e) {
            m_host.reportError(QStringLiteral("FilmBin::open"), QString::fromUtf8(e.what()));
            m_readable = false;
            return;
        }
    }
    for (const QString& name : m_files.getFolderEntries(ROOT, FOLDER, true)) {
        const int id = projectIdOfFolder(name);
        if (!isBinFolderName(name) || id == 0) continue;
        const QStringList files = m_files.getFolderEntries(ROOT, FOLDER + u'/' + name, false);
        std::vector<int> frames;
        for (const QString& file : files) {
            const int imageId =
                ProjectRecovery::numberInName(file, QStringLiteral("img"), QStringLiteral(".jpg"));
            // An image counts as a frame only together with its thumbnail: "img12.jpg" needs
            // "thmb12.jpg".
            if (imageId && files.contains("thmb" + QString::number(imageId) + ".jpg"))
                frames.push_back(imageId);
        }
        // The names arrive in text order, with img10 before img2. The real timeline order was in
        // the lost list, so ascending ids take its place.
        std::sort(frames.begin(), frames.end());
        QJsonArray timeline;
        for (int frame : frames)
            timeline.append(frame);
        Entry entry;
        entry.folder = name;
        // The time of recovery, not the one in the folder name, so a recovered film gets the full
        // KEEP_MS again.
        entry.deleted = m_clock.epochMs();
        entry.record = QJsonObject{
            {"id", id},
            {"fps", 12},
            {"title", m_host.text(QStringLiteral("project_default_title")) + " " + QString::number(id)},
            {"bgtrackID", 0},
            {"timeline", timeline}};
        m_entries.push_back(std::move(entry));
    }
    m_changed = true;
    saveIfChanged();
}

bool FilmBin::saveIfChanged() {
    if (!m_changed) return true;
    return save();
}

bool FilmBin::save() {
    QJsonArray array;
    for (const Entry& entry : m_entries) {
        // JSON numbers are doubles, which hold millisecond times exactly; open converts back to
        // qint64.
        QJsonObject object{
            {"folder", entry.folder}, {"deleted", double(entry.deleted)}, {"project", entry.record}};
        if (entry.restoreAs) object["restoreAs"] = entry.restoreAs;
        array.append(object);
    }
    try {
        m_files.writeBinFile(ROOT, LIST_FILE, QJsonDocument(array).toJson(QJsonDocument::Compact));
        // Cleared only after the write went through; a failed one leaves it set, so a later
        // saveIfChanged tries again.
        m_changed = false;
        return true;
    } catch (const StorageError& e) {
        m_host.reportError(QStringLiteral("FilmBin::save ") + LIST_FILE, QString::fromUtf8(e.what()));
        m_changed = true;
        return false;
    }
}

// Gives "project7-1700000000000" for film 7, then the same with "-2" up to "-99", and "" when all
// are taken. Entries are checked as well as the disk, because an entry is listed before its folder
// has moved in.
QString FilmBin::freeFolderName(int projectId) const {
    const QString base = "project" + QString::number(projectId) + "-" + QString::number(m_clock.epochMs());
    for (int n = 1; n < 100; ++n) {
        const QString name = n == 1 ? base : base + "-" + QString::number(n);
        const bool taken = std::any_of(m_entries.begin(), m_entries.end(),
                                       [&](const Entry& entry) { return entry.folder == name; });
        if (!taken && !m_files.getFileExists(ROOT, FOLDER + u'/' + name)) return name;
    }
    return {};
}

// Returns the new entry's position, or -1 when nothing was added. The list is written before the
// film's folder moves to folderPath; a stop in between leaves an entry without a folder, which
// open hands back to the project list.
int FilmBin::add(const QJsonObject& record) {
    // A list file that could not be read is not replaced by one that names only this film.
    if (!m_readable) {
        m_host.reportError(QStringLiteral("FilmBin::add"), LIST_FILE + QStringLiteral(" could not be read"));
        return -1;
    }
    Entry entry;
    entry.folder = freeFolderName(intOf(record.value("id")));
    if (entry.folder.isEmpty()) return -1;
    entry.deleted = m_clock.epochMs();
    entry.record = record;
    m_entries.push_back(std::move(entry));
    if (save()) return int(m_entries.size()) - 1;
    m_entries.pop_back();
    m_changed = false;
    return -1;
}

// Recorded before the folder moves out, so that open can find a film whose restore was cut short.
// Unlike add and remove, a failed save keeps the new value in memory.
bool FilmBin::setRestoreAs(int position, int id) {
    if (position < 0 || position >= int(m_entries.size())) return false;
    m_entries[size_t(position)].restoreAs = id;
    return save();
}

// Takes only the name off the list; the folder stays. If the studio stops before the folder is
// deleted, open finds it unnamed and deletes it. When the save fails the entry returns to the same
// position, so the caller's positions still hold.
bool FilmBin::remove(int position) {
    if (position < 0 || position >= int(m_entries.size())) return false;
    const Entry entry = m_entries[size_t(position)];
    m_entries.erase(m_entries.begin() + position);
    if (save()) return true;
    m_entries.insert(m_entries.begin() + position, entry);
    return false;
}

// Reports a failure and does not throw, so one stubborn folder does not stop open from clearing
// the others.
void FilmBin::deleteFolder(const QString& path) {
    try {
        m_files.delDirectory(ROOT, path);
    } catch (const StorageError& e) {
        // Unnamed, it is deleted again at the next start.
        m_host.reportError(QStringLiteral("FilmBin::deleteFolder"), QString::fromUtf8(e.what()));
    }
}
