#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

// Remembers for a short while that a name and password were verified, so that an export of
// a thousand frames hashes the password once. Keys are keyed digests of user id, stored hash
// and password: no password is kept, and a changed password misses the cache.
class VerificationCache {
public:
    VerificationCache(int idleSeconds, int maxSeconds) : idle_(idleSeconds), max_(maxSeconds) {}

    bool check(const std::string& key, std::int64_t now);
    void remember(const std::string& key, std::int64_t now);

private:
    struct Entry {
        std::int64_t created;
        std::int64_t lastUse;
    };
    int idle_;
    int max_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};
