// The reply of "projectload" with its timeline escaped once: byte for byte the JSON writer's
// own, whatever the texts hold, and never a timeline older than the stored one.
#include "ProjectLoadReplies.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {
// The reply as the JSON writer makes it of the whole record.
std::string written(const ProjectRecord& p) {
    json reply = {{"success", true}};
    reply["project"] = {{"ID", p.id},           {"userID", p.ownerId}, {"title", p.title},
                        {"format", p.format},   {"mixer", p.mixer},    {"timeline", p.timeline},
                        {"public", p.isPublic}, {"groups", p.groups}};
    return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}
} // namespace

TEST(ProjectLoadReplies, TheReplyIsTheJsonWritersOwnWhateverTheTextsHold) {
    std::string longTimeline = "{\"img\":[";
    for (int i = 0; i < 1080; ++i)
        longTimeline +=
            std::string(i ? "," : "") + "{\"thumb\":{},\"node\":{},\"ID\":" + std::to_string(i) + "}";
    longTimeline += "]}";
    const ProjectRecord projects[] = {
        {1, 2, "Min film", "ipad", "[]", longTimeline, 0, ""},
        {3, 4, "", "", "", "", 1, ""},
        // The timeline's own slot written inside other texts, before and after it.
        {5, 6, "\"timeline\":\"\"", "ipad", "\"timeline\":\"\"", "\"timeline\":\"\"", 0, "\"timeline\":\"\""},
        {7, 8, "Æbler \\ \"citat\" \t\n\x01", "ipad", "[\"\\u0041\"]", "\\\"\x1f</script>", 0, "a,b"},
        {9, 10, "Film \xEF\xBF\xBD(", "ipad", "[]", "{\"img\":[]} \xff broken", 0, ""}, // no UTF-8
    };
    for (const ProjectRecord& project : projects) {
        ProjectLoadReplies replies;
        EXPECT_EQ(replies.text(project), written(project)) << project.id;
        EXPECT_EQ(replies.text(project), written(project)) << project.id << ", kept";
    }
}

TEST(ProjectLoadReplies, AKeptTimelineServesOnlyWhileItIsTheStoredOne) {
    ProjectLoadReplies replies(100);
    ProjectRecord film{1, 2, "Film", "ipad", "[]", "{\"img\":[1]}", 0, ""};
    ProjectRecord other{2, 2, "Anden", "ipad", "[]", "{\"img\":[2]}", 0, ""};
    EXPECT_EQ(replies.text(film), written(film));
    EXPECT_EQ(replies.text(other), written(other)) << "another project's own";
    film.timeline = "{\"img\":[1,1]}"; // saved again meanwhile, by this or another process
    film.title = "Ny titel";
    EXPECT_EQ(replies.text(film), written(film));
    ProjectRecord large{3, 2, "Stor", "ipad", "[]", std::string(200, 'x'), 0, ""};
    EXPECT_EQ(replies.text(large), written(large)) << "beyond the budget: made, not kept";
    EXPECT_EQ(replies.text(film), written(film));
}
