/*
 * Decides who an account request belongs to, and creates accounts and replaces forgotten
 * passwords. Logins of every kind run through one check that goes from cheap to costly: input
 * limits, app key, failure limit, cache of verified passwords, and last the slow hash behind a
 * limited number of slots. Success feeds the cache and failure feeds the limiters, so each request
 * changes how the next is treated. A reset takes two calls: one mails a token, the other trades it
 * for a new password and drops the app keys. Storage receives digests of keys and tokens, not
 * their text.
 */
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

// Strips spaces only, not tabs or line ends. For "  ab " the first kept index is 2 and the last 3,
// so the length is 3 - 2 + 1 = 2; text of nothing but spaces gives an empty string.
std::string trimmed(const std::string& text) {
    std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) return {};
    return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

// Failed logins are counted under this form and a password reset clears them under it, so both
// must keep using the same function.
std::string accountKey(const std::string& name) {
    return InputRules::nameKey(name);
}

// The limits of "create", for every action that takes a name or a password: nothing longer or
// stranger is looked up, counted or hashed.
bool acceptableName(const std::string& name) {
    // Trimming serves only to refuse names made of spaces; the length limit applies to the name as
    // typed, outer spaces included.
    return !trimmed(name).empty() && InputRules::isPlainText(name, kMaxNameChars);
}

// The limit is in bytes: 200 letters "å" take 400 bytes in UTF-8 and are refused.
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

// Says that the check was not made, which differs from a wrong password: callers return this
// before any failure is recorded.
AccountOutcome busyOutcome() {
    AccountOutcome outcome;
    outcome.busy = true;
    outcome.msg = "alert_network_error";
    outcome.error = ActionReply::kBusy;
    return outcome;
}
} // namespace

AccountService::AccountService(Storage& storage, Secrets& secrets, Clock& clock, OperatorLog& log,
                               MailSender& mail, Limiter& failures, Limiter& addressFailures,
                               VerificationCache& cache, HashingGate& hashing, const ServerConfig& config)
    : storage_(storage), secrets_(secrets), clock_(clock), log_(log), mail_(mail), failures_(failures),
      addressFailures_(addressFailures), cache_(cache), hashing_(hashing), config_(config) {
    // Unknown names are checked against this hash so they take as long as known ones.
    decoyHash_ = secrets_.hashPassword(Secrets::randomHex(16)).value_or("");
}

// The stored hash is part of the key, so entries for an old password stop matching as soon as the
// hash changes, without being removed. The zero bytes keep the three parts from running into each
// other.
std::string AccountService::cacheKey(const UserRecord& user, const std::string& password) const {
    return secrets_.fingerprint(std::to_string(user.id) + '\0' + user.passwordHash + '\0' + password);
}

// The returned text is the only copy of the key, since storage gets its digest; it cannot be read
// back later.
std::string AccountService::issueAppKey(const UserRecord& user, std::int64_t now) {
    std::string key = Secrets::randomHex(kAppKeyBytes);
    // Random and long, so a fast digest suffices; argon2id stays for the passwords people choose.
    storage_.addAppKey(user.id, Secrets::digest(key), now, kKeptAppKeys);
    return key;
}

// The order matters: an app key is accepted even while the account is held up by failures, whereas
// a right password is not, because the limit comes before the cache. Text that looks like a key
// but is not stored for this user goes on to be checked as a password.
AccountOutcome AccountService::verify(const std::string& name, const std::string& password,
                                      const std::string& address, bool countAsLogin) {
    AccountOutcome outcome;
    std::int64_t now = clock_.nowSeconds();
    if (!acceptableName(name) || !acceptablePassword(password)) {
        outcome.msg = "alert_login_usernotfound";
        outcome.error = "name or password missing or not accepted";
        return outcome;
    }
    auto user = storage_.findUserByName(name);
    // A key cannot be guessed, so no limit holds it up; a revoked one fails at once everywhere.
    if (user && hasAppKeyForm(password) && storage_.isAppKey(user->id, Secrets::digest(password))) {
        outcome.ok = true;
        outcome.byAppKey = true;
        outcome.user = *user;
        return outcome;
    }
    // Failures count per pair of account and address, so wrong guesses from one address do not
    // hold up the owner at another.
    const std::string key = Storage::accountAttemptKey(accountKey(name), address);
    if (!failures_.allowed(key, now)) {
        outcome.msg = "alert_login_toomany";
        outcome.error = "too many failed logins for this account; try again later";
        return outcome;
    }
    if (user && cache_.check(cacheKey(*user, password), now)) {
        // Renews the mark on each hit, so an account in steady use still gets past the address
        // ceiling when its password must be hashed again.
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
    bool good = false;
    if (user)
        good = secrets_.verifyPassword(user->passwordHash, password);
    else
        secrets_.verifyPassword(decoyHash_, password);
    // Unknown names end here too, since the result against the decoy hash is dropped; they are
    // counted and answered just like wrong passwords.
    if (!good) {
        failures_.record(key, now);
        addressFailures_.record(address, now);
        outcome.msg = "alert_login_usernotfound";
        outcome.error = "unknown name or wrong password";
        return outcome;
    }
    // Gives the slot back before the storage work below, so that others can hash meanwhile.
    pass = HashingGate::Pass();
    // Only this account's count is cleared. The address keeps its own, or one valid login would
    // wipe out the guesses made against other accounts.
    failures_.clear(key);
    cache_.remember(cacheKey(*user, password), now);
    cache_.remember(recentKey(*user), now);
    // Reached only after a real hash check; app keys and cache hits have returned by now and note
    // no login.
    if (countAsLogin) storage_.noteLogin(user->id, now);
    outcome.ok = true;
    outcome.user = *user;
    return outcome;
}

// The only one of the three login calls that hands out an app key; signIn and authenticate leave
// outcome.appKey unset.
AccountOutcome AccountService::login(const std::string& name, const std::string& password,
                                     const std::string& address) {
    AccountOutcome outcome = verify(name, password, address, true);
    // A device that logs in with its key keeps it: no new key, no write.
    if (outcome.ok)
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

// Digested first because the digest is what issueAppKey stored.
bool AccountService::revokeAppKey(std::int64_t userId, const std::string& appKey) {
    return storage_.revokeAppKey(userId, Secrets::digest(appKey));
}

int AccountService::revokeAppKeys(std::int64_t userId) {
    return storage_.revokeAppKeys(userId);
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
    // An early look that spares the hashing for names already taken; createUser below has the
    // final word.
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
    // Uses the same hash that was stored, so the first login after this finds the password in the
    // cache and skips the hashing.
    cache_.remember(cacheKey(outcome.user, password), now);
    cache_.remember(recentKey(outcome.user), now);
    outcome.appKey = issueAppKey(outcome.user, now);
    return outcome;
}

AccountOutcome AccountService::forgot(const std::string& emailTyped) {
    AccountOutcome outcome;
    const std::string email = trimmed(emailTyped);
    std::int64_t now = clock_.nowSeconds();
    // The prefix keeps reset requests apart from failed logins, which are counted in the same
    // limiter.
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
    // Counted once per request, not per mail, and only for addresses that have an account: three
    // accounts on one address use up one count.
    if (!failures_.record(key, now)) { // a mailbox is not flooded with reset mails
        outcome.msg = "alert_login_toomany";
        outcome.error = "too many reset mails for this address; try again later";
        return outcome;
    }
    // Several accounts may share an address, so each gets its own token and a mail that names it.
    for (const UserRecord& user : users) {
        std::string token = Secrets::randomHex(32);
        storage_.addResetToken(user.id, Secrets::digest(token), now + kResetTokenSeconds);
        std::string link = config_.baseUrl() + "/reset.php?token=" + token;
        // The text promises one hour ("en time"), so it must change along with kResetTokenSeconds.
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
    // Checked before the token is taken, so an unacceptable password does not use up the link.
    if (!acceptablePassword(password)) {
        outcome.error = "the new password is empty or too long";
        return outcome;
    }
    auto userId = storage_.takeResetToken(Secrets::digest(token), clock_.nowSeconds());
    // Hashing is slow and is done only for a token that was accepted.
    auto hash = userId ? secrets_.hashPassword(password) : std::nullopt;
    if (!userId || !hash) {
        outcome.error = "the link is unknown, used or expired";
        return outcome;
    }
    // The new hash also makes cached checks of the old password miss, through cacheKey.
    storage_.setPasswordHash(*userId, *hash);
    // A new password also cuts off every device, a lost tablet among them.
    storage_.revokeAppKeys(*userId);
    auto user = storage_.findUserById(*userId);
    // Clears the failed guesses, so an owner who was held up by them can log in with the new
    // password at once.
    if (user) storage_.clearAccountAttempts(accountKey(user->name));
    log_.info("password reset for user " + std::to_string(*userId));
    outcome.ok = true;
    if (user) outcome.user = *user;
    return outcome;
}
