/*
 * Judges a storage folder after the process that used it has ended. The checks first read the
 * files as they lie on disk, then start a studio on the same folder and ask its store and start
 * page what became of the films. They share one result: checkFrames fills the set of stored
 * frames, checkRequired compares the acknowledged ones with it, and the start has to come after
 * the plain reads because it may itself change the folder. A failed check adds a counter or a line
 * of text and the next one still runs. The functions at the end carry the acknowledged frames and
 * settings through text files.
 */
#include "CrashRig.h"

#include "StudioHost.h"
#include "doubles/HeadlessDevices.h"
#include "model/FilmBin.h"
#include "model/ProjectStore.h"
#include "model/ProjectStoreJson.h"
#include "model/Wave.h"
#include "model/WaveError.h"
#include "movra/Movra.h"
#include "movra/MovraIntro.h"
#include "platform/JpegCodec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <exception>
#include <map>
#include <set>

namespace {

// A missing, an unopenable and an empty file all give an empty array, so callers that must tell
// them apart ask QFile::exists as well.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden is in the filter because the iterator would otherwise pass over names that begin with a
// dot. The text is looked for in the whole path, not in the file name alone.
int countTemporaries(const QString& dir) {
    int n = 0;
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (it.next().contains(QStringLiteral(".tmp-"))) ++n;
    return n;
}

// Holds the folder and the result that the checks add to. The counters tell the kinds of damage
// apart, while the problem lines name the film, frame or file.
struct Checker {
    explicit Checker(const QString& storageDir) : dir(storageDir) {}
    QString dir;
    CrashCheckResult result;
    JpegCodec codec;

    void problem(const QString& line) { result.problems += line + "\n"; }

    // The size must match exactly: a picture that decodes but has other dimensions fails too.
    bool jpegReads(const QString& path, QSize size) {
        const QImage image = codec.decode(readAll(path));
        return !image.isNull() && image.size() == size;
    }

    // An unreadable list comes back empty, so the later checks find no films, and every required
    // frame and setting is then reported as lost besides this problem. The names of the set-aside
    // copies found in the folder go into the text as a clue.
    QJsonArray readList() {
        const QByteArray text = readAll(dir + "/projects.json");
        const ProjectStoreJson::Parsed parsed = ProjectStoreJson::parse(text);
        if (parsed.ok) return parsed.list;
        const QStringList kept = QDir(dir).entryList({QStringLiteral("projects-unreadable-*.json")});
        ++result.filesUnreadable;
        problem("projects.json does not decode (" + parsed.error + "); set aside: " + kept.join(","));
        return {};
    }

    // A storage without a settings file passes. A file that exists but is empty does not: the
    // early return is skipped, the empty text gives no JSON object, and it counts as unreadable.
    void checkSettingsFile() {
        const QByteArray text = readAll(dir + "/settings.json");
        if (text.isEmpty() && !QFile::exists(dir + "/settings.json")) return;
        if (!QJsonDocument::fromJson(text).isObject()) {
            ++result.filesUnreadable;
            problem("settings.json does not decode");
        }
    }

    // A frame enters the stored set if both its picture and its thumbnail exist and decode at
    // their sizes. A missing file counts as a lost frame, a broken one as an unreadable file. An
    // acknowledged frame that fails here is reported once more by checkRequired.
    void checkFrames(const QJsonArray& list) {
        for (const QJsonValue& value : list) {
            const QJsonObject record = value.toObject();
            const int project = record.value("id").toInt();
            const QString folder = dir + "/project" + QString::number(project) + "/";
            for (const QJsonValue& entry : record.value("timeline").toArray()) {
                const int image = entry.toInt();
                const QString img = folder + "img" + QString::number(image) + ".jpg";
                const QString thmb = folder + "thmb" + QString::number(image) + ".jpg";
                if (!QFile::exists(img) || !QFile::exists(thmb)) {
                    ++result.framesLost;
                    problem(QStringLiteral("project %1 frame %2: a file is missing").arg(project).arg(image));
                    continue;
                }
                if (!jpegReads(img, {Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT}) ||
                    !jpegReads(thmb, {Movra::THMB_WIDTH, Movra::THMB_HEIGHT})) {
                    ++result.filesUnreadable;
                    problem(QStringLiteral("project %1 frame %2: a file does not decode")
                                .arg(project)
                                .arg(image));
                    continue;
                }
                result.stored.insert({project, image});
            }
            // Outside the frame loop, so a film with an empty timeline has its recording checked
            // too.
            checkRecording(folder + "audiorecording.wav");
        }
    }

    // A film need not have a recording, so a missing file passes. One that exists must be stereo
    // at 44100 Hz and hold at least some sound.
    void checkRecording(const QString& path) {
        if (!QFile::exists(path)) return;
        try {
            // Success returns from inside the try. A WaveError and a wave of the wrong form both
            // fall through to the same report below.
            const DecodedWave wave = Wave::extractFromWave(readAll(path));
            if (wave.chn == 2 && wave.rate == 44100 && wave.length > 0) return;
        } catch (const WaveError&) {
        }
        ++result.filesUnreadable;
        // Keeps the last two parts of the path, for example "project3/audiorecording.wav", so that
        // the line tells which film is meant.
        problem(path.section('/', -2) + " does not decode");
    }

    // Brings texts and numbers to one form for comparing: a title stays as it is and an fps of 12
    // becomes "12". A field that the record lacks reads as "0".
    static QString settingOf(const QJsonObject& record, const QString& field) {
        const QJsonValue value = record.value(field);
        return value.isString() ? value.toString() : QString::number(value.toInt());
    }

    // Every listed project's settings as stored; an acknowledged one must hold one of its values.
    void checkSettings(const QJsonArray& list, const SettingValues& required) {
        static const QString fields[] = {QStringLiteral("title"), QStringLiteral("fps"),
                                         QStringLiteral("bgtrackID")};
        // Indexed by film id, since the required settings name a film by its id and not by its
        // place in the list.
        std::map<int, QJsonObject> records;
        for (const QJsonValue& value : list) {
            const QJsonObject record = value.toObject();
            const int project = record.value("id").toInt();
            records[project] = record;
            for (const QString& field : fields)
                result.settings[{project, field}] = {settingOf(record, field)};
        }
        for (const auto& [key, allowed] : required) {
            const auto record = records.find(key.first);
            // A film that is gone from the list gets the text "(no project)", so its required
            // settings are reported rather than passed over.
            const QString stored = record == records.end() ? QStringLiteral("(no project)")
                                                           : settingOf(record->second, key.second);
            if (allowed.count(stored)) continue;
            ++result.settingsLost;
            // The three texts go in through a single arg call. With chained calls, a title
            // containing something like "%4" would be taken for a place marker and filled in.
            problem(
                QStringLiteral("project %1 %2 is \"%3\", acknowledged \"%4\"")
                    .arg(key.first)
                    .arg(key.second, stored, QStringList(allowed.begin(), allowed.end()).join("\" or \"")));
        }
    }

    // Needs checkFrames to have run, because an unfilled stored set would make every acknowledged
    // frame look lost.
    void checkRequired(const FrameSet& required) {
        for (const FrameKey& frame : required)
            if (!result.stored.count(frame)) {
                ++result.framesLost;
                problem(QStringLiteral("acknowledged frame %1/%2 is not stored")
                            .arg(frame.first)
                            .arg(frame.second));
            }
    }

    // A deleted film's frames, once the studio has settled what a kill cut short: in the list
    // (under its id) or in the recycle bin, with both files readable.
    void checkKept(const ProjectStore& store, const FrameSet& requiredKept) {
        // The path comes from the folder of the bin entry but the key from the film's id, the
        // number under which the required frames are known. Both files must decode for a frame to
        // count as binned.
        for (int position = 0; position < int(store.binnedFilms().size()); ++position) {
            const FilmBin::Entry& entry = store.binnedFilms()[size_t(position)];
            const int project = entry.record.value("id").toInt();
            const QString folder = dir + "/" + FilmBin::FOLDER + "/" + entry.folder + "/";
            for (const QJsonValue& value : entry.record.value("timeline").toArray()) {
                const QString n = QString::number(value.toInt());
                if (jpegReads(folder + "img" + n + ".jpg", {Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT}) &&
                    jpegReads(folder + "thmb" + n + ".jpg", {Movra::THMB_WIDTH, Movra::THMB_HEIGHT}))
                    result.binned.insert({project, value.toInt()});
            }
        }
        // Taken from the running store and not from the list read before the start, because the
        // start may have put a half-deleted film back. Here the existence of the picture file is
        // enough.
        FrameSet listed;
        for (const QJsonValue& value : store.getProjects()) {
            const QJsonObject record = value.toObject();
            const int project = record.value("id").toInt();
            const QString folder = dir + "/project" + QString::number(project) + "/";
            for (const QJsonValue& entry : record.value("timeline").toArray())
                if (QFile::exists(folder + "img" + QString::number(entry.toInt()) + ".jpg"))
                    listed.insert({project, entry.toInt()});
        }
        // One of the two places suffices, so it does not matter whether the deletion was completed
        // or taken back.
        for (const FrameKey& frame : requiredKept)
            if (!result.binned.count(frame) && !listed.count(frame)) {
                ++result.framesLost;
                problem(QStringLiteral("frame %1/%2 of a deleted film is neither in the list nor in the bin")
                            .arg(frame.first)
                            .arg(frame.second));
            }
    }

    // Every undo history names a readable list of changes and holds every file it keeps.
    void checkHistories() {
        // Without a history folder the loop has nothing to do, and a subfolder without
        // history.json is skipped.
        const QString root = dir + "/history/";
        for (const QString& name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString folder = root + name + "/";
            if (!QFile::exists(folder + "history.json")) continue;
            const QJsonDocument document = QJsonDocument::fromJson(readAll(folder + "history.json"));
            if (!document.isObject()) {
                ++result.filesUnreadable;
                problem("the undo history of " + name + " does not decode");
                continue;
            }
            for (const QJsonValue& change : document.object().value("changes").toArray()) {
                const QJsonObject files = change.toObject().value("files").toObject();
                // The keys are file names relative to the history's own folder; the values are not
                // looked at. A missing file counts as a lost frame.
                for (auto it = files.begin(); it != files.end(); ++it) {
                    if (QFile::exists(folder + it.key())) continue;
                    ++result.framesLost;
                    problem("the undo history of " + name + " lost its kept file " + it.key());
                }
            }
        }
    }

    // The studio starts on the storage and its start page shows a tile for every film it lists.
    void checkStart(const QJsonArray& list, const FrameSet& requiredKept) {
        // Declared before the host so that it is destroyed after it: the host runs on the platform
        // these devices made.
        HeadlessDevices devices;
        StudioHost host(devices.makePlatform(dir, QStringLiteral(VIDORA_ASSETS_DIR)));
        if (!host.ok()) return problem("the studio does not load: " + host.error());
        Movra* movra = host.movra();
        // The limit turns a start that hangs into a reported problem. Completion is asked again
        // after the 60 further frames, so a start that ends during them still passes.
        for (int i = 0; i < 2000 && !movra->startupComplete(); ++i)
            devices.frames(1, true);
        devices.frames(60, true);
        if (!movra->startupComplete()) return problem("the studio did not finish starting");
        const int tiles = movra->mcIntro->tiles()->count();
        // A folder that a deletion cut short left behind is listed again: the films grow, never shrink.
        std::set<int> shown;
        // Compares ids, not counts: with films 1 and 2 before and 2 and 3 after, the count is
        // equal but film 1 is missed.
        for (const QJsonValue& value : movra->projectStore().getProjects())
            shown.insert(value.toObject().value("id").toInt());
        for (const QJsonValue& value : list)
            if (!shown.count(value.toObject().value("id").toInt()))
                return problem(QStringLiteral("the studio no longer lists film %1")
                                   .arg(value.toObject().value("id").toInt()));
        // No tiles are right when no film is listed, hence the first condition.
        if (!shown.empty() && tiles == 0)
            return problem(QStringLiteral("the start page shows no tiles for %1 films").arg(shown.size()));
        // Reached when the checks above have passed; an earlier return leaves appStarted false and
        // the kept frames unchecked. Frames lost here do not reset appStarted, they show in the
        // counter and the problem lines.
        checkKept(movra->projectStore(), requiredKept);
        result.appStarted = true;
    }
};

} // namespace

// Runs the checks in their required order: the list before all that use it, checkFrames before
// checkRequired, and the start after the reads of the files as they were left.
CrashCheckResult checkCrashStorage(const QString& storageDir, const FrameSet& required,
                                   const SettingValues& requiredSettings, const FrameSet& requiredKept) {
    Checker checker(storageDir);
    const QJsonArray list = checker.readList();
    checker.checkSettingsFile();
    checker.checkFrames(list);
    checker.checkSettings(list, requiredSettings);
    checker.checkRequired(required);
    checker.checkHistories();
    checker.checkStart(list, requiredKept);
    // Counted after the start, when the host of checkStart is already destroyed, so leftovers that
    // the start-up removes are not held against the storage.
    checker.result.leftoverTemps = countTemporaries(storageDir);
    if (checker.result.leftoverTemps > 0)
        checker.problem(
            QStringLiteral("%1 temporary files left after start-up").arg(checker.result.leftoverTemps));
    return checker.result;
}

// One frame per line, film id and image id with a space between: frame 17 of film 3 is "3 17".
// False means that the file could not be opened.
bool writeFrameSet(const QString& path, const FrameSet& frames) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // Declared after the file, so it is destroyed first and its buffered text is flushed while the
    // file is still open.
    QTextStream out(&file);
    for (const FrameKey& frame : frames)
        out << frame.first << ' ' << frame.second << '\n';
    return true;
}

// A file that cannot be opened gives an empty set, just as an empty file does. The piece after the
// last newline has no second part and is skipped.
FrameSet readFrameSet(const QString& path) {
    FrameSet frames;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return frames;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2) frames.insert({parts[0].toInt(), parts[1].toInt()});
    }
    return frames;
}

// One line per setting: project, field and its values, separated by tabs.
bool writeSettings(const QString& path, const SettingValues& settings) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    QTextStream out(&file);
    for (const auto& [key, values] : settings) {
        // Film 3 with two allowed titles becomes "3", "title", "Film 7", "Film 12" on one tabbed
        // line. Nothing is escaped, so a value must contain neither a tab nor a newline.
        out << key.first << '\t' << key.second;
        for (const QString& value : values)
            out << '\t' << value;
        out << '\n';
    }
    return true;
}

// Reads back what writeSettings wrote; an unopenable file gives an empty map. A line needs a film,
// a field and at least one value, which also drops the empty piece after the last newline. An
// empty value survives, since split keeps empty parts.
SettingValues readSettings(const QString& path) {
    SettingValues settings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return settings;
    for (const QString& line : QString::fromUtf8(file.readAll()).split('\n')) {
        const QStringList parts = line.split('\t');
        if (parts.size() < 3) continue;
        // A reference into the map, so a second line for the same film and field adds its values
        // to the first one's.
        std::set<QString>& values = settings[{parts[0].toInt(), parts[1]}];
        for (qsizetype i = 2; i < parts.size(); ++i)
            values.insert(parts[i]);
    }
    return settings;
}
