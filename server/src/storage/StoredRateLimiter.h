#pragma once

#include "Limiter.h"

class AttemptStore;

// A limit counted in the database, so that every server process on it sees the same count:
// ten failed logins are ten however the proxy spread them.
class StoredRateLimiter : public Limiter {
public:
    StoredRateLimiter(AttemptStore& storage, int limit, int windowSeconds)
        : storage_(storage), limit_(limit), window_(windowSeconds) {}

    bool allowed(const std::string& key, std::int64_t now) override;
    bool record(const std::string& key, std::int64_t now) override;
    void clear(const std::string& key) override;

private:
    AttemptStore& storage_;
    int limit_;
    int window_;
};
