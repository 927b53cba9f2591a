#include "AccountService.h"

#include "ActionReply.h"
#include "ClientAddress.h"
#include "Clock.h"
#include "HashingGate.h"
#include "InputRules.h"
#include "Limiter.h"
#include "MailSender.h"
#include "OperatorLog.h"
#include "Secrets.h"
#include "ServerConfig.h"
#include "VerificationCache.h"

#include <algorithm>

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

// The limits of "create", for every action that takes a name or a password: nothing longer or
// stranger is looked up, counted or hashed.
bool acceptableName(const std::string& name) {
    return !trimmed(name).empty() && InputRules::isPlainText(name, kMaxNameChars);
}

bool acceptablePassword(const std::string& password) {
    return !password.empty() && password.size() <= kMaxPasswordBytes &&
           InputRules::isPlainText(password, kMaxPasswordBytes);
}

// App keys are made as lowercase hex; anything else is no key and is not looked up as one.
bool hasAppKeyForm(const std::string& text) {
    return text.size() == 2 * AccountService::kAppKeyBytes &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Marks an account whose password was verified lately, in the same cache as the passwords.
std::string recentKey(const UserRecord& user) {
    return "account " + std::to_string(user.id);
}

// Whether the kept failures let one more check be made now, and if so counts it. A count of an
// account that is not locked is forgotten a day after its last failure.
bool countOne(LoginFailures& kept, std::int64_t now) {
    if (kept.locked) return false;
    if (kept.lastFailure <= now - AccountService::kFailuresKept) kept = LoginFailures{};
    if (now < kept.lastFailure + AccountService::waitAfterFailures(kept.failures)) return false;
    ++kept.failures;
    kept.lastFailure = now;
    kept.locked = kept.failures >= AccountService::kLockFailures;
    return true;
}

AccountOutcome tooManyFailures(const LoginFailures& kept) {
    AccountOutcome outcome;
    outcome.locked = kept.locked;
    outcome.msg = "alert_login_toomany";
    outcome.error = kept.locked ? "this account is locked after too many failed logins"
                                : "too many failed logins for this account; wait a moment";
    return outcome;
}

AccountOutcome busyOutcome() {
    AccountOutcome outcome;
    outcome.busy = true;
    outcome.msg = "alert_network_error";
    outcome.error = ActionReply::kBusy;
    return outcome;
}
} // namespace

AccountService::AccountService(Stores stores, Secrets& secrets, Clock& clock, OperatorLog& log,
                               MailSender& mail, Limiter& failures, Limiter& addressFailures,
                               VerificationCache& cache, HashingGate& hashing, const ServerConfig& config)
    : stores_(stores), secrets_(secrets), clock_(clock), log_(log), mail_(mail), failures_(failures),
      addressFailures_(addressFailures), cache_(cache), hashing_(hashing), config_(config) {
    // Unknown names are checked against this hash so they take as long as known ones.
    decoyHash_ = secrets_.hashPassword(Secrets::randomHex(16)).value_or("");
}

std::string AccountService::cacheKey(const UserRecord& user, const std::string& password) const {
    return secrets_.fingerprint(std::to_string(user.id) + '\0' + user.passwordHash + '\0' + password);
}

std::string AccountService::issueAppKey(const UserRecord& user, std::int64_t now) {
    std::string key = Secrets::randomHex(kAppKeyBytes);
    // Random and long, so a fast digest suffices; argon2id stays for the passwords people choose.
    stores_.credentials.addAppKey(user.id, Secrets::digest(key), now, kKeptAppKeys);
    return key;
}

std::int64_t AccountService::waitAfterFailures(int failures) {
    if (failures <= kFreeFailures) return 0;
    int doublings = failures - kFreeFailures;
    return doublings >= 10 ? kLongestWait
                           : std::min<std::int64_t>(std::int64_t{1} << doublings, kLongestWait);
}

std::string AccountService::pupilName(const std::string& typed) {
    std::string packed;
    for (char c : InputRules::nameKey(typed))
        if (c != ' ' && c != '\t') packed += c;
    // The tag is the last three signs, letters and digits; before it the first name and number.
    if (packed.size() < 4) return {};
    std::string tag = packed.substr(packed.size() - 3);
    for (char c : tag)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return {};
    return packed.substr(0, packed.size() - 3) + " " + tag;
}

std::optional<UserRecord> AccountService::findAccount(const std::string& name) {
    if (auto user = stores_.accounts.findUserByName(name)) return user;
    // Only a pupil's name, which the server made, is read loosely: other accounts keep theirs.
    std::string pupil = pupilName(name);
    if (pupil.empty() || pupil == InputRules::nameKey(name)) return std::nullopt;
    auto user = stores_.accounts.findUserByName(pupil);
    if (!user || stores_.accounts.roleOf(user->id) != "pupil") return std::nullopt;
    return user;
}

bool AccountService::countCheck(const UserRecord& user, std::int64_t now, AccountOutcome& refusal) {
    bool counted = false;
    LoginFailures kept = stores_.loginFailures.updateLoginFailures(
        user.id, [&](LoginFailures& failures) { return counted = countOne(failures, now); });
    if (!counted) refusal = tooManyFailures(kept);
    return counted;
}

AccountOutcome AccountService::verify(const std::string& name, const std::string& password,
                                      const std::string& clientAddress, bool countAsLogin) {
    AccountOutcome outcome;
    std::int64_t now = clock_.nowSeconds();
    if (!acceptableName(name) || !acceptablePassword(password)) {
        outcome.msg = "alert_login_usernotfound";
        outcome.error = "name or password missing or not accepted";
        return outcome;
    }
    const std::string address = ClientAddress::limitKey(clientAddress);
    auto user = findAccount(name);
    // A key cannot be guessed, so no limit holds it up; a revoked one fails at once everywhere.
    if (user && hasAppKeyForm(password) &&
        stores_.credentials.isAppKey(user->id, Secrets::digest(password))) {
        outcome.ok = true;
        outcome.byAppKey = true;
        outcome.user = *user;
        return outcome;
    }
    const std::string key = AttemptStore::accountAttemptKey(accountKey(user ? user->name : name), address);
    if (!failures_.allowed(key, now)) {
        outcome.msg = "alert_login_toomany";
        outcome.error = "too many failed logins for this account; try again later";
        return outcome;
    }
    // A remembered password is a check too: a locked or waiting account takes none.
    LoginFailures kept;
    if (user) {
        kept = stores_.loginFailures.loginFailures(user->id);
        if (LoginFailures next = kept; !countOne(next, now)) return tooManyFailures(kept);
    }
    if (user && cache_.check(cacheKey(*user, password), now)) {
        if (kept.failures > 0)
            stores_.loginFailures.clearLoginFailures(user->id); // a success, as a hashed one
        cache_.remember(recentKey(*user), now);
        outcome.ok = true;
        outcome.user = *user;
        return outcome;
    }
    // Past its ceiling an address keeps no hashing slot busy, but for accounts in use lately;
    // their guesses are still hashed and counted per name.
    if (!addressFailures_.allowed(address, now) && !(user && cache_.check(recentKey(*user), now)))
        return busyOutcome();
    HashingGate::Pass pass = hashing_.enter();
    if (!pass) return busyOutcome();
    if (user && !countCheck(*user, now, outcome)) return outcome;
    bool good = false;
    if (user)
        good = secrets_.verifyPassword(user->passwordHash, password);
    else
        secrets_.verifyPassword(decoyHash_, password);
    if (!good) {
        failures_.record(key, now);
        addressFailures_.record(address, now);
        outcome.msg = "alert_login_usernotfound";
        outcome.error = "unknown name or wrong password";
        return outcome;
    }
    pass = HashingGate::Pass();
    failures_.clear(key);
    stores_.loginFailures.clearLoginFailures(user->id);
    cache_.remember(cacheKey(*user, password), now);
    cache_.remember(recentKey(*user), now);
    if (countAsLogin) stores_.accounts.noteLogin(user->id, now);
    outcome.ok = true;
    outcome.user = *user;
    return outcome;
}

AccountOutcome AccountService::login(const std::string& name, const std::string& password,
                                     const std::string& address) {
    AccountOutcome outcome = verify(name, password, address, true);
    if (!outcome.ok) return outcome;
    // A device that logs in with its key keeps it: no new key, nothing written, so that it logs in
    // with the disk full too. A password login needs a new key and is refused while the disk is full.
    outcome.appKey = outcome.byAppKey ? password : issueAppKey(outcome.user, clock_.nowSeconds());
    return outcome;
}

AccountOutcome AccountService::signIn(const std::string& name, const std::string& password,
                                      const std::string& address) {
    return verify(name, password, address, true);
}

AccountOutcome AccountService::authenticate(const std::string& name, const std::string& password,
                                            const std::string& address) {
    return verify(name, password, address, false);
}

bool AccountService::revokeAppKey(std::int64_t userId, const std::string& appKey) {
    return stores_.credentials.revokeAppKey(userId, Secrets::digest(appKey));
}

int AccountService::revokeAppKeys(std::int64_t userId) {
    return stores_.credentials.revokeAppKeys(userId);
}

void AccountService::endEverywhere(std::int64_t userId) {
    stores_.sessions.endAllLogins(userId);
    log_.info("logged out everywhere: user " + std::to_string(userId));
}

void AccountService::unlock(std::int64_t userId) {
    stores_.loginFailures.clearLoginFailures(userId);
    log_.info("login lock lifted: user " + std::to_string(userId));
}

AccountOutcome AccountService::create(const std::string& name, const std::string& password,
                                      const std::string& emailTyped) {
    AccountOutcome outcome;
    const std::string email = trimmed(emailTyped);
    if (!acceptableName(name) || !acceptablePassword(password) || !InputRules::isEmail(email)) {
        outcome.msg = "alert_login_send";
        outcome.error =
            "name (1-64 characters), password (at most 256 bytes), both UTF-8 text without control "
            "characters, and a valid e-mail address are needed";
        return outcome;
    }
    if (stores_.accounts.findUserByName(name)) {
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
    auto id = stores_.accounts.createUser(name, email, *hash, now);
    if (!id) { // lost a race for the same name
        outcome.msg = "alert_login_nametaken";
        outcome.error = "name taken";
        return outcome;
    }
    outcome.ok = true;
    outcome.user = UserRecord{*id, name, email, *hash};
    cache_.remember(cacheKey(outcome.user, password), now);
    cache_.remember(recentKey(outcome.user), now);
    outcome.appKey = issueAppKey(outcome.user, now);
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
    auto users = stores_.accounts.findUsersByEmail(email);
    if (users.empty()) {
        outcome.msg = "alert_login_emailnotfound";
        outcome.error = "e-mail address not found";
        return outcome;
    }
    // One mail to the mailbox, whatever number of accounts share it: the limit counts mails.
    if (!failures_.record(key, now)) { // a mailbox is not flooded with reset mails
        outcome.msg = "alert_login_toomany";
        outcome.error = "too many reset mails for this address; try again later";
        return outcome;
    }
    const bool one = users.size() == 1;
    std::string links;
    for (const UserRecord& user : users) {
        std::string token = Secrets::randomHex(32);
        stores_.credentials.addResetToken(user.id, Secrets::digest(token), now + kResetTokenSeconds);
        links += (one ? "" : "\"" + user.name + "\":\n") + config_.baseUrl() + "/reset.php?token=" + token +
                 "\n\n";
    }
    std::string body =
        (one ? "Hej " + users.front().name + "\n\nDer er bedt om en ny kode til VIDORA-brugeren \"" +
                   users.front().name + "\". Åbn linket herunder inden for en time og vælg en ny kode:\n\n"
             : std::string("Hej\n\nDer er bedt om en ny kode til VIDORA. Din e-mail hører til ") +
                   std::to_string(users.size()) +
                   " brugere. Åbn linket ved den bruger, der skal have en ny kode, inden for en "
                   "time:\n\n") +
        links +
        "Har du ikke bedt om en ny kode, kan du se bort fra denne mail. Din kode er ikke "
        "ændret.\n";
    mail_.send(users.front().email, "VIDORA: ny kode", body);
    outcome.ok = true;
    return outcome;
}

AccountOutcome AccountService::resetPassword(const std::string& token, const std::string& password) {
    AccountOutcome outcome;
    if (!acceptablePassword(password)) {
        outcome.error = "the new password is empty or too long";
        return outcome;
    }
    auto userId = stores_.credentials.takeResetToken(Secrets::digest(token), clock_.nowSeconds());
    auto hash = userId ? secrets_.hashPassword(password) : std::nullopt;
    if (!userId || !hash) {
        outcome.error = "the link is unknown, used or expired";
        return outcome;
    }
    // A new password also cuts off every device and browser, a lost tablet among them, and every
    // other link of a reset mail.
    stores_.accounts.setPasswordHash(*userId, *hash);
    auto user = stores_.accounts.findUserById(*userId);
    if (user) stores_.attempts.clearAccountAttempts(accountKey(user->name));
    log_.info("password reset for user " + std::to_string(*userId));
    outcome.ok = true;
    if (user) outcome.user = *user;
    return outcome;
}
