/*
 * Builds the reply to a project load as finished text and keeps the escaped form of timelines, the
 * costly part, in a cache with a size budget. The other fields are serialised fresh each time, so
 * a new title shows at once. The mutex guards the map and its byte count, not the escaping.
 */
#include "ProjectLoadReplies.h"

#include "ActionReply.h"

using nlohmann::json;

namespace {
std::string dump(const json& value) {
    // Text that was stored before it was checked still gives a reply.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}
} // namespace

std::string ProjectLoadReplies::escaped(const std::string& timeline) {
    // Dumping a string adds a quote at each end, which the next line cuts off: a"b becomes "a\"b"
    // and then a\"b.
    std::string quoted = dump(json(timeline));
    return quoted.substr(1, quoted.size() - 2);
}

std::string ProjectLoadReplies::text(const ProjectRecord& project, const std::string& escapedTimeline) {
    json reply = ActionReply::success();
    reply["project"] = {{"ID", project.id},           {"userID", project.ownerId}, {"title", project.title},
                        {"format", project.format},   {"mixer", project.mixer},    {"timeline", ""},
                        {"public", project.isPublic}, {"groups", project.groups}};
    std::string out = dump(reply);
    // Inside a written string every quote is escaped, so this is the timeline's own place.
    static const std::string slot = "\"timeline\":\"\"";
    std::size_t at = out.find(slot);
    // The slot is 13 characters long, so at + 12 lies between its two closing quotes.
    out.insert(at + slot.size() - 1, escapedTimeline);
    return out;
}

std::string ProjectLoadReplies::text(const ProjectRecord& project) {
    std::shared_ptr<const std::string> kept;
    {
        std::lock_guard lock(mutex_);
        auto found = kept_.find(project.id);
        // Comparing the whole timeline makes a changed one miss, so saving needs no call to clear
        // the cache.
        if (found != kept_.end() && found->second.timeline == project.timeline) kept = found->second.escaped;
    }
    if (!kept) {
        kept = std::make_shared<const std::string>(escaped(project.timeline));
        std::size_t size = project.timeline.size() + kept->size();
        std::lock_guard lock(mutex_);
        // Another thread may have stored this project meanwhile; its bytes are subtracted before
        // the entry is replaced, or used_ would count them twice.
        auto found = kept_.find(project.id);
        if (found != kept_.end()) {
            used_ -= found->second.timeline.size() + found->second.escaped->size();
            kept_.erase(found);
        }
        // With a budget of 100, 80 used and a size of 30, entries go until at most 70 are used.
        while (used_ + size > budget_ && !kept_.empty()) {
            used_ -= kept_.begin()->second.timeline.size() + kept_.begin()->second.escaped->size();
            kept_.erase(kept_.begin());
        }
        if (size <= budget_) {
            kept_.emplace(project.id, Kept{project.timeline, kept});
            used_ += size;
        }
    }
    // The shared pointer keeps this text alive even if another thread evicts its entry now.
    return text(project, *kept);
}
