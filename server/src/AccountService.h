#pragma once

#include "Storage.h"

#include <optional>
#include <string>

class Clock;
class HashingGate;
class MailSender;
class OperatorLog;
class Limiter;
class Secrets;
class VerificationCache;
struct ServerConfig;

struct AccountOutcome {
    bool ok = false;
    bool busy = false; // every hashing slot taken and the queue full: try again in a moment
    UserRecord user;
    std::string appKey;    // login and create: what the device keeps and sends instead of the password
    bool byAppKey = false; // the password given was one of the account's app keys
    std::string msg;       // a language-file key for the app
    std::string error;     // for people and the log
};

// Users: creation, login, forgotten passwords and the per-request check of the online export.
// Passwords exist only as argon2id hashes; the clear text lives for one request. A login or a
// creation gives the device an app key to keep instead of the password; it is accepted with the
// name wherever the password is, until it is revoked or the account goes.
//
// Failed logins count per account and client address (`failures`, 10 in 15 minutes), so that
// one pupil's guessing leaves the rest of a class behind the same address alone. An address past
// its ceiling of failures (`addressFailures`) is answered busy, without hashing, except for
// accounts whose password was verified recently.
class AccountService {
public:
    AccountService(Storage& storage, Secrets& secrets, Clock& clock, OperatorLog& log, MailSender& mail,
                   Limiter& failures, Limiter& addressFailures, VerificationCache& cache,
                   HashingGate& hashing, const ServerConfig& config);

    AccountOutcome login(const std::string& name, const std::string& password, const std::string& address);
    // A login of the web version: the same checks and limits, but no app key, since the browser
    // keeps a session instead.
    AccountOutcome signIn(const std::string& name, const std::string& password, const std::string& address);
    AccountOutcome create(const std::string& name, const std::string& password, const std::string& email);
    AccountOutcome forgot(const std::string& email);
    // Name and password (or app key) of an export request: a password is hashed once, then
    // remembered for a while.
    AccountOutcome authenticate(const std::string& name, const std::string& password,
                                const std::string& address);
    // Sets a new password with the token of a reset mail; the account's app keys are revoked.
    AccountOutcome resetPassword(const std::string& token, const std::string& password);
    // Cuts one device off (true when the key was the account's), or every device of the account
    // (gives how many keys there were). The password still works.
    bool revokeAppKey(std::int64_t userId, const std::string& appKey);
    int revokeAppKeys(std::int64_t userId);

    static constexpr int kResetTokenSeconds = 3600;
    static constexpr std::size_t kAppKeyBytes = 32;
    static constexpr std::size_t kKeptAppKeys = 20; // per account; the oldest go first

private:
    AccountOutcome verify(const std::string& name, const std::string& password, const std::string& address,
                          bool countAsLogin);
    std::string issueAppKey(const UserRecord& user, std::int64_t now);
    std::string cacheKey(const UserRecord& user, const std::string& password) const;
    Storage& storage_;
    Secrets& secrets_;
    Clock& clock_;
    OperatorLog& log_;
    MailSender& mail_;
    Limiter& failures_;
    Limiter& addressFailures_;
    VerificationCache& cache_;
    HashingGate& hashing_;
    const ServerConfig& config_;
    std::string decoyHash_;
};
