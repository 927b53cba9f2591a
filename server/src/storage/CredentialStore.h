#pragma once

#include "StorageError.h"

#include <cstdint>
#include <optional>
#include <string>

// What stands in for a password: app keys a device keeps, and links that set a new password.
// Both are stored as digests only.
class CredentialStore {
public:
    virtual ~CredentialStore() = default;

    // Adds a key and drops the account's oldest beyond `keepNewest`.
    virtual void addAppKey(std::int64_t userId, const std::string& keyDigest, std::int64_t now,
                           std::size_t keepNewest) = 0;
    virtual bool isAppKey(std::int64_t userId, const std::string& keyDigest) = 0;
    // True when the key was the account's.
    virtual bool revokeAppKey(std::int64_t userId, const std::string& keyDigest) = 0;
    // Revokes every key of the account; gives how many there were.
    virtual int revokeAppKeys(std::int64_t userId) = 0;

    virtual void addResetToken(std::int64_t userId, const std::string& tokenDigest, std::int64_t expires) = 0;
    // Consumes a valid token, and voids every other of its account; gives its user.
    virtual std::optional<std::int64_t> takeResetToken(const std::string& tokenDigest, std::int64_t now) = 0;
};
