#include "AccountService.h"

#include "ActionReply.h"
#include "Clock.h"
#include "HashingGate.h"
#include "InputRules.h"
#include "Limiter.h"
#include "MailSender.h"
#include "OperatorLog.h"
#include "Secrets.h"
#include "ServerConfig.h"
#include "VerificationCache.h"

namespace {
const std::size_t kMaxNameChars = 64;
const std::size_t kMaxPasswordBytes = 256;

std::string trimmed(const std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

std::string accountKey(const std::string& name) {
    return InputRules::nameKey(name);
}

AccountOutcome busyOutcome() {
    AccountOutcome outcome;
    outcome.busy = true;
    outcome.msg = "alert_network_error";
    outcome.error = ActionReply::kBusy;
    return outcome;
}
} // namespace

AccountService::AccountService(Storage& storage, Secrets& secrets, Clock& clock, OperatorLog& log,
                               MailSender& mail, Limiter& failures, VerificationCache& cache,
                               HashingGate& hashing, const ServerConfig& config)
    : storage_(storage), secrets_(secrets), clock_(clock), log_(log), mail_(mail), failures_(failures),
      cache_(cache), hashing_(hashing), config_(config) {
    // Unknown names are checked against this hash so they take as long as known ones.
    decoyHash_ = secrets_.hashPassword(Secrets::randomHex(16)).value_or("");
}

std::string AccountService::cacheKey(const UserRecord& user, const std::string& password) const {
    return secrets_.fingerprint(std::to_string(user.id) + '\0' + user.passwordHash + '\0' + password);
}

AccountOutcome AccountService::verify(const std::string& name, const std::string& password,
                                      bool countAsLogin) {
    AccountOutcome outcome;
    std::int64_t now = clock_.nowSeconds();
    const std::string key = accountKey(name);
    if (name.empty() || password.empty() || password.size() > kMaxPasswordBytes) {
        outcome.msg = "alert_login_usernotfound";
        outcome.error = "name or password missing";
        return outcome;
    }
    if (!failures_.allowed(key, now)) {
        outcome.msg = "alert_login_toomany";
        outcome.error = "too many failed logins for this account; try again later";
        return outcome;
    }
    auto user = storage_.findUserByName(name);
    if (user && cache_.check(cacheKey(*user, password), now)) {
        outcome.ok = true;
        outcome.user = *user;
        return outcome;
    }
    HashingGate::Pass pass = hashing_.enter();
    if (!pass) return busyOutcome();
    bool good = false;
    if (user)
        good = secrets_.verifyPassword(user->passwordHash, password);
    else
        secrets_.verifyPassword(decoyHash_, password);
    if (!good) {
        failures_.record(key, now);
        outcome.msg = "alert_login_usernotfound";
        outcome.error = "unknown name or wrong password";
        return outcome;
    }
    pass = HashingGate::Pass();
    failures_.clear(key);
    cache_.remember(cacheKey(*user, password), now);
    if (countAsLogin) storage_.noteLogin(user->id, now);
    outcome.ok = true;
    outcome.user = *user;
    return outcome;
}

AccountOutcome AccountService::login(const std::string& name, const std::string& password) {
    return verify(name, password, true);
}

AccountOutcome AccountService::authenticate(const std::string& name, const std::string& password) {
    return verify(name, password, false);
}

AccountOutcome AccountService::create(const std::string& name, const std::string& password,
                                      const std::string& emailTyped) {
    AccountOutcome outcome;
    const std::string email = trimmed(emailTyped);
    if (name.empty() || trimmed(name).empty() || !InputRules::isPlainText(name, kMaxNameChars) ||
        password.empty() || password.size() > kMaxPasswordBytes || !InputRules::isPlainText(password, 256) ||
        !InputRules::isEmail(email)) {
        outcome.msg = "alert_login_send";
        outcome.error = "name (1-64 characters), password and a valid e-mail address are needed";
        return outcome;
    }
    if (storage_.findUserByName(name)) {
        outcome.msg = "alert_login_nametaken";
        outcome.error = "name taken";
        return outcome;
    }
    HashingGate::Pass pass = hashing_.enter();
    if (!pass) return busyOutcome();
    auto hash = secrets_.hashPassword(password);
    pass = HashingGate::Pass();
    if (!hash) {
        outcome.msg = "alert_network_error";
        outcome.error = "password hashing failed (memory)";
        return outcome;
    }
    std::int64_t now = clock_.nowSeconds();
    auto id = storage_.createUser(name, email, *hash, now);
    if (!id) { // lost a race for the same name
        outcome.msg = "alert_login_nametaken";
        outcome.error = "name taken";
        return outcome;
    }
    outcome.ok = true;
    outcome.user = UserRecord{*id, name, email, *hash};
    cache_.remember(cacheKey(outcome.user, password), now);
    return outcome;
}

AccountOutcome AccountService::forgot(const std::string& emailTyped) {
    AccountOutcome outcome;
    const std::string email = trimmed(emailTyped);
    std::int64_t now = clock_.nowSeconds();
    const std::string key = "mail:" + accountKey(email);
    if (!InputRules::isEmail(email)) {
        outcome.msg = "alert_login_emailnotfound";
        outcome.error = "no valid e-mail address";
        return outcome;
    }
    auto users = storage_.findUsersByEmail(email);
    if (users.empty()) {
        outcome.msg = "alert_login_emailnotfound";
        outcome.error = "e-mail address not found";
        return outcome;
    }
    if (!failures_.record(key, now)) { // a mailbox is not flooded with reset mails
        outcome.msg = "alert_login_toomany";
        outcome.error = "too many reset mails for this address; try again later";
        return outcome;
    }
    for (const UserRecord& user : users) {
        std::string token = Secrets::randomHex(32);
        storage_.addResetToken(user.id, Secrets::digest(token), now + kResetTokenSeconds);
        std::string link = config_.baseUrl() + "/reset.php?token=" + token;
        std::string body = "Hej " + user.name + "\n\nDer er bedt om en ny kode til VIDORA-brugeren \"" +
                           user.name + "\". Åbn linket herunder inden for en time og vælg en ny kode:\n\n" +
                           link +
                           "\n\nHar du ikke bedt om en ny kode, kan du se bort fra denne mail. Din kode er "
                           "ikke ændret.\n";
        mail_.send(user.email, "VIDORA: ny kode", body);
    }
    outcome.ok = true;
    return outcome;
}

AccountOutcome AccountService::resetPassword(const std::string& token, const std::string& password) {
    AccountOutcome outcome;
    if (password.empty() || password.size() > kMaxPasswordBytes || !InputRules::isPlainText(password, 256)) {
        outcome.error = "the new password is empty or too long";
        return outcome;
    }
    auto userId = storage_.takeResetToken(Secrets::digest(token), clock_.nowSeconds());
    auto hash = userId ? secrets_.hashPassword(password) : std::nullopt;
    if (!userId || !hash) {
        outcome.error = "the link is unknown, used or expired";
        return outcome;
    }
    storage_.setPasswordHash(*userId, *hash);
    auto user = storage_.findUserById(*userId);
    if (user) failures_.clear(accountKey(user->name));
    log_.info("password reset for user " + std::to_string(*userId));
    outcome.ok = true;
    if (user) outcome.user = *user;
    return outcome;
}
