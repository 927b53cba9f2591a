/*
 * A fixed table, built on first use, answers both lookups by linear scan; its row order also
 * decides the order of the groups.
 */
#include "SoundCatalogue.h"

namespace {
// Derives both names from the row: track(151, "action", 1) gets the title key "snd_title_action1"
// and the file "snd151".
BackgroundTrack track(int id, const QString& group, int number) {
    return {id, group, "snd_title_" + group + QString::number(number), "snd" + QString::number(id)};
}
} // namespace

const std::vector<BackgroundTrack>& SoundCatalogue::backgroundTracks() {
    // Static and const, so the pointers backgroundTrack hands out stay valid between calls.
    static const std::vector<BackgroundTrack> tracks{
        track(151, "action", 1),     track(157, "action", 2),     track(169, "action", 3),
        track(162, "love", 1),       track(167, "love", 2),       track(174, "love", 3),
        track(159, "scary", 1),      track(160, "scary", 2),      track(171, "scary", 3),
        track(154, "drama", 1),      track(166, "drama", 2),      track(170, "drama", 3),
        track(155, "comedy", 1),     track(156, "comedy", 2),     track(163, "comedy", 3),
        track(188, "atmosphere", 1), track(189, "atmosphere", 2), track(190, "atmosphere", 3),
        track(193, "atmosphere", 4), track(196, "atmosphere", 5),
    };
    return tracks;
}

const BackgroundTrack* SoundCatalogue::backgroundTrack(int id) {
    for (const BackgroundTrack& t : backgroundTracks())
        if (t.id == id) return &t;
    return nullptr;
}

QStringList SoundCatalogue::groups() {
    QStringList list;
    // A group takes its place from its first row, so "action" leads and repeats are skipped.
    for (const BackgroundTrack& t : backgroundTracks())
        if (!list.contains(t.group)) list << t.group;
    return list;
}
