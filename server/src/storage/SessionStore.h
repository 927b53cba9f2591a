#pragma once

#include "AccountStore.h"

#include <cstdint>
#include <optional>
#include <string>

// A signed-in browser of the web version: the token itself is kept only as its digest.
struct SessionRecord {
    std::int64_t userId = 0;
    std::string csrfToken;
    std::int64_t expires = 0;
};

// A live session as one look-up finds it: the session, its account, and the account's list
// version, a number the database moves with every change to the account's projects.
struct LiveSession {
    SessionRecord session;
    UserRecord user;
    std::int64_t listVersion = 0;
};

// Sessions of the web version.
class SessionStore {
public:
    virtual ~SessionStore() = default;

    // Creating one also forgets every expired one and the account's oldest beyond `keepNewest`.
    virtual void createSession(const std::string& tokenDigest, const SessionRecord& session, std::int64_t now,
                               std::size_t keepNewest) = 0;
    virtual std::optional<LiveSession> findSession(const std::string& tokenDigest, std::int64_t now) = 0;
    virtual void deleteSession(const std::string& tokenDigest) = 0;
    // Ends every web session and app key of the account in one transaction: logged out everywhere.
    virtual void endAllLogins(std::int64_t userId) = 0;
};
