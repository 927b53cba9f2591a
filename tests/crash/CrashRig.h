#pragma once

#include <QString>

#include <cstdint>
#include <set>
#include <utility>

// The crash rig: a child process works the studio on its storage and reports every operation on
// a pipe; the parent kills it at random moments and has a fresh process check the storage
// against what the child acknowledged.

// A frame: project id and image id.
using FrameKey = std::pair<int, int>;
using FrameSet = std::set<FrameKey>;

// The child: starts the studio on storageDir and works in a loop chosen by seed until killed.
// Each line on fd is "B <op> ..." before an operation and "D <op> <project> <image>" once it is
// done (for a capture: once the frame is stored for good).
int runCrashChild(const QString& storageDir, std::uint32_t seed, int fd);

// What the checker found.
struct CrashCheckResult {
    int framesLost = 0;       // required frames that the list does not name or whose files are gone
    int filesUnreadable = 0;  // files that exist but do not decode
    int leftoverTemps = 0;    // temporary files after the studio started again
    bool appStarted = false;  // the studio started and its start page shows the films
    FrameSet stored;          // the frames the list names, with both files readable
    QString problems;         // one line per finding
};

// The checker, in a fresh process: the storage against the frames that must be there.
CrashCheckResult checkCrashStorage(const QString& storageDir, const FrameSet& required);
// Reads and writes the frame sets that the parent hands the checker.
bool writeFrameSet(const QString& path, const FrameSet& frames);
FrameSet readFrameSet(const QString& path);
