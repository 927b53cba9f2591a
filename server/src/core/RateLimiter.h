#pragma once

#include "Limiter.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>

// Allows at most `limit` events per key within a sliding window of `windowSeconds`, counted in
// this process's memory: for limits per client address, where each process counting its own
// share is enough.
class RateLimiter : public Limiter {
public:
    RateLimiter(int limit, int windowSeconds) : limit_(limit), window_(windowSeconds) {}

    // True while the key is under its limit (nothing is recorded).
    bool allowed(const std::string& key, std::int64_t now) override;
    // Records one event; returns false when it went over the limit.
    bool record(const std::string& key, std::int64_t now) override;
    void clear(const std::string& key) override;

private:
    void prune(std::deque<std::int64_t>& times, std::int64_t now) const;
    int limit_;
    int window_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::deque<std::int64_t>> events_;
};
