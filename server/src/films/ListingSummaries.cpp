/*
 * Gives the first image, frame count and length of a project's film, from memory when the text's
 * hash and size match the kept entry, otherwise by parsing it with FilmTimeline.
 */
#include "ListingSummaries.h"

#include "FilmTimeline.h"

#include <functional>
#include <string_view>

ListingSummaries::Summary ListingSummaries::of(std::int64_t projectId, const std::string& timeline) {
    std::size_t hash = std::hash<std::string_view>{}(timeline);
    {
        // The lock ends with this block, so parsing runs outside it; two threads may parse the
        // same text at once, and the later one overwrites an equal entry.
        std::lock_guard lock(mutex_);
        auto found = kept_.find(projectId);
        if (found != kept_.end() && found->second.textHash == hash &&
            found->second.textSize == timeline.size())
            return found->second.summary;
    }
    ProjectSummary read = summarise(timeline);
    Summary summary{read.firstImage, static_cast<std::size_t>(read.frames), read.seconds};
    std::lock_guard lock(mutex_);
    if (kept_.size() >= capacity_) kept_.clear(); // bounded; the next lists read again
    kept_[projectId] = Kept{hash, timeline.size(), summary};
    return summary;
}

ProjectSummary ListingSummaries::summarise(const std::string& timeline) {
    auto parsed = FilmTimeline::parse(timeline);
    // Empty text parses to a timeline without frames, so parsed holds a value below.
    if (!parsed) parsed = FilmTimeline::parse("");
    return ProjectSummary{parsed->firstImage(), static_cast<std::int64_t>(parsed->runs().size()),
                          parsed->seconds()};
}
