#pragma once

#include "StorageError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct UserRecord {
    std::int64_t id = 0;
    std::string name;
    std::string email;
    std::string passwordHash;
};

// What went with a deleted account: its id and the media files its rows named, for the caller
// to remove once the rows are gone.
struct RemovedAccount {
    std::int64_t id = 0;
    std::vector<std::string> imageFiles;
    std::vector<std::string> soundFiles;
};

// The accounts: names, addresses, password hashes, roles, and the sweep of idle ones. Like every
// part of Storage, safe to call from several threads; throws StorageError when the database
// cannot answer.
class AccountStore {
public:
    virtual ~AccountStore() = default;

    // Empty when the name is taken.
    virtual std::optional<std::int64_t> createUser(const std::string& name, const std::string& email,
                                                   const std::string& passwordHash, std::int64_t now) = 0;
    virtual std::optional<UserRecord> findUserByName(const std::string& name) = 0;
    virtual std::optional<UserRecord> findUserById(std::int64_t id) = 0;
    virtual std::vector<UserRecord> findUsersByEmail(const std::string& email) = 0;
    // A new password: in the same transaction every web session, app key and reset link of the
    // account ends, and its failed logins and their lock are forgotten.
    virtual void setPasswordHash(std::int64_t userId, const std::string& passwordHash) = 0;
    virtual void noteLogin(std::int64_t userId, std::int64_t now) = 0;
    virtual void setEmail(std::int64_t userId, const std::string& email) = 0;
    // A role is "teacher" or "pupil"; an account without one is neither.
    virtual void setRole(std::int64_t userId, const std::string& role) = 0;
    virtual std::string roleOf(std::int64_t userId) = 0;
    // Accounts whose last login (their creation, when they never logged in) is at or before
    // `idleSince`, oldest first, at most `limit`.
    virtual std::vector<std::int64_t> idleUsers(std::int64_t idleSince, std::size_t limit) = 0;
    // Deletes the account with everything it owns (projects, scenes, images, sounds, app keys,
    // reset tokens, counted failures) in one transaction, provided it is still idle since `idleSince`;
    // empty when it is gone or logged in meanwhile.
    virtual std::optional<RemovedAccount> deleteIdleUser(std::int64_t userId, std::int64_t idleSince) = 0;
};
