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
    std::string msg;   // a language-file key for the app
    std::string error; // for people and the log
};

// Users: creation, login, forgotten passwords and the per-request check of the online export.
// Passwords exist only as argon2id hashes; the clear text lives for one request.
class AccountService {
public:
    AccountService(Storage& storage, Secrets& secrets, Clock& clock, OperatorLog& log, MailSender& mail,
                   Limiter& failures, VerificationCache& cache, HashingGate& hashing, const ServerConfig& config);

    AccountOutcome login(const std::string& name, const std::string& password);
    AccountOutcome create(const std::string& name, const std::string& password, const std::string& email);
    AccountOutcome forgot(const std::string& email);
    // Name and password of an export request: hashed once, then remembered for a while.
    AccountOutcome authenticate(const std::string& name, const std::string& password);
    // Sets a new password with the token of a reset mail.
    AccountOutcome resetPassword(const std::string& token, const std::string& password);

    static constexpr int kResetTokenSeconds = 3600;

private:
    AccountOutcome verify(const std::string& name, const std::string& password, bool countAsLogin);
    std::string cacheKey(const UserRecord& user, const std::string& password) const;
    Storage& storage_;
    Secrets& secrets_;
    Clock& clock_;
    OperatorLog& log_;
    MailSender& mail_;
    Limiter& failures_;
    VerificationCache& cache_;
    HashingGate& hashing_;
    const ServerConfig& config_;
    std::string decoyHash_;
};
