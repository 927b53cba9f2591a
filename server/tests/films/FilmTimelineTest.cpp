// The web version's timeline edits on the stored 12-entries-a-second form.
#include "FilmTimeline.h"

#include <gtest/gtest.h>

#include <functional>

using nlohmann::json;

namespace {
// A stored timeline: each (image, entries) pair repeated, with a voice and track 151.
std::string stored(const std::vector<std::pair<int, int>>& runs, int fps = 0) {
    json img = json::array();
    // An entry lasts a twelfth of a second, so {1, 2} writes image 1 twice and shows it for a
    // sixth of a second.
    for (auto [id, entries] : runs)
        for (int i = 0; i < entries; ++i)
            img.push_back({{"thumb", json::object()}, {"node", json::object()}, {"ID", id}});
    json text = {{"img", img},
                 {"snd0", {{{"type", "usr_sound"}, {"volume", 1}, {"node", json::object()}, {"ID", 9}}}},
                 {"snd1", {{{"type", "sys_sound"}, {"volume", 1}, {"node", json::object()}, {"ID", 151}}}},
                 {"mixer", "kept"}};
    // Zero leaves the key out, as in a timeline that the app exported, and the rate must then be
    // worked out from the entries.
    if (fps) text["fps"] = fps;
    return text.dump();
}

std::vector<TimelineRun> runs(const std::vector<std::pair<int, int>>& pairs) {
    std::vector<TimelineRun> out;
    for (auto [id, entries] : pairs)
        out.push_back({id, entries});
    return out;
}
} // namespace

TEST(FilmTimeline, ReadsTheRateTheAppExportedAt) {
    struct Case {
        std::vector<std::pair<int, int>> runs;
        int storedFps;
        int fps;
    };
    // Without a usable stored rate, it follows from how many entries a frame fills: 12 divided by
    // 3 is 4 a second. Where frames of 2 stand beside one of 6, the 2 decides and gives 6. An
    // empty timeline gets 12.
    const Case cases[] = {
        {{{1, 1}, {2, 1}, {3, 1}}, 0, 12},
        {{{1, 2}, {2, 2}, {3, 2}}, 0, 6},
        {{{1, 3}, {2, 3}}, 0, 4},
        {{{1, 12}, {2, 12}}, 0, 1},
        {{{1, 2}, {2, 2}, {3, 6}}, 0, 6}, // one frame held longer keeps the film's rate
        {{{1, 1}, {2, 1}}, 3, 3},         // a rate the web version stored wins
        {{{1, 1}, {2, 1}}, 5, 12},        // a rate the app does not have is inferred
        {{}, 0, 12},
    };
    for (const Case& c : cases) {
        auto timeline = FilmTimeline::parse(stored(c.runs, c.storedFps));
        ASSERT_TRUE(timeline);
        EXPECT_EQ(timeline->fps(), c.fps) << stored(c.runs, c.storedFps);
        // Finding the rate must leave the entries as they were stored.
        EXPECT_EQ(timeline->runs(), runs(c.runs));
    }
    // In turn: no object, images that are no list, an ID that is text, an ID that is missing, and
    // text that is not JSON. Each gives no timeline instead of a partly read one.
    for (const char* broken :
         {"[1]", "{\"img\":{}}", "{\"img\":[{\"ID\":\"7\"}]}", "{\"img\":[{}]}", "nicht json"})
        EXPECT_FALSE(FilmTimeline::parse(broken)) << broken;
}

TEST(FilmTimeline, EditsKeepWhatTheyDoNotTouchAndRefuseAFilmOverNinetySeconds) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> before;
        // An edit changes the timeline it is given and returns an error key, or nothing when it
        // went through. A frame that is already gone is no error: deleting or moving it changes
        // nothing.
        std::function<std::optional<std::string>(FilmTimeline&)> edit;
        std::optional<std::string> refused;
        // Expected after a refusal as well: an edit that is refused must leave runs and rate
        // untouched.
        std::vector<std::pair<int, int>> after;
        int fps;
    };
    // Holds count in the film's frames, so 3 at 6 a second are 6 entries. 540 would be 1080
    // entries, and with the other frame's 2 that passes the 1080 that make 90 seconds. A new rate
    // keeps the frames and changes their entries: going from 6 to 12 turns 2 and 6 into 1 and 3,
    // and going from 12 to 2 turns 1 and 3 into 6 and 18. At 6 a second the 1001 entries of the
    // last case would become 2002.
    const Case cases[] = {
        {"delete",
         {{1, 2}, {2, 2}, {3, 2}},
         [](FilmTimeline& t) { return t.deleteFrame(2); },
         {},
         {{1, 2}, {3, 2}},
         6},
        {"delete a frame already gone",
         {{1, 2}, {3, 2}},
         [](FilmTimeline& t) { return t.deleteFrame(2); },
         {},
         {{1, 2}, {3, 2}},
         6},
        {"move before",
         {{1, 2}, {2, 4}, {3, 2}},
         [](FilmTimeline& t) { return t.moveFrame(3, 1); },
         {},
         {{3, 2}, {1, 2}, {2, 4}},
         6},
        {"move before a frame gone goes to the end",
         {{1, 2}, {2, 2}, {3, 2}},
         [](FilmTimeline& t) { return t.moveFrame(1, 99); },
         {},
         {{2, 2}, {3, 2}, {1, 2}},
         6},
        {"move a frame gone",
         {{1, 2}, {2, 2}},
         [](FilmTimeline& t) { return t.moveFrame(7, 1); },
         {},
         {{1, 2}, {2, 2}},
         6},
        {"hold",
         {{1, 2}, {2, 2}},
         [](FilmTimeline& t) { return t.holdFrame(2, 3); },
         {},
         {{1, 2}, {2, 6}},
         6},
        {"hold for no frame",
         {{1, 2}, {2, 2}},
         [](FilmTimeline& t) { return t.holdFrame(2, 0); },
         "error_bad_request",
         {{1, 2}, {2, 2}},
         6},
        {"hold past 90 s",
         {{1, 2}, {2, 2}},
         [](FilmTimeline& t) { return t.holdFrame(2, 540); },
         "error_too_long",
         {{1, 2}, {2, 2}},
         6},
        {"rate: each frame keeps its frames",
         {{1, 2}, {2, 6}},
         [](FilmTimeline& t) { return t.setFps(12); },
         {},
         {{1, 1}, {2, 3}},
         12},
        {"rate down",
         {{1, 1}, {2, 3}},
         [](FilmTimeline& t) { return t.setFps(2); },
         {},
         {{1, 6}, {2, 18}},
         2},
        {"rate the app lacks",
         {{1, 2}},
         [](FilmTimeline& t) { return t.setFps(5); },
         "error_bad_request",
         {{1, 2}},
         6},
        {"rate past 90 s",
         {{1, 1}, {2, 1000}},
         [](FilmTimeline& t) { return t.setFps(6); },
         "error_too_long",
         {{1, 1}, {2, 1000}},
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No rate is stored, so the one before the edit is inferred: 6 where the shortest frame
        // has 2 entries, 12 where it has 1.
        auto timeline = FilmTimeline::parse(stored(c.before));
        ASSERT_TRUE(timeline);
        EXPECT_EQ(c.edit(*timeline), c.refused);
        EXPECT_EQ(timeline->runs(), runs(c.after));
        EXPECT_EQ(timeline->fps(), c.fps);
        // Written and read again: the same film, the voice, the track and unknown keys kept.
        auto again = FilmTimeline::parse(timeline->text());
        ASSERT_TRUE(again);
        EXPECT_EQ(again->runs(), runs(c.after));
        // The rate must survive being written, so that reading the film again does not arrive at
        // another one.
        EXPECT_EQ(again->fps(), c.fps);
        // 9 and 151 are the ids that stored() puts in for the voice and the track.
        EXPECT_EQ(again->voiceId(), 9);
        EXPECT_EQ(again->trackId(), 151);
        EXPECT_EQ(json::parse(timeline->text())["mixer"], "kept");
    }
}

TEST(FilmTimeline, ThePickersGetEveryTrackOnceUnderItsMoodInTheTracksOrder) {
    std::vector<int> listed;
    std::vector<std::string> moods;
    for (const nlohmann::json& group : FilmTimeline::trackGroups()) {
        moods.push_back(group[0]);
        // Each group is a pair: the mood first, then the list of its track ids.
        for (int id : group[1])
            listed.push_back(id);
    }
    // Comparing whole lists catches a track that is missing, listed twice or out of order, all at
    // once.
    EXPECT_EQ(listed, FilmTimeline::trackIds());
    EXPECT_EQ(listed.size(), 20u);
    EXPECT_EQ(moods, (std::vector<std::string>{"action", "love", "scary", "drama", "comedy", "atmosphere"}));
    // The sixth group is "atmosphere". Its ids have gaps, so they must be listed one by one and
    // not as a range.
    EXPECT_EQ(FilmTimeline::trackGroups()[5][1], nlohmann::json({188, 189, 190, 193, 196}));
}
