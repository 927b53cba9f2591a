// What the list of films shows of each timeline, read again whenever the timeline changed.
#include "ListingSummaries.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Image ids at 12 entries a second: "1,1,2" is frame 1 for two entries, then frame 2.
std::string timeline(const std::string& ids) {
    std::string img;
    std::size_t at = 0;
    while (at < ids.size()) {
        std::size_t end = ids.find(',', at);
        if (end == std::string::npos) end = ids.size();
        img += std::string(img.empty() ? "" : ",") +
               "{\"thumb\":{},\"node\":{},\"ID\":" + ids.substr(at, end - at) + "}";
        at = end + 1;
    }
    return "{\"img\":[" + img + "]}";
}
} // namespace

TEST(ListingSummaries, EveryChangeOfAFilmsTimelineIsShownAndFilmsKeepTheirOwn) {
    ListingSummaries summaries(2);
    struct Step {
        std::int64_t project;
        std::string timeline;
        std::int64_t firstImage;
        std::size_t frames;
        double seconds;
    };
    const Step steps[] = {
        {1, timeline("4,4,5,5,6,6"), 4, 3, 0.5},
        {1, timeline("4,4,5,5,6,6"), 4, 3, 0.5},  // read again: unchanged
        {1, timeline("5,5,6,6"), 5, 2, 4.0 / 12}, // a frame deleted
        {1, timeline("6,6,5,5"), 6, 2, 4.0 / 12}, // moved: same length, other text
        {2, timeline("7"), 7, 1, 1.0 / 12},       // another film beside it
        {1, timeline("6,6,5,5"), 6, 2, 4.0 / 12},
        {3, "", 0, 0, 0}, // none yet; the third fills the capacity of 2
        {2, timeline("7"), 7, 1, 1.0 / 12},
        {1, "not json", 0, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.project) + " " + step.timeline);
        ListingSummaries::Summary summary = summaries.of(step.project, step.timeline);
        EXPECT_EQ(summary.firstImage, step.firstImage);
        EXPECT_EQ(summary.frames, step.frames);
        EXPECT_DOUBLE_EQ(summary.seconds, step.seconds);
    }
}
