/*
 * Keeps a deque of event times per key, oldest first, and counts those still inside the window,
 * under one mutex that each public method takes.
 */
#include "RateLimiter.h"

void RateLimiter::prune(std::deque<std::int64_t>& times, std::int64_t now) const {
    // With a window of 60 and now at 1000, an event at 940 is dropped and one at 941 still counts.
    while (!times.empty() && times.front() <= now - window_)
        times.pop_front();
}

bool RateLimiter::allowed(const std::string& key, std::int64_t now) {
    std::lock_guard lock(mutex_);
    auto found = events_.find(key);
    if (found == events_.end()) return true;
    prune(found->second, now);
    if (found->second.empty()) {
        events_.erase(found);
        return true;
    }
    return static_cast<int>(found->second.size()) < limit_;
}

bool RateLimiter::record(const std::string& key, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (events_.size() > 100000) events_.clear(); // a flood of distinct keys must not grow memory forever
    auto& times = events_[key];
    prune(times, now);
    times.push_back(now);
    return static_cast<int>(times.size()) <= limit_;
}

void RateLimiter::clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    events_.erase(key);
}
