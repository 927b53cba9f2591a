/*
 * The shared table's rows become track records once, on the first call, and the lookups by id and
 * by mood then scan that one vector. It is never changed afterwards, so a pointer handed out stays
 * valid while the program runs.
 */
#include "SoundCatalogue.h"

#include <algorithm>

#include "BackgroundTrackTable.h"

const std::vector<BackgroundTrack>& SoundCatalogue::backgroundTracks() {
    // The shared table (assets/json/tracks.json); a button's text is its mood's and its number in it.
    static const std::vector<BackgroundTrack> tracks = [] {
        std::vector<BackgroundTrack> list;
        for (const BackgroundTrackRow& row : kBackgroundTrackRows) {
            const QString group = QString::fromLatin1(row.group);
            // Counts the group's tracks already in the list, so the third row of a group gets a
            // key ending in 3 even when other groups' rows lie between. Reordering rows changes
            // these keys.
            const auto number = std::count_if(list.begin(), list.end(),
                                              [&](const BackgroundTrack& t) { return t.group == group; });
            list.push_back({row.id, group, "snd_title_" + group + QString::number(number + 1),
                            "snd" + QString::number(row.id)});
        }
        return list;
    }();
    return tracks;
}

const BackgroundTrack* SoundCatalogue::backgroundTrack(int id) {
    for (const BackgroundTrack& t : backgroundTracks())
        if (t.id == id) return &t;
    return nullptr;
}

QStringList SoundCatalogue::groups() {
    QStringList list;
    for (const BackgroundTrack& t : backgroundTracks())
        if (!list.contains(t.group)) list << t.group;
    return list;
}
