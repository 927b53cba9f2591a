/*
 * Reads the stored JSON of a timeline into runs, each an image ID with its count of consecutive
 * entries, lets callers edit the runs, and writes the JSON again. parse keeps the whole object in
 * raw_, and text replaces "img", "snd1" and "fps" in a copy of it, so other keys pass through.
 * Lengths are held in entries, twelve to the second, and fps_ only tells how many entries make one
 * frame. holdFrame and setFps build a changed copy of the runs and hand it to refuseGrowth, which
 * checks the length before taking it over.
 */
#include "FilmTimeline.h"

#include "BackgroundTrackTable.h"

#include <algorithm>
#include <map>

using nlohmann::json;

namespace {
// Gives 0 when the track is no array or has no entry of this type with a whole-number ID, so 0
// stands for "no sound" in voiceId_ and trackId_.
std::int64_t firstSoundId(const json& track, const char* type) {
    if (!track.is_array()) return 0;
    for (const json& entry : track)
        if (entry.is_object() && entry.value("type", "") == type && entry.contains("ID") &&
            entry["ID"].is_number_integer())
            return entry["ID"].get<std::int64_t>();
    return 0;
}

json soundEntry(const char* type, std::int64_t id) {
    return {{"type", type}, {"volume", 1}, {"node", json::object()}, {"ID", id}};
}

// The rate a timeline from the app was made at: each frame repeated 12 / fps times.
int inferredFps(const std::vector<TimelineRun>& runs) {
    // Counts how often each run length occurs and takes the most common as the repeat of one
    // frame. Lengths 3, 3 and 6 give 3; the repeats 1, 2 and 3 of the rates 12, 6 and 4 fit in it,
    // the 4 of rate 3 does not, so the answer is 4.
    std::map<int, int> lengths;
    for (const TimelineRun& run : runs)
        ++lengths[run.entries];
    int common = 1, seen = 0;
    // The map goes from short to long and a tie does not replace the earlier find, so the shorter
    // length wins. Without runs the length stays 1, which gives 12.
    for (auto [length, count] : lengths)
        if (count > seen) common = length, seen = count;
    int fps = 12;
    for (int rate : FilmTimeline::frameRates())
        if (12 / rate <= common) fps = rate; // the slowest rate whose repeat fits
    return fps;
}
} // namespace

const std::vector<int>& FilmTimeline::frameRates() {
    static const std::vector<int> rates = {12, 6, 4, 3, 2, 1};
    return rates;
}

const std::vector<int>& FilmTimeline::trackIds() {
    static const std::vector<int> ids = [] {
        std::vector<int> list;
        for (const BackgroundTrackRow& row : kBackgroundTrackRows)
            list.push_back(row.id);
        return list;
    }();
    return ids;
}

json FilmTimeline::trackGroups() {
    json groups = json::array();
    for (const BackgroundTrackRow& row : kBackgroundTrackRows) {
        // Compares with the last group only, so the rows of one group must stand together in the
        // table; a group split in two would appear twice.
        if (groups.empty() || groups.back()[0] != row.group) groups.push_back({row.group, json::array()});
        groups.back()[1].push_back(row.id);
    }
    return groups;
}

std::optional<FilmTimeline> FilmTimeline::parse(const std::string& text) {
    FilmTimeline timeline;
    // Empty text stands for a timeline without frames. With exceptions off, broken JSON gives a
    // discarded value, which is no object and is refused by the next check.
    timeline.raw_ = text.empty() ? json::object() : json::parse(text, nullptr, false);
    if (!timeline.raw_.is_object()) return std::nullopt;
    const json& images = timeline.raw_.value("img", json::array());
    if (!images.is_array()) return std::nullopt;
    for (const json& entry : images) {
        if (!entry.is_object() || !entry.contains("ID") || !entry["ID"].is_number_integer())
            return std::nullopt;
        auto id = entry["ID"].get<std::int64_t>();
        // Only neighbours are joined: the IDs 7, 7, 7, 9, 7 become the runs 7 for 3, 9 for 1 and 7
        // for 1. One image can therefore own several runs.
        if (!timeline.runs_.empty() && timeline.runs_.back().imageId == id)
            ++timeline.runs_.back().entries;
        else
            timeline.runs_.push_back({id, 1});
    }
    timeline.voiceId_ = firstSoundId(timeline.raw_.value("snd0", json::array()), "usr_sound");
    timeline.trackId_ = firstSoundId(timeline.raw_.value("snd1", json::array()), "sys_sound");
    // A missing "fps" reads as 0, which is not among the rates, so the rate is then worked out
    // from the runs.
    int stored = timeline.raw_.value("fps", 0);
    const auto& rates = frameRates();
    timeline.fps_ =
        std::find(rates.begin(), rates.end(), stored) != rates.end() ? stored : inferredFps(timeline.runs_);
    return timeline;
}

std::string FilmTimeline::text() const {
    json out = raw_;
    json images = json::array();
    // Undoes the joining of parse: a run of 3 entries becomes three equal "img" objects.
    for (const TimelineRun& run : runs_)
        for (int i = 0; i < run.entries; ++i)
            images.push_back({{"thumb", json::object()}, {"node", json::object()}, {"ID", run.imageId}});
    out["img"] = std::move(images);
    if (!out.contains("snd0")) out["snd0"] = json::array();
    // Rebuilt from trackId_ alone, so setTrack(0) leaves an empty array; "snd0" is only added when
    // absent, because no edit here changes the voice.
    out["snd1"] = trackId_ > 0 ? json::array({soundEntry("sys_sound", trackId_)}) : json::array();
    out["fps"] = fps_;
    return out.dump();
}

int FilmTimeline::entries() const {
    int total = 0;
    for (const TimelineRun& run : runs_)
        total += run.entries;
    return total;
}

int FilmTimeline::framesOf(const TimelineRun& run) const {
    int per = entriesPerFrame();
    // Rounds to the nearest whole frame. At 4 fps a frame is 3 entries, so 4 entries count as (4 +
    // 1) / 3 = 1 frame and 5 as 6 / 3 = 2. At 1 fps a single entry would round to 0, hence the
    // lower bound.
    return std::max(1, (run.entries + per / 2) / per);
}

std::optional<std::string> FilmTimeline::refuseGrowth(const std::vector<TimelineRun>& changed, int before) {
    int after = 0;
    for (const TimelineRun& run : changed)
        after += run.entries;
    // A film already over the limit may still shrink: from 1200 entries a change to 1150 passes,
    // one to 1201 does not. runs_ is replaced only after this check, so a refusal leaves it
    // untouched.
    if (after > kMaxEntries && after > before) return std::string("error_too_long");
    runs_ = changed;
    return std::nullopt;
}

std::optional<std::string> FilmTimeline::deleteFrame(std::int64_t imageId) {
    // Removes every run of the image, wherever it stands. Runs of one image that become neighbours
    // stay separate until the text is parsed again.
    std::erase_if(runs_, [&](const TimelineRun& run) { return run.imageId == imageId; });
    return std::nullopt;
}

std::optional<std::string> FilmTimeline::moveFrame(std::int64_t imageId, std::int64_t beforeImageId) {
    // Without this a frame with a single run would be erased before its own position is looked up,
    // and would land at the end.
    if (imageId == beforeImageId) return std::nullopt;
    auto found = std::find_if(runs_.begin(), runs_.end(),
                              [&](const TimelineRun& run) { return run.imageId == imageId; });
    if (found == runs_.end()) return std::nullopt;
    // Copied first because erase ends the life of the element; the target is searched afterwards
    // because erase also invalidates iterators behind it. A target not found gives end(), so the
    // insert appends.
    TimelineRun moving = *found;
    runs_.erase(found);
    auto before = std::find_if(runs_.begin(), runs_.end(),
                               [&](const TimelineRun& run) { return run.imageId == beforeImageId; });
    runs_.insert(before, moving);
    return std::nullopt;
}

std::optional<std::string> FilmTimeline::holdFrame(std::int64_t imageId, int frames) {
    if (frames < 1) return std::string("error_bad_request");
    // Checked before multiplying, so the product stays at most 1080 * 12 and cannot overflow.
    if (frames > kMaxEntries) return std::string("error_too_long");
    std::vector<TimelineRun> changed = runs_;
    for (TimelineRun& run : changed)
        if (run.imageId == imageId) run.entries = frames * entriesPerFrame();
    return refuseGrowth(changed, entries());
}

std::optional<std::string> FilmTimeline::setFps(int fps) {
    const auto& rates = frameRates();
    if (std::find(rates.begin(), rates.end(), fps) == rates.end()) return std::string("error_bad_request");
    std::vector<TimelineRun> changed = runs_;
    // framesOf still reads the old fps_ here: a run of 2 entries at 6 fps is 1 frame and becomes 4
    // entries at 3 fps. fps_ may change only after this loop, and only when the new length was
    // accepted.
    for (TimelineRun& run : changed)
        run.entries = framesOf(run) * (kEntriesPerSecond / fps);
    int before = entries();
    auto refused = refuseGrowth(changed, before);
    if (!refused) fps_ = fps;
    return refused;
}

std::optional<std::string> FilmTimeline::setTrack(std::int64_t trackId) {
    const auto& ids = trackIds();
    // 0 takes the track away and needs no row in the table.
    if (trackId != 0 && std::find(ids.begin(), ids.end(), trackId) == ids.end())
        return std::string("error_bad_request");
    trackId_ = trackId;
    return std::nullopt;
}

std::optional<std::string> FilmTimeline::appendFrame(std::int64_t imageId) {
    // Stricter than refuseGrowth: a film already over the limit gets no further frame.
    if (entries() + entriesPerFrame() > kMaxEntries) return std::string("error_too_long");
    runs_.push_back({imageId, entriesPerFrame()});
    return std::nullopt;
}
