/*
 * Stores an open film's undo steps as JSON entries with their kept files, and turns them back into
 * operations. open() has to come first: it sets the film id that folder() builds its path from and
 * fills m_entries, the list in memory. push() encodes an operation and stores its files, then the
 * list; an undo reads it with last(), puts the files back with restoreLast() and ends with
 * dropLast(). write() stores m_entries whole, and removeUnnamed() deletes what m_entries no longer
 * names, so no entry has to delete its own files. Storage errors thrown inside the try blocks are
 * reported and end as a false, an empty result or a step left undone.
 */
#include "FilmHistory.h"

#include "ModelHost.h"
#include "model/FilesReadWrite.h"
#include "platform/Clock.h"
#include "platform/StorageError.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

namespace {
const QString LIST = QStringLiteral("history.json");

// Ties each kind to the word stored in history.json. decode() and nextFreeImageId() compare
// against the same words as literals, so a word changed here must change there too, and entries
// already stored under the old word would no longer decode.
struct KindName {
    FilmOperation::Kind kind;
    const char* name;
};
constexpr KindName KIND_NAMES[] = {
    {FilmOperation::Kind::AddFrames, "add"},  {FilmOperation::Kind::RemoveFrames, "remove"},
    {FilmOperation::Kind::MoveFrame, "move"}, {FilmOperation::Kind::ReplaceFrame, "replace"},
    {FilmOperation::Kind::Title, "title"},    {FilmOperation::Kind::Rate, "rate"},
    {FilmOperation::Kind::Track, "track"},    {FilmOperation::Kind::Voice, "voice"},
};

QString kindName(FilmOperation::Kind kind) {
    for (const KindName& k : KIND_NAMES)
        if (k.kind == kind) return QString::fromLatin1(k.name);
    return {};
}

// A value that is not an array gives an empty list, and an element that is not a whole number
// becomes 0, so damaged JSON does not fail here; the callers have to cope with the result.
std::vector<int> idsOf(const QJsonValue& value) {
    std::vector<int> ids;
    for (const QJsonValue& v : value.toArray())
        ids.push_back(v.toInt());
    return ids;
}

QJsonArray arrayOf(const std::vector<int>& ids) {
    QJsonArray array;
    for (int id : ids)
        array.append(id);
    return array;
}

// A recording is kept under the hash of its bytes, so that the voice after one change and before
// the next is one file.
QString voiceName(const QByteArray& wav) {
    // No recording gets no name. encode() stores that empty string and keeps no file for it, and
    // decode() reads it back as an empty recording.
    if (wav.isEmpty()) return {};
    return "voice-" + QString::fromLatin1(QCryptographicHash::hash(wav, QCryptographicHash::Sha1).toHex()) +
           ".wav";
}

// The number that follows prefix in name, or 0 when the prefix is missing or the rest is not
// entirely a number: with prefix "project", "project12" gives 12, while "project12x" and "other"
// give 0.
int numberAfter(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix)) return 0;
    bool ok = false;
    const int n = name.mid(prefix.size()).toInt(&ok);
    return ok ? n : 0;
}
} // namespace

FilmHistory::FilmHistory(FilesReadWrite& files, Clock& clock, ModelHost& host)
    : m_files(files), m_clock(clock), m_host(host) {}

// For film 3 this is "history/project3/". The result follows m_projectId, so it names a film's
// folder only while one is open.
QString FilmHistory::folder() const {
    return ROOT + "project" + QString::number(m_projectId) + "/";
}

void FilmHistory::report(const QString& what, const QString& message) const {
    m_host.reportError("FilmHistory::" + what, message);
}

// Opening and closing.

void FilmHistory::open(int projectId, const QString& filmFolder) {
    m_projectId = projectId;
    m_filmFolder = filmFolder;
    m_entries = {};
    m_nextSerial = 1;
    // No film is open with such an id; the state above has already been reset, so push() will
    // refuse and last() finds nothing.
    if (projectId <= 0) return;
    std::optional<QByteArray> text;
    try {
        m_files.removeTemporaryFiles(FilesReadWrite::APP_STORAGE, folder());
        text = m_files.readBinFile(FilesReadWrite::APP_STORAGE, folder() + LIST);
    } catch (const StorageError& e) {
        report(QStringLiteral("open"), QString::fromUtf8(e.what()));
    }
    if (text) {
        // The list carries the id of its film, and one that names another film is treated like an
        // unreadable one: it is reported and the history starts empty.
        const QJsonDocument document = QJsonDocument::fromJson(*text);
        if (document.isObject() && document.object().value("film").toInt() == projectId)
            m_entries = document.object().value("changes").toArray();
        else
            report(QStringLiteral("open"),
                   QStringLiteral("unreadable history of film ") + QString::number(projectId));
    }
    // Entries pass only when young enough and whole. The number read is remembered so that the
    // list is rewritten only if some were dropped.
    const qint64 oldest = m_clock.epochMs() - KEPT_MS;
    const qsizetype read = m_entries.size();
    const QStringList present = m_files.getFolderEntries(FilesReadWrite::APP_STORAGE, folder(), false);
    // Goes backwards because removeAt() shifts the entries behind i, which have been looked at
    // already; going forwards would skip one after each removal.
    for (qsizetype i = m_entries.size() - 1; i >= 0; --i) {
        const QJsonObject entry = m_entries.at(i).toObject();
        const QStringList kept = entry.value("files").toObject().keys();
        // An entry is whole when every file it names is in the folder. One that names no files,
        // such as a title change, passes as well.
        const bool whole = std::all_of(kept.begin(), kept.end(),
                                       [&](const QString& name) { return present.contains(name); });
        if (!whole || entry.value("time").toInteger() < oldest) m_entries.removeAt(i);
    }
    // Continues after the highest serial kept: entries 4 and 6 give 7. Serials are part of the
    // kept files' names, so a repeated one could overwrite a file that an older entry still needs.
    for (const QJsonValue& entry : std::as_const(m_entries))
        m_nextSerial = std::max(m_nextSerial, entry.toObject().value("serial").toInt() + 1);
    if (m_entries.size() != read) write();
    removeUnnamed();
}

// The state in memory is reset even when the deletion fails, and with id 0 push() and
// removeUnnamed() do nothing until the next open().
void FilmHistory::clear() {
    if (m_projectId > 0) {
        try {
            // The list first: a kill while the folder goes leaves no list naming files gone.
            m_files.delFile(FilesReadWrite::APP_STORAGE, folder() + LIST);
            m_files.delDirectory(FilesReadWrite::APP_STORAGE, folder());
        } catch (const StorageError& e) {
            report(QStringLiteral("clear"), QString::fromUtf8(e.what()));
        }
    }
    m_projectId = 0;
    m_filmFolder.clear();
    m_entries = {};
}

void FilmHistory::sweep(const std::vector<int>& listedIds) {
    const qint64 oldest = m_clock.epochMs() - KEPT_MS;
    try {
        for (const QString& name : m_files.getFolderEntries(FilesReadWrite::APP_STORAGE, ROOT, true)) {
            const int id = numberAfter(name, QStringLiteral("project"));
            // The open film is left out, since its list is held in m_entries and open() has
            // already tidied its folder. The test for id > 0 keeps folders without a number from
            // matching when no film is open.
            if (id == m_projectId && id > 0) continue;
            // A folder whose name gives no number has id 0 and goes too, unless 0 is listed.
            bool keep = std::find(listedIds.begin(), listedIds.end(), id) != listedIds.end();
            if (keep) {
                const std::optional<QByteArray> text =
                    m_files.readBinFile(FilesReadWrite::APP_STORAGE, ROOT + name + "/" + LIST);
                const QJsonArray changes =
                    text ? QJsonDocument::fromJson(*text).object().value("changes").toArray() : QJsonArray();
                // Entries are stored oldest first, so the last one is the newest and decides for
                // the whole folder. A list that is absent, unreadable or empty gives no changes,
                // and the folder is deleted.
                keep = !changes.isEmpty() && changes.last().toObject().value("time").toInteger() >= oldest;
            }
            if (!keep) {
                m_files.delFile(FilesReadWrite::APP_STORAGE, ROOT + name + "/" + LIST);
                m_files.delDirectory(FilesReadWrite::APP_STORAGE, ROOT + name);
            } else
                m_files.removeTemporaryFiles(FilesReadWrite::APP_STORAGE, ROOT + name + "/");
        }
    } catch (const StorageError& e) {
        // The try block surrounds the whole loop, so one storage error ends the sweep and the
        // folders not reached yet stay as they are.
        report(QStringLiteral("sweep"), QString::fromUtf8(e.what()));
    }
}

// Storing.

bool FilmHistory::write() {
    // The film id is stored beside the changes for open() to check. The whole list is written each
    // time, so a caller changes m_entries first and, as push() does, puts it back if the change
    // must not stand.
    const QJsonObject list{{"film", m_projectId}, {"changes", m_entries}};
    try {
        m_files.writeBinFile(FilesReadWrite::APP_STORAGE, folder() + LIST,
                             QJsonDocument(list).toJson(QJsonDocument::Compact));
        return true;
    } catch (const StorageError& e) {
        report(QStringLiteral("write"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Judges by m_entries, not by the list on disk. Callers therefore store a shortened list first;
// otherwise the stored list could name files deleted here.
void FilmHistory::removeUnnamed() {
    if (m_projectId <= 0) return;
    // The list lies in the same folder as the kept files and no entry names it, so it has to be
    // put in by hand or it would be deleted.
    QSet<QString> named{LIST};
    for (const QJsonValue& entry : std::as_const(m_entries)) {
        const QJsonObject files = entry.toObject().value("files").toObject();
        for (auto it = files.begin(); it != files.end(); ++it)
            named.insert(it.key());
    }
    try {
        for (const QString& name : m_files.getFolderEntries(FilesReadWrite::APP_STORAGE, folder(), false))
            if (!named.contains(name)) m_files.delFile(FilesReadWrite::APP_STORAGE, folder() + name);
    } catch (const StorageError& e) {
        report(QStringLiteral("removeUnnamed"), QString::fromUtf8(e.what()));
    }
}

// Writes only the fields that decode() reads for the same kind. Recordings are not put in the
// JSON; they are added to files for push() to store.
QJsonObject FilmHistory::encode(const FilmOperation& op, QList<KeptFile>& files) const {
    using Kind = FilmOperation::Kind;
    QJsonObject json{{"kind", kindName(op.kind())}};
    switch (op.kind()) {
    case Kind::AddFrames:
    case Kind::RemoveFrames:
        json["position"] = op.position();
        json["ids"] = arrayOf(op.ids());
        break;
    case Kind::MoveFrame:
        json["position"] = op.position();
        json["to"] = op.to();
        json["ids"] = arrayOf(op.ids());
        break;
    case Kind::ReplaceFrame:
        json["position"] = op.position();
        json["before"] = op.before();
        json["after"] = op.after();
        break;
    case Kind::Title:
        json["before"] = op.titleBefore();
        json["after"] = op.titleAfter();
        break;
    case Kind::Rate:
    case Kind::Track:
        json["before"] = op.before();
        json["after"] = op.after();
        break;
    case Kind::Voice:
        // Each side is stored as a file name, and a side without a recording as an empty string
        // with no file added.
        for (const auto& [key, wav] :
             {std::pair{"before", op.voiceBefore()}, std::pair{"after", op.voiceAfter()}}) {
            const QString name = voiceName(wav);
            json[key] = name;
            if (!name.isEmpty()) files.append({name, wav});
        }
        break;
    }
    return json;
}

bool FilmHistory::push(const FilmOperation& op, const QList<KeptFile>& kept) {
    if (m_projectId <= 0) return false;
    // The serial is only borrowed here; m_nextSerial moves on at the end, once the entry is
    // stored.
    const int serial = m_nextSerial;
    QList<KeptFile> voices;
    QJsonObject entry{{"serial", serial}, {"time", m_clock.epochMs()}, {"op", encode(op, voices)}};
    QJsonObject names;
    QList<QPair<QString, QByteArray>> writes;
    for (const KeptFile& file : kept) {
        // The serial keeps apart files of the same name from different changes: thmb7.jpg kept by
        // change 12 becomes "e12-thmb7.jpg". The names object maps that back to "thmb7.jpg", which
        // restoreLast() needs.
        const QString name = "e" + QString::number(serial) + "-" + file.name;
        names[name] = file.name;
        writes.append({folder() + name, file.bytes});
    }
    for (const KeptFile& voice : voices) {
        // The empty target tells restoreLast() to leave the file alone, since a recording returns
        // inside the operation from decode(). It is still named, so removeUnnamed() spares it.
        names[voice.name] = QString();
        // The name comes from the hash of the bytes, so a file already there holds the same
        // recording and need not be written again.
        if (!m_files.getFileExists(FilesReadWrite::APP_STORAGE, folder() + voice.name))
            writes.append({folder() + voice.name, voice.bytes});
    }
    entry["files"] = names;
    try {
        if (!writes.isEmpty()) m_files.writeBinFiles(FilesReadWrite::APP_STORAGE, writes);
    } catch (const StorageError& e) {
        report(QStringLiteral("push"), QString::fromUtf8(e.what()));
        // m_entries does not hold the new entry yet, so whatever part of its files was written
        // counts as unnamed and goes.
        removeUnnamed();
        return false;
    }
    const QJsonArray before = m_entries;
    m_entries.append(entry);
    // With 20 changes kept, the 21st pushes out the oldest. Its files go in removeUnnamed() below,
    // except a recording that a later entry also names.
    while (m_entries.size() > KEPT_CHANGES)
        m_entries.removeFirst();
    if (!write()) {
        // Brings back the entries trimmed above as well, so memory matches the history from before
        // the call; the new files are then unnamed and are removed.
        m_entries = before;
        removeUnnamed();
        return false;
    }
    m_nextSerial = serial + 1;
    removeUnnamed();
    return true;
}

// Taking changes back.

std::optional<QByteArray> FilmHistory::readKept(const QString& name) const {
    // A storage error is reported and then looks to the caller like a file that gave no bytes.
    try {
        return m_files.readBinFile(FilesReadWrite::APP_STORAGE, folder() + name);
    } catch (const StorageError& e) {
        report(QStringLiteral("readKept"), QString::fromUtf8(e.what()));
        return std::nullopt;
    }
}

// The inverse of encode(). Fields that a kind does not store read as 0 and are not used for it. No
// value means the entry cannot be used, and last() then drops it.
std::optional<FilmOperation> FilmHistory::decode(const QJsonObject& entry) {
    const QJsonObject json = entry.value("op").toObject();
    const QString kind = json.value("kind").toString();
    const int position = json.value("position").toInt();
    const int before = json.value("before").toInt();
    const int after = json.value("after").toInt();
    if (kind == "add") return FilmOperation::addFrames(position, idsOf(json.value("ids")));
    if (kind == "remove") return FilmOperation::removeFrames(position, idsOf(json.value("ids")));
    if (kind == "move") {
        const std::vector<int> ids = idsOf(json.value("ids"));
        // A move concerns exactly one frame; without this check ids.front() would be read from an
        // empty list.
        if (ids.size() != 1) return std::nullopt;
        return FilmOperation::moveFrame(position, json.value("to").toInt(), ids.front());
    }
    if (kind == "replace") return FilmOperation::replaceFrame(position, before, after);
    if (kind == "title")
        return FilmOperation::retitle(json.value("before").toString(), json.value("after").toString());
    if (kind == "rate") return FilmOperation::changeRate(before, after);
    if (kind == "track") return FilmOperation::changeTrack(before, after);
    if (kind == "voice") {
        QByteArray wav[2];
        const char* keys[2] = {"before", "after"};
        for (int i = 0; i < 2; ++i) {
            const QString name = json.value(keys[i]).toString();
            if (name.isEmpty()) continue;
            const std::optional<QByteArray> bytes = readKept(name);
            // A named recording that cannot be read makes the whole change unusable; going on
            // would pass it off as an empty recording.
            if (!bytes) return std::nullopt;
            wav[i] = *bytes;
        }
        return FilmOperation::changeVoice(wav[0], wav[1]);
    }
    return std::nullopt;
}

// Entries can pass the age limit while the film stays open, so the time is checked again here.
// Each entry that is too old or does not decode is dropped and the one before it tried; dropLast()
// shortens m_entries even when the list cannot be written, so the loop ends.
std::optional<FilmOperation> FilmHistory::last() {
    while (!m_entries.isEmpty()) {
        const QJsonObject entry = m_entries.last().toObject();
        if (entry.value("time").toInteger() >= m_clock.epochMs() - KEPT_MS)
            if (std::optional<FilmOperation> op = decode(entry)) return op;
        dropLast();
    }
    return std::nullopt;
}

// If the entries removed frames 7 and 9 and replaced frame 4, the highest is 9 and the result 10.
int FilmHistory::nextFreeImageId() const {
    int highest = 0;
    for (const QJsonValue& entry : m_entries) {
        // The frames that changes took out of the film; those they put in are in it.
        const QJsonObject op = entry.toObject().value("op").toObject();
        if (op.value("kind").toString() == "remove")
            for (int id : idsOf(op.value("ids")))
                highest = std::max(highest, id);
        if (op.value("kind").toString() == "replace") highest = std::max(highest, op.value("before").toInt());
    }
    return highest > 0 ? highest + 1 : 0;
}

// All kept files are read before the first is written, so a missing one leaves the film's folder
// untouched. The entry stays in the list; the caller drops it with dropLast().
bool FilmHistory::restoreLast() {
    if (m_entries.isEmpty()) return false;
    const QJsonObject files = m_entries.last().toObject().value("files").toObject();
    QList<QPair<QString, QByteArray>> writes;
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString target = it.value().toString();
        if (target.isEmpty()) continue;
        const std::optional<QByteArray> bytes = readKept(it.key());
        if (!bytes) {
            report(QStringLiteral("restoreLast"), "kept file missing: " + it.key());
            return false;
        }
        writes.append({m_filmFolder + target, *bytes});
    }
    try {
        if (!writes.isEmpty()) m_files.writeBinFiles(FilesReadWrite::APP_STORAGE, writes);
        return true;
    } catch (const StorageError& e) {
        report(QStringLiteral("restoreLast"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Finds the file by its name in the film's folder, the value in the files object, because the key
// carries the serial in front. Only the newest entry is searched.
QByteArray FilmHistory::keptThumbnail(int imageId) const {
    if (m_entries.isEmpty()) return {};
    const QString target = "thmb" + QString::number(imageId) + ".jpg";
    const QJsonObject files = m_entries.last().toObject().value("files").toObject();
    for (auto it = files.begin(); it != files.end(); ++it)
        if (it.value().toString() == target) return readKept(it.key()).value_or(QByteArray());
    return {};
}

// If the list cannot be written, the entry is gone from memory but its files stay, because the
// list on disk still names them.
void FilmHistory::dropLast() {
    if (m_entries.isEmpty()) return;
    m_entries.removeLast();
    // Written before its files go: a kill in between leaves only files that no entry names.
    if (write()) removeUnnamed();
}
