#pragma once

#include "StorageError.h"

#include <cstdint>
#include <string>

// Counted attempts (failed logins, reset mails) per key, shared by every server process.
class AttemptStore {
public:
    virtual ~AttemptStore() = default;

    // Records one at `now` and forgets every attempt of any key at or before `forgetBefore`.
    virtual void addAttempt(const std::string& key, std::int64_t now, std::int64_t forgetBefore) = 0;
    virtual int countAttempts(const std::string& key, std::int64_t after) = 0;
    virtual void clearAttempts(const std::string& key) = 0;
    // Forgets the failed logins of an account from every address (see accountAttemptKey).
    virtual void clearAccountAttempts(const std::string& nameKey) = 0;
    // The key failed logins are counted under: per account and client address, so that one
    // pupil's failures leave the class behind the same address alone.
    static std::string accountAttemptKey(const std::string& nameKey, const std::string& address) {
        return nameKey + '\n' + address;
    }
};
