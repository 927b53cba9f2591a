#pragma once

#include "ProjectStore.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

// The reply of "projectload", byte for byte what the JSON writer makes of it, with the stored
// timeline (tens of kilobytes for a long film) escaped once per stored version and kept, instead
// of anew for every request. A kept text serves only while the stored timeline is the one it was
// made of; the kept texts take at most `budgetBytes` together.
class ProjectLoadReplies {
public:
    explicit ProjectLoadReplies(std::size_t budgetBytes = 64 * 1024 * 1024) : budget_(budgetBytes) {}

    std::string text(const ProjectRecord& project);
    // The reply with `escapedTimeline` (the timeline as a JSON string, without its quotes).
    static std::string text(const ProjectRecord& project, const std::string& escapedTimeline);
    static std::string escaped(const std::string& timeline);

private:
    struct Kept {
        std::string timeline;
        std::shared_ptr<const std::string> escaped;
    };
    std::size_t budget_;
    std::size_t used_ = 0;
    std::mutex mutex_;
    std::unordered_map<std::int64_t, Kept> kept_;
};
