#pragma once

#include <QByteArray>
#include <QJsonArray>

// The timeline of a film in the online studio, which plays at a fixed 12 frames per second: the
// user's recording ("snd0"), the background track ("snd1") and every frame repeated
// BASE_FPS / fps times ("img"). Entries go on while the array holds at most maxFrames, so it
// ends with at most maxFrames + 1.
namespace OnlineTimeline {

// Ids of 0 or less mean none.
QByteArray build(const QJsonArray& imageIds, int fps, int recordingId, int trackId, int baseFps = 12,
                 int maxFrames = 2160);

} // namespace OnlineTimeline
