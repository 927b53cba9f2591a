#pragma once

#include "AccountStore.h"
#include "AttemptStore.h"
#include "CredentialStore.h"
#include "LoginFailureStore.h"
#include "SessionStore.h"

#include <optional>
#include <string>
#include <type_traits>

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
    bool busy = false;   // every hashing slot taken and the queue full: try again in a moment
    bool locked = false; // too many failed logins of the account: its teacher or a new password opens it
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
// accounts whose password was verified recently. An IPv6 client counts by its /64.
//
// Failures of one account also count from every address together, in the database: the first
// ten are free (a child mistypes), after that each check waits twice as long as the one before
// (2 s, 4 s, ... up to 15 minutes), and the thirtieth locks the account until its teacher (for a
// pupil) or a new password opens it. A pupil's password has only about 21 bits; thirty guesses
// per lock leave an attacker nowhere. A check is counted before its hash is made, so that checks
// side by side are bound as well; a success forgets the count.
class AccountService {
public:
    // The parts of the database it uses; one database that has them all gives each.
    struct Stores {
        AccountStore& accounts;
        CredentialStore& credentials;
        SessionStore& sessions;
        LoginFailureStore& loginFailures;
        AttemptStore& attempts;
        template <typename Database>
        requires(!std::is_same_v<Database, Stores>) Stores(Database& all)
            : accounts(all), credentials(all), sessions(all), loginFailures(all), attempts(all) {}
    };

    AccountService(Stores stores, Secrets& secrets, Clock& clock, OperatorLog& log, MailSender& mail,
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
    // Every device and browser of the account is logged out; the password still works.
    void endEverywhere(std::int64_t userId);
    // Lifts a lock of too many failed logins and forgets them.
    void unlock(std::int64_t userId);

    // How long a check of the account waits after `failures` failures from every address.
    static std::int64_t waitAfterFailures(int failures);
    // A pupil's login name as the server wrote it, from one typed with spaces anywhere and in any
    // case ("Ida 4B6 ", "ida4b6" → "ida 4b6"): the name, its number, a space, the 3-sign tag.
    // Empty when the text cannot be one.
    static std::string pupilName(const std::string& typed);

    static constexpr int kResetTokenSeconds = 3600;
    static constexpr std::size_t kAppKeyBytes = 32;
    static constexpr std::size_t kKeptAppKeys = 20; // per account; the oldest go first
    static constexpr int kFreeFailures = 10;
    static constexpr int kLockFailures = 30;
    static constexpr std::int64_t kLongestWait = 15 * 60;
    // Failures of an account that is not locked are forgotten a day after the last.
    static constexpr std::int64_t kFailuresKept = 24 * 3600;

private:
    AccountOutcome verify(const std::string& name, const std::string& password, const std::string& address,
                          bool countAsLogin);
    std::string issueAppKey(const UserRecord& user, std::int64_t now);
    // The account of a login name: exactly (without regard to case), or a pupil's written loosely.
    std::optional<UserRecord> findAccount(const std::string& name);
    // Counts a check of the account before it is made; false (and `refusal` set) while the account
    // is locked or must wait.
    bool countCheck(const UserRecord& user, std::int64_t now, AccountOutcome& refusal);
    std::string cacheKey(const UserRecord& user, const std::string& password) const;
    Stores stores_;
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
