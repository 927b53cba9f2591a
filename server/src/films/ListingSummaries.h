#pragma once

#include "ProjectStore.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

// What the list of an account's films shows of each film's timeline: its first frame, its
// frame count and its length. Reading that means parsing the whole timeline (over a thousand
// entries for a long film), so it is kept with the project when it is saved (summarise); a
// project stored without it is read once here, keyed by its timeline's text: a film saved
// since (by this process or another on the same database) has another text and is read again.
class ListingSummaries {
public:
    struct Summary {
        std::int64_t firstImage = 0;
        std::size_t frames = 0;
        double seconds = 0;
    };

    explicit ListingSummaries(std::size_t capacity = 20000) : capacity_(capacity) {}
    Summary of(std::int64_t projectId, const std::string& timeline);
    // The summary of a timeline's text (an unreadable one has no frames).
    static ProjectSummary summarise(const std::string& timeline);

private:
    struct Kept {
        std::size_t textHash = 0;
        std::size_t textSize = 0;
        Summary summary;
    };
    std::size_t capacity_;
    std::mutex mutex_;
    std::unordered_map<std::int64_t, Kept> kept_;
};
