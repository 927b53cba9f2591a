#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <set>
#include <utility>

// The crash rig: a child process works the studio on its storage and reports every operation on
// a pipe; the parent kills it at random moments and has a fresh process check the storage
// against what the child acknowledged.

// A frame: project id and image id.
using FrameKey = std::pair<int, int>;
using FrameSet = std::set<FrameKey>;
// A project's setting in the list ("title", "fps", "bgtrackID") and the values it may have.
using SettingKey = std::pair<int, QString>;
using SettingValues = std::map<SettingKey, std::set<QString>>;

// The child: starts the studio on storageDir and works in a loop chosen by seed until killed.
// Each line on fd is "B <op> ..." before an operation and "D <op> <project> <image>" once it is
// done (for a capture: once the frame is stored for good; for a film deleted or brought back
// from the recycle bin, once it is in the bin or in the list). A setting's change is
// "B set <project> <field> <value>" before and "D set <project> <field> <value>" once done.
// With undoMix the child mostly changes one film and takes changes back (no films made or
// deleted, so that its undo history grows), for kills in the middle of undos.
int runCrashChild(const QString& storageDir, std::uint32_t seed, int fd, bool undoMix = false);

// What the checker found.
struct CrashCheckResult {
    int framesLost = 0;      // required frames that the list does not name or whose files are gone
    int filesUnreadable = 0; // files that exist but do not decode
    int leftoverTemps = 0;   // temporary files after the studio started again
    int settingsLost = 0;    // acknowledged titles, frame rates and tracks the list does not hold
    bool appStarted = false; // the studio started and its start page shows the films
    FrameSet stored;         // the frames the list names, with both files readable
    FrameSet binned;         // the frames of the films in the recycle bin, with both files readable
    SettingValues settings;  // every listed project's settings as stored (one value each)
    QString problems;        // one line per finding
};

// The checker, in a fresh process: the storage against the frames that must be there, and the
// frames of deleted films that must be kept, in the list or in the recycle bin.
CrashCheckResult checkCrashStorage(const QString& storageDir, const FrameSet& required,
                                   const SettingValues& requiredSettings, const FrameSet& requiredKept);
// Reads and writes the frame sets and settings that the parent and the checker hand each other.
bool writeFrameSet(const QString& path, const FrameSet& frames);
FrameSet readFrameSet(const QString& path);
bool writeSettings(const QString& path, const SettingValues& settings);
SettingValues readSettings(const QString& path);
