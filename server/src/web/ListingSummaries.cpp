/*
 * Sums up a film's timeline for lists, parsing the text again only when its hash or size differs
 * from what was kept for that project.
 */
#include "ListingSummaries.h"

#include "FilmTimeline.h"

#include <functional>
#include <string_view>

ListingSummaries::Summary ListingSummaries::of(std::int64_t projectId, const std::string& timeline) {
    std::size_t hash = std::hash<std::string_view>{}(timeline);
    {
        std::lock_guard lock(mutex_);
        auto found = kept_.find(projectId);
        if (found != kept_.end() && found->second.textHash == hash && found->second.textSize == timeline.size())
            return found->second.summary;
    }
    auto parsed = FilmTimeline::parse(timeline);
    // Unreadable text counts as an empty timeline, and that summary is kept too.
    if (!parsed) parsed = FilmTimeline::parse("");
    Summary summary{parsed->firstImage(), parsed->runs().size(), parsed->seconds()};
    // Parsing ran unlocked, so the map may have changed since the look-up.
    std::lock_guard lock(mutex_);
    if (kept_.size() >= capacity_) kept_.clear(); // bounded; the next lists read again
    kept_[projectId] = Kept{hash, timeline.size(), summary};
    return summary;
}
