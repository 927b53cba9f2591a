#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One frame of a film: an image shown for a number of consecutive timeline entries.
struct TimelineRun {
    std::int64_t imageId = 0;
    int entries = 1;
    bool operator==(const TimelineRun&) const = default;
};

// An online project's timeline as the web version edits it. The stored form runs at 12
// entries per second ("img"), with the voice recording in "snd0" and the background track in
// "snd1"; keys it does not know are kept as they were.
class FilmTimeline {
public:
    static constexpr int kEntriesPerSecond = 12;
    // 90 seconds: an edit may not make a film longer than this (nor longer than it was).
    static constexpr int kMaxEntries = 1080;
    static const std::vector<int>& frameRates(); // 1, 2, 3, 4, 6, 12
    static const std::vector<int>& trackIds();   // the 20 background tracks
    // The tracks by mood, in the pickers' order: [["action", [151, 157, 169]], ...].
    static nlohmann::json trackGroups();

    // Empty when the text is no JSON object or an "img" entry has no whole-number "ID".
    static std::optional<FilmTimeline> parse(const std::string& text);
    std::string text() const;

    const std::vector<TimelineRun>& runs() const { return runs_; }
    std::int64_t voiceId() const { return voiceId_; }
    std::int64_t trackId() const { return trackId_; }
    int fps() const { return fps_; }
    int entriesPerFrame() const { return kEntriesPerSecond / fps_; }
    int entries() const;
    double seconds() const { return double(entries()) / kEntriesPerSecond; }
    // How many frames of the film's rate each run lasts (at least one).
    int framesOf(const TimelineRun& run) const;
    std::int64_t firstImage() const { return runs_.empty() ? 0 : runs_.front().imageId; }

    // The edits. Each gives an error text (a key of the web version's texts) when refused and
    // leaves the timeline as it was. An edit naming a frame that is gone changes nothing: another
    // tab deleted it first.
    std::optional<std::string> deleteFrame(std::int64_t imageId);
    // Moves the frame before `beforeImageId`, or to the end when that is 0 or gone.
    std::optional<std::string> moveFrame(std::int64_t imageId, std::int64_t beforeImageId);
    // Shows the frame for `frames` frames of the film's rate.
    std::optional<std::string> holdFrame(std::int64_t imageId, int frames);
    // Every frame keeps the number of frames it lasts at the new rate.
    std::optional<std::string> setFps(int fps);
    std::optional<std::string> setTrack(std::int64_t trackId);
    // A new frame at the end, shown for one frame of the film's rate; refused past 90 seconds.
    std::optional<std::string> appendFrame(std::int64_t imageId);

    // A key of the stored timeline that the edits keep as it is (null when there is none).
    nlohmann::json kept(const std::string& key) const { return raw_.value(key, nlohmann::json()); }
    void keep(const std::string& key, nlohmann::json value) { raw_[key] = std::move(value); }

private:
    std::optional<std::string> refuseGrowth(const std::vector<TimelineRun>& changed, int before);
    nlohmann::json raw_;
    std::vector<TimelineRun> runs_;
    std::int64_t voiceId_ = 0;
    std::int64_t trackId_ = 0;
    int fps_ = 12;
};
