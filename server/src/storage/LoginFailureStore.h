#pragma once

#include "StorageError.h"

#include <cstdint>
#include <functional>
#include <vector>

// An account's failed logins from every address: how many since the last success, the last one's
// moment, and whether they locked the account.
struct LoginFailures {
    int failures = 0;
    std::int64_t lastFailure = 0;
    bool locked = false;
};

// Failed logins of an account from every address, and the lock they end in.
class LoginFailureStore {
public:
    virtual ~LoginFailureStore() = default;

    // `change` gets the kept count (zero when none) and gives true with the count to keep, or false
    // to keep it as it is; it runs inside one transaction, so that checks side by side on several
    // processes each see the other's. Gives the count kept afterwards.
    virtual LoginFailures updateLoginFailures(std::int64_t userId,
                                              const std::function<bool(LoginFailures&)>& change) = 0;
    virtual LoginFailures loginFailures(std::int64_t userId) = 0;
    // Forgets the account's failed logins and lifts its lock.
    virtual void clearLoginFailures(std::int64_t userId) = 0;
    // The locked accounts among the class's pupils.
    virtual std::vector<std::int64_t> lockedPupils(std::int64_t classId) = 0;
};
