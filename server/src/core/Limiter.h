#pragma once

#include <cstdint>
#include <string>

// At most `limit` events per key within a sliding window: in memory (RateLimiter) or in the
// database that every server process shares (StoredRateLimiter).
class Limiter {
public:
    virtual ~Limiter() = default;
    // True while the key is under its limit (nothing is recorded).
    virtual bool allowed(const std::string& key, std::int64_t now) = 0;
    // Records one event; returns false when it went over the limit.
    virtual bool record(const std::string& key, std::int64_t now) = 0;
    virtual void clear(const std::string& key) = 0;
};
