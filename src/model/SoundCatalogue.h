#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The background tracks shipped with the studio. Their ids are shared with the server's sound
// library, so they never change. The picker builds its buttons from this table and the track
// assembly finds a track's library sound here.
struct BackgroundTrack {
    int id = 0;
    QString group; // the mood it is listed under
    QString title; // text key of its button
    QString file;  // library sound name
};

class SoundCatalogue {
public:
    // Every track, in the order the picker lists them.
    static const std::vector<BackgroundTrack>& backgroundTracks();
    // The track of an id; nullptr for 0 (no background sound) and unknown ids.
    static const BackgroundTrack* backgroundTrack(int id);
    // The moods that have tracks, in listing order.
    static QStringList groups();
};
