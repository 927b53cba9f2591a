/*
 * Limits attempts per key over a moving window: allowed needs a count below the limit, while
 * record adds first and so accepts equality.
 */
#include "StoredRateLimiter.h"

#include "AttemptStore.h"

bool StoredRateLimiter::allowed(const std::string& key, std::int64_t now) {
    return storage_.countAttempts(key, now - window_) < limit_;
}

bool StoredRateLimiter::record(const std::string& key, std::int64_t now) {
    storage_.addAttempt(key, now, now - window_);
    return storage_.countAttempts(key, now - window_) <= limit_;
}

void StoredRateLimiter::clear(const std::string& key) {
    storage_.clearAttempts(key);
}
