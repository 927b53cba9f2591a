// The records of accounts and their logins: users, roles, app keys, reset links, web sessions,
// failed logins and counted attempts.
#include "SqlStorage.h"

#include "InputRules.h"

namespace {
// ?5 fills both created and last_login, so a new account starts out as just used and its idle time
// runs from its creation. When name_key is already taken, DO NOTHING inserts no row and RETURNING
// yields none, which createUser hands on as an empty optional. The table decides, so two requests
// for one name cannot both get an id.
const SqlStatement kCreateUser{
    "create_user", "INSERT INTO users(name, name_key, email, password_hash, created, last_login) "
                   "VALUES(?1, ?2, ?3, ?4, ?5, ?5) ON CONFLICT (name_key) DO NOTHING RETURNING id"};
// userFrom reads these columns by position, so this statement and the other two selecting a user
// must keep the order id, name, email, password_hash.
const SqlStatement kUserByName{"user_by_name",
                               "SELECT id, name, email, password_hash FROM users WHERE name_key = ?"};
const SqlStatement kUserById{"user_by_id", "SELECT id, name, email, password_hash FROM users WHERE id = ?"};
// Addresses compare without regard to ASCII case, as the index on them is made.
const SqlStatement kUsersByEmail{"users_by_email", "SELECT id, name, email, password_hash FROM users "
                                                   "WHERE {caseless email} = {caseless ?} ORDER BY id"};
const SqlStatement kSetPassword{"set_password", "UPDATE users SET password_hash = ? WHERE id = ?"};
// Shared by several methods: setPasswordHash and deleteIdleUser run this, while endAllLogins pairs
// it with the app keys alone. A change to its condition changes all three.
const SqlStatement kDropUserSessions{"drop_user_sessions", "DELETE FROM web_sessions WHERE user_id = ?"};
const SqlStatement kDropUserKeys{"drop_user_keys", "DELETE FROM app_keys WHERE user_id = ?"};
const SqlStatement kDropUserTokens{"drop_user_tokens", "DELETE FROM reset_tokens WHERE user_id = ?"};
const SqlStatement kDropLoginFailures{"drop_login_failures", "DELETE FROM login_failures WHERE user_id = ?"};
// Moves the time that kIdleUsers and kLockIdleUser compare, so a login takes the account out of
// the idle ones.
const SqlStatement kNoteLogin{"note_login", "UPDATE users SET last_login = ? WHERE id = ?"};
const SqlStatement kSetEmail{"set_email", "UPDATE users SET email = ? WHERE id = ?"};
// An account holds one role at most: a second role for the same user overwrites the first instead
// of adding a row.
const SqlStatement kSetRole{"set_role", "INSERT INTO account_roles(user_id, role) VALUES(?, ?) "
                                        "ON CONFLICT (user_id) DO UPDATE SET role = excluded.role"};
const SqlStatement kRoleOf{"role_of", "SELECT role FROM account_roles WHERE user_id = ?"};
// The longest idle come first, and the id settles ties so that a limited batch is always the same
// one. The bound counts as idle: with 1000 given, a last_login of 1000 is listed and 1001 is not.
const SqlStatement kIdleUsers{"idle_users",
                              "SELECT id FROM users WHERE last_login <= ? ORDER BY last_login, id LIMIT ?"};

// An idle account and everything it owns.
const SqlStatement kLockIdleUser{"lock_idle_user",
                                 "SELECT name_key FROM users WHERE id = ? AND last_login <= ? {for_update}"};
// Covers images the user owns and images in the user's projects whoever owns them. The condition
// has to match kDropOwnedImages, or files would be reported whose rows stay, or rows would go with
// their files unreported.
const SqlStatement kOwnedImages{"owned_images",
                                "SELECT file FROM images WHERE owner_id = ?1 OR project_id IN "
                                "(SELECT id FROM projects WHERE owner_id = ?1)"};
const SqlStatement kOwnedSounds{"owned_sounds", "SELECT file FROM sounds WHERE owner_id = ?"};
const SqlStatement kDropOwnedImages{
    "drop_owned_images",
    "DELETE FROM images WHERE owner_id = ?1 OR project_id IN (SELECT id FROM projects WHERE owner_id = ?1)"};
// Finds its rows through projects, as the images, gallery films and undo rows do, so it finds
// nothing once kDropOwnedProjects has run.
const SqlStatement kDropOwnedScenes{
    "drop_owned_scenes",
    "DELETE FROM scenes WHERE project_id IN (SELECT id FROM projects WHERE owner_id = ?)"};
// Two sides at once: the user's own films in whatever gallery they stand, and every film in the
// galleries of classes the user teaches.
const SqlStatement kDropOwnedGalleryFilms{
    "drop_owned_gallery_films",
    "DELETE FROM gallery_films WHERE project_id IN (SELECT id FROM projects WHERE "
    "owner_id = ?1) OR class_id IN (SELECT id FROM classes WHERE teacher_id = ?1)"};
const SqlStatement kDropOwnedGalleries{
    "drop_owned_galleries",
    "DELETE FROM galleries WHERE class_id IN (SELECT id FROM classes WHERE teacher_id = ?)"};
// Removes the user as a pupil, and all pupils from the classes the user teaches. Only the
// memberships go; the accounts of those pupils stay.
const SqlStatement kDropMemberships{"drop_memberships",
                                    "DELETE FROM class_pupils WHERE user_id = ?1 OR class_id "
                                    "IN (SELECT id FROM classes WHERE teacher_id = ?1)"};
const SqlStatement kDropOwnedClasses{"drop_owned_classes", "DELETE FROM classes WHERE teacher_id = ?"};
const SqlStatement kDropUserRole{"drop_user_role", "DELETE FROM account_roles WHERE user_id = ?"};
const SqlStatement kDropOwnedUndo{
    "drop_owned_undo",
    "DELETE FROM film_undo WHERE project_id IN (SELECT id FROM projects WHERE owner_id = ?)"};
const SqlStatement kDropOwnedProjects{"drop_owned_projects", "DELETE FROM projects WHERE owner_id = ?"};
const SqlStatement kDropOwnedSounds{"drop_owned_sounds", "DELETE FROM sounds WHERE owner_id = ?"};
const SqlStatement kDropUser{"drop_user", "DELETE FROM users WHERE id = ?"};
// In the order that leaves no row naming one gone.
const SqlStatement* const kDropOwned[] = {
    &kDropOwnedImages,  &kDropOwnedScenes,  &kDropOwnedGalleryFilms, &kDropOwnedGalleries, &kDropMemberships,
    &kDropOwnedClasses, &kDropUserRole,     &kDropOwnedUndo,         &kDropOwnedProjects,  &kDropOwnedSounds,
    &kDropUserTokens,   &kDropUserSessions, &kDropUserKeys,          &kDropLoginFailures,  &kDropUser};

const SqlStatement kAddAppKey{"add_app_key",
                              "INSERT INTO app_keys(user_id, digest, created) VALUES(?, ?, ?)"};
// Keeps the ?2 highest ids of one account. With keys 3, 5, 8 and 9 and a limit of 2, the inner
// select gives 9 and 8, and 3 and 5 are deleted.
const SqlStatement kDropOldAppKeys{"drop_old_app_keys",
                                   "DELETE FROM app_keys WHERE user_id = ?1 AND id NOT IN "
                                   "(SELECT id FROM app_keys WHERE user_id = ?1 ORDER BY id DESC LIMIT ?2)"};
// The selected 1 carries no meaning; isAppKey only looks at whether a row came back.
const SqlStatement kIsAppKey{"is_app_key", "SELECT 1 FROM app_keys WHERE digest = ? AND user_id = ?"};
const SqlStatement kRevokeAppKey{"revoke_app_key", "DELETE FROM app_keys WHERE digest = ? AND user_id = ?"};
const SqlStatement kDropOldTokens{"drop_old_tokens", "DELETE FROM reset_tokens WHERE expires < ?"};
const SqlStatement kAddToken{"add_token",
                             "INSERT INTO reset_tokens(digest, user_id, expires) VALUES(?, ?, ?)"};
// Taken as it is read: of two processes given the same link, one finds it gone.
const SqlStatement kTakeToken{"take_token",
                              "DELETE FROM reset_tokens WHERE digest = ? RETURNING user_id, expires"};

// The bound mirrors kFindLiveSession, which wants expires > now: a session expiring exactly now is
// already dead there and may be deleted here.
const SqlStatement kDropExpiredSessions{"drop_expired_sessions",
                                        "DELETE FROM web_sessions WHERE expires <= ?"};
const SqlStatement kAddSession{"add_session",
                               "INSERT INTO web_sessions(digest, user_id, csrf, expires) VALUES(?, ?, ?, ?)"};
// The account's newest stay, in the order they were made (the new one the newest of them).
const SqlStatement kDropOldestSessions{
    "drop_oldest_sessions",
    "DELETE FROM web_sessions WHERE user_id = ?1 AND {session_order} NOT IN (SELECT {session_order} "
    "FROM web_sessions WHERE user_id = ?1 ORDER BY {session_order} DESC LIMIT ?2)"};
// The join brings the account along in the same read, and a session whose user is gone finds
// nothing. findSession picks the seven columns by position.
const SqlStatement kFindLiveSession{
    "find_live_session",
    "SELECT s.user_id, s.csrf, s.expires, u.name, u.email, u.password_hash, u.list_version "
    "FROM web_sessions s JOIN users u ON u.id = s.user_id WHERE s.digest = ? AND s.expires > ?"};
const SqlStatement kDropSession{"drop_session", "DELETE FROM web_sessions WHERE digest = ?"};

// The row exists before it is read, so that the read's lock holds checks of other processes
// until this one is counted.
const SqlStatement kAddLoginFailures{
    "add_login_failures", "INSERT INTO login_failures(user_id, failures, last_failure) VALUES(?, 0, 0) "
                          "ON CONFLICT (user_id) DO NOTHING"};
const SqlStatement kLockLoginFailures{
    "lock_login_failures",
    "SELECT failures, last_failure, locked FROM login_failures WHERE user_id = ? {for_update}"};
const SqlStatement kLoginFailures{
    "login_failures", "SELECT failures, last_failure, locked FROM login_failures WHERE user_id = ?"};
// The parameters are numbered, so the user id is bound first although it stands last in the text.
const SqlStatement kSetLoginFailures{
    "set_login_failures",
    "UPDATE login_failures SET failures = ?2, last_failure = ?3, locked = ?4 WHERE user_id = ?1"};
const SqlStatement kLockedPupils{"locked_pupils",
                                 "SELECT p.user_id FROM class_pupils p JOIN login_failures f ON f.user_id = "
                                 "p.user_id WHERE p.class_id = ? AND f.locked <> 0 ORDER BY p.user_id"};

// Forgetting takes at <= bound and counting takes at > bound, so clearing up to the time a count
// starts from removes nothing that count would include.
const SqlStatement kForgetAttempts{"forget_attempts", "DELETE FROM attempts WHERE at <= ?"};
const SqlStatement kAddAttempt{"add_attempt", "INSERT INTO attempts(attempt_key, at) VALUES(?, ?)"};
const SqlStatement kCountAttempts{"count_attempts",
                                  "SELECT count(*) FROM attempts WHERE attempt_key = ? AND at > ?"};
const SqlStatement kClearAttempts{"clear_attempts", "DELETE FROM attempts WHERE attempt_key = ?"};
// Every key of an account's failed logins begins with the same text, whatever the address.
const SqlStatement kClearAccountAttempts{
    "clear_account_attempts",
    "DELETE FROM attempts WHERE substr(attempt_key, 1, length(CAST(?1 AS TEXT))) = ?1"};

UserRecord userFrom(const SqlRow& row) {
    return UserRecord{row.integer(0), row.text(1), row.text(2), row.text(3)};
}

// Fits both selects on login_failures, which share one column order. The lock is stored as an
// integer, and any value but 0 reads as locked.
LoginFailures failuresFrom(const SqlRow& row) {
    return LoginFailures{static_cast<int>(row.integer(0)), row.integer(1), row.integer(2) != 0};
}

std::string textOf(const SqlRow& row) {
    return row.text(0);
}

std::int64_t integerOf(const SqlRow& row) {
    return row.integer(0);
}
} // namespace

SqlStorage::SqlStorage(std::unique_ptr<SqlDatabase> database) : database_(std::move(database)) {}

SqlStorage::~SqlStorage() = default;

// Stores the name as given beside its key from InputRules::nameKey. Uniqueness and lookup go by
// the key, so names with the same key are one account. Empty when the key is taken.
std::optional<std::int64_t> SqlStorage::createUser(const std::string& name, const std::string& email,
                                                   const std::string& passwordHash, std::int64_t now) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kCreateUser, {name, InputRules::nameKey(name), email, passwordHash, now},
                        integerOf);
    });
}

// Must build the key with the same function as createUser, or accounts already stored would not be
// found.
std::optional<UserRecord> SqlStorage::findUserByName(const std::string& name) {
    return with(
        [&](SqlConnection& db) { return firstRow(db, kUserByName, {InputRules::nameKey(name)}, userFrom); });
}

std::optional<UserRecord> SqlStorage::findUserById(std::int64_t id) {
    return with([&](SqlConnection& db) { return firstRow(db, kUserById, {id}, userFrom); });
}

// An address may belong to several accounts, hence a list, lowest id first; it is empty when none
// matches.
std::vector<UserRecord> SqlStorage::findUsersByEmail(const std::string& email) {
    return with([&](SqlConnection& db) { return allRows(db, kUsersByEmail, {email}, userFrom); });
}

// The new hash and the end of the old logins go in one transaction, so there is no moment at which
// the new password stands while old sessions, keys or reset links still work. Failed logins are
// dropped too, which also lifts a lock.
void SqlStorage::setPasswordHash(std::int64_t userId, const std::string& passwordHash) {
    transaction([&](SqlConnection& db) {
        db.run(kSetPassword, {passwordHash, userId});
        // Whoever knew the old password, or held a link to set a new one, is out.
        for (const SqlStatement* statement :
             {&kDropUserSessions, &kDropUserKeys, &kDropUserTokens, &kDropLoginFailures})
            db.run(*statement, {userId});
    });
}

void SqlStorage::noteLogin(std::int64_t userId, std::int64_t now) {
    with([&](SqlConnection& db) { db.run(kNoteLogin, {now, userId}); });
}

void SqlStorage::setEmail(std::int64_t userId, const std::string& email) {
    with([&](SqlConnection& db) { db.run(kSetEmail, {email, userId}); });
}

void SqlStorage::setRole(std::int64_t userId, const std::string& role) {
    with([&](SqlConnection& db) { db.run(kSetRole, {userId, role}); });
}

// An account with no row in account_roles gives an empty string, so callers have to treat "" as
// having no role.
std::string SqlStorage::roleOf(std::int64_t userId) {
    return with([&](SqlConnection& db) { return firstRow(db, kRoleOf, {userId}, textOf).value_or(""); });
}

std::vector<std::int64_t> SqlStorage::idleUsers(std::int64_t idleSince, std::size_t limit) {
    return with([&](SqlConnection& db) {
        return allRows(db, kIdleUsers, {idleSince, static_cast<std::int64_t>(limit)}, integerOf);
    });
}

// Deletes one account with all it owns and returns the image and sound files its rows named. Only
// rows are deleted here; the files themselves are left to the caller. Empty when the account no
// longer qualifies, and then nothing was deleted.
std::optional<RemovedAccount> SqlStorage::deleteIdleUser(std::int64_t userId, std::int64_t idleSince) {
    return transaction([&](SqlConnection& db) -> std::optional<RemovedAccount> {
        // Checks the idle time again inside the transaction, with the row locked. If idleUsers
        // listed the account for a bound of 1000 and its owner then logged in at 5000, no row
        // matches here and the account stays.
        auto nameKey = firstRow(db, kLockIdleUser, {userId, idleSince}, textOf);
        if (!nameKey) return std::nullopt; // gone, or logged in since the list was made
        // Both lists must be read before the deletes below, since afterwards no row is left that
        // names the files.
        RemovedAccount account{userId, allRows(db, kOwnedImages, {userId}, textOf),
                               allRows(db, kOwnedSounds, {userId}, textOf)};
        // Each statement takes just the user id, so a new table owned by users needs its delete
        // added to kDropOwned, placed before the rows its condition looks up.
        for (const SqlStatement* statement : kDropOwned)
            db.run(*statement, {userId});
        // Attempts are filed under a text made from the name key, not the user id, which is why
        // the locking select fetched name_key while the user row still existed. The empty second
        // argument leaves the beginning shared by all the account's keys.
        db.run(kClearAccountAttempts, {accountAttemptKey(*nameKey, "")});
        return account;
    });
}

// The key is added before the old ones are trimmed, so it counts among those kept: with keepNewest
// 5 and five keys present, the sixth goes in and the one with the lowest id goes out. A keepNewest
// of 0 would delete the new key as well.
void SqlStorage::addAppKey(std::int64_t userId, const std::string& keyDigest, std::int64_t now,
                           std::size_t keepNewest) {
    transaction([&](SqlConnection& db) {
        db.run(kAddAppKey, {userId, keyDigest, now});
        db.run(kDropOldAppKeys, {userId, static_cast<std::int64_t>(keepNewest)});
    });
}

bool SqlStorage::isAppKey(std::int64_t userId, const std::string& keyDigest) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kIsAppKey, {keyDigest, userId}, integerOf).has_value();
    });
}

// True only if a row was deleted, so a digest that is unknown or belongs to another account gives
// false.
bool SqlStorage::revokeAppKey(std::int64_t userId, const std::string& keyDigest) {
    return with([&](SqlConnection& db) { return db.run(kRevokeAppKey, {keyDigest, userId}) > 0; });
}

// Returns how many keys were removed, 0 if the account had none.
int SqlStorage::revokeAppKeys(std::int64_t userId) {
    return with([&](SqlConnection& db) { return static_cast<int>(db.run(kDropUserKeys, {userId})); });
}

// Adds a link without voiding the account's earlier ones; that happens in takeResetToken, once one
// of them is used.
void SqlStorage::addResetToken(std::int64_t userId, const std::string& tokenDigest, std::int64_t expires) {
    transaction([&](SqlConnection& db) {
        // Clears old links of all accounts, reckoned from the new link's expiry: with expires
        // 200000, those that expired before 113600 go. A link that is still good is kept as long
        // as the new one expires no more than 86400 from now.
        db.run(kDropOldTokens, {expires - 86400});
        db.run(kAddToken, {tokenDigest, userId, expires});
    });
}

// Reads and deletes the link in one statement, then checks its time. A link therefore yields a
// user id once at most.
std::optional<std::int64_t> SqlStorage::takeResetToken(const std::string& tokenDigest, std::int64_t now) {
    return transaction([&](SqlConnection& db) -> std::optional<std::int64_t> {
        auto taken = firstRow(db, kTakeToken, {tokenDigest},
                              [](const SqlRow& row) { return std::pair(row.integer(0), row.integer(1)); });
        // A link is still good at the very moment it expires: with expires 500 it works at 500 and
        // is refused at 501. Sessions differ, being dead at that moment.
        if (!taken || taken->second < now) return std::nullopt;
        // One link used voids every other of the account, older and newer.
        db.run(kDropUserTokens, {taken->first});
        return taken->first;
    });
}

// Expired sessions of all accounts go first, so that none of them takes up one of the keepNewest
// places of a live one. The new session is stored before the trimming and so counts as the newest.
void SqlStorage::createSession(const std::string& tokenDigest, const SessionRecord& session, std::int64_t now,
                               std::size_t keepNewest) {
    transaction([&](SqlConnection& db) {
        db.run(kDropExpiredSessions, {now});
        db.run(kAddSession, {tokenDigest, session.userId, session.csrfToken, session.expires});
        db.run(kDropOldestSessions, {session.userId, static_cast<std::int64_t>(keepNewest)});
    });
}

// Returns session and account from one read, so both describe the same moment. An expired session
// is not matched, and its row stays until createSession next clears up.
std::optional<LiveSession> SqlStorage::findSession(const std::string& tokenDigest, std::int64_t now) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kFindLiveSession, {tokenDigest, now}, [](const SqlRow& row) {
            const std::int64_t userId = row.integer(0);
            // Columns 1 and 2 belong to the session, 3 to 5 to the user, and 6 is the user's
            // list_version. The user id in column 0 serves both records.
            return LiveSession{SessionRecord{userId, row.text(1), row.integer(2)},
                               UserRecord{userId, row.text(3), row.text(4), row.text(5)}, row.integer(6)};
        });
    });
}

void SqlStorage::deleteSession(const std::string& tokenDigest) {
    with([&](SqlConnection& db) { db.run(kDropSession, {tokenDigest}); });
}

// Ends sessions and app keys together. Unlike setPasswordHash it leaves reset links and the count
// of failed logins alone.
void SqlStorage::endAllLogins(std::int64_t userId) {
    transaction([&](SqlConnection& db) {
        db.run(kDropUserSessions, {userId});
        db.run(kDropUserKeys, {userId});
    });
}

// Reads the record under a lock, lets the caller's function alter it, and writes it back before
// the transaction ends, so two failures noted at once are both counted. Returns the record as it
// then stands. The function runs while the lock is held and should be short.
LoginFailures SqlStorage::updateLoginFailures(std::int64_t userId,
                                              const std::function<bool(LoginFailures&)>& change) {
    return transaction([&](SqlConnection& db) {
        db.run(kAddLoginFailures, {userId});
        LoginFailures kept =
            firstRow(db, kLockLoginFailures, {userId}, failuresFrom).value_or(LoginFailures{});
        // The function works on a copy, so that when it answers false, whatever it altered is
        // dropped and the stored values are returned.
        LoginFailures changed = kept;
        if (!change(changed)) return kept;
        db.run(kSetLoginFailures, {userId, changed.failures, changed.lastFailure, changed.locked ? 1 : 0});
        return changed;
    });
}

// A plain read that takes no lock and makes no row; an account without failures gives a default
// record. To change what was read, go through updateLoginFailures.
LoginFailures SqlStorage::loginFailures(std::int64_t userId) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kLoginFailures, {userId}, failuresFrom).value_or(LoginFailures{});
    });
}

// Count, time and lock share one row, so deleting it lifts a lock as well as resetting the count.
void SqlStorage::clearLoginFailures(std::int64_t userId) {
    with([&](SqlConnection& db) { db.run(kDropLoginFailures, {userId}); });
}

std::vector<std::int64_t> SqlStorage::lockedPupils(std::int64_t classId) {
    return with([&](SqlConnection& db) { return allRows(db, kLockedPupils, {classId}, integerOf); });
}

// Forgets old attempts under every key, not just this one, so the table is kept short by whoever
// adds to it. A forgetBefore later than the time countAttempts is asked about would make that
// count too low.
void SqlStorage::addAttempt(const std::string& key, std::int64_t now, std::int64_t forgetBefore) {
    transaction([&](SqlConnection& db) {
        db.run(kForgetAttempts, {forgetBefore});
        db.run(kAddAttempt, {key, now});
    });
}

// Counts attempts strictly later than the given time: one made at 100 is left out when after is
// 100. The count query gives a row even when nothing matches.
int SqlStorage::countAttempts(const std::string& key, std::int64_t after) {
    return with([&](SqlConnection& db) {
        return static_cast<int>(firstRow(db, kCountAttempts, {key, after}, integerOf).value_or(0));
    });
}

// Matches one whole key; clearAccountAttempts matches by the beginning and so takes many.
void SqlStorage::clearAttempts(const std::string& key) {
    with([&](SqlConnection& db) { db.run(kClearAttempts, {key}); });
}

// Expects the key form of the name, as nameKey makes it. A name as typed could build a beginning
// that matches no stored attempt.
void SqlStorage::clearAccountAttempts(const std::string& nameKey) {
    with([&](SqlConnection& db) { db.run(kClearAccountAttempts, {accountAttemptKey(nameKey, "")}); });
}
