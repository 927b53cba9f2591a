#pragma once

#include "AccountStore.h"
#include "AttemptStore.h"
#include "StoredRateLimiter.h"
#include "TeacherConfirmationStore.h"

#include <optional>
#include <string>
#include <type_traits>

class AccountService;
class Clock;
class MailSender;
class OperatorLog;
struct ServerConfig;

// "Jeg er lærer": an account becomes a teacher's (and may make pupils' accounts) only once the
// address typed has been confirmed by a link mailed to it. Changing an account's e-mail this way
// also needs the account's password, and the old address is told: a session alone (a browser
// left open) cannot move the account's reset mails elsewhere. Confirmation mails are bounded per
// mailbox and per account, over every process.
class TeacherConfirmations {
public:
    // The parts of the database it uses; one database that has them all gives each.
    struct Stores {
        AccountStore& accounts;
        AttemptStore& attempts;
        TeacherConfirmationStore& confirmations;
        template <typename Database>
        requires(!std::is_same_v<Database, Stores>) Stores(Database& all)
            : accounts(all), attempts(all), confirmations(all) {}
    };

    struct Outcome {
        bool ok = false;
        bool mailed = false; // a link went out; false with ok: the account is a teacher's already
        std::string msg;     // a key of the web version's texts
    };

    TeacherConfirmations(Stores stores, AccountService& accounts, MailSender& mail, Clock& clock,
                         OperatorLog& log, const ServerConfig& config);

    Outcome request(const UserRecord& user, const std::string& emailTyped, const std::string& password,
                    const std::string& address);
    // The account the link made a teacher's, or nothing.
    std::optional<std::int64_t> confirm(const std::string& token);

    static constexpr int kLinkSeconds = 24 * 3600;
    static constexpr int kMailsPerWindow = 3; // per mailbox and per account, in 15 minutes
    static constexpr std::size_t kTokenBytes = 32;

private:
    Stores stores_;
    AccountService& accounts_;
    MailSender& mail_;
    Clock& clock_;
    OperatorLog& log_;
    const ServerConfig& config_; // its address is known once the port is bound
    StoredRateLimiter mails_;
};
