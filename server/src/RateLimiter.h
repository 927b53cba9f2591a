#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

// Allows at most `limit` events per key within a sliding window of `windowSeconds`.
class RateLimiter {
public:
    RateLimiter(int limit, int windowSeconds) : limit_(limit), window_(windowSeconds) {}

    // True while the key is under its limit (nothing is recorded).
    bool allowed(const std::string& key, std::int64_t now);
    // Records one event; returns false when it went over the limit.
    bool record(const std::string& key, std::int64_t now);
    void clear(const std::string& key);

private:
    void prune(std::deque<std::int64_t>& times, std::int64_t now) const;
    int limit_;
    int window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> events_;
};
