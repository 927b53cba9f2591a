/*
 * Keeps verified keys in a map under one mutex, each with the time it was stored and last used,
 * and drops them by idle time or total age.
 */
#include "VerificationCache.h"

bool VerificationCache::check(const std::string& key, std::int64_t now) {
    std::lock_guard lock(mutex_);
    auto found = entries_.find(key);
    if (found == entries_.end()) return false;
    if (now - found->second.lastUse > idle_ || now - found->second.created > max_) {
        entries_.erase(found);
        return false;
    }
    // Use extends only the idle limit; created stays, so the maximum age still ends a busy entry.
    found->second.lastUse = now;
    return true;
}

void VerificationCache::remember(const std::string& key, std::int64_t now) {
    std::lock_guard lock(mutex_);
    // Expired entries that are never asked for again would otherwise stay in memory.
    if (entries_.size() > 10000) {
        for (auto it = entries_.begin(); it != entries_.end();)
            it = (now - it->second.lastUse > idle_ || now - it->second.created > max_) ? entries_.erase(it)
                                                                                       : std::next(it);
    }
    entries_[key] = Entry{now, now};
}
