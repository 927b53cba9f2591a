// The records of logins: ending every login of an account, and its failed logins from every address.
#include "PostgresStorage.h"

#include "PostgresConnection.h"

namespace {
std::string str(std::int64_t value) {
    return std::to_string(value);
}

// Reads row 0 alone, by position: failures, last_failure, locked. Both selects that feed it must
// keep this column order. No row gives a default LoginFailures, and any nonzero locked counts as
// true.
LoginFailures failuresFrom(const PostgresRows& rows) {
    if (rows.size() == 0) return {};
    return LoginFailures{static_cast<int>(rows.integer(0, 0)), rows.integer(0, 1), rows.integer(0, 2) != 0};
}
} // namespace

// Sessions and app keys go in one transaction, so an account is not left with one kind of login
// ended and the other still working.
void PostgresStorage::endAllLogins(std::int64_t userId) {
    transaction([&](PostgresConnection& db) {
        db.run("drop_user_sessions", "DELETE FROM web_sessions WHERE user_id = $1", {str(userId)});
        db.run("drop_user_keys", "DELETE FROM app_keys WHERE user_id = $1", {str(userId)});
    });
}

// Hands `change` the record under a row lock, and stores what it made of it if it returns true. On
// false the stored row stays as read, and that is what the caller gets. Other updates of the same
// account wait while `change` runs, so it should be quick.
LoginFailures PostgresStorage::updateLoginFailures(std::int64_t userId,
                                                   const std::function<bool(LoginFailures&)>& change) {
    LoginFailures kept;
    transaction([&](PostgresConnection& db) {
        const std::string id = str(userId);
        // The row exists before it is read, so that the read's lock holds checks of other processes
        // until this one is counted.
        db.run("add_login_failures",
               "INSERT INTO login_failures(user_id, failures, last_failure) VALUES($1, 0, 0) "
               "ON CONFLICT (user_id) DO NOTHING",
               {id});
        kept = failuresFrom(db.run("lock_login_failures",
                                   "SELECT failures, last_failure, locked FROM login_failures "
                                   "WHERE user_id = $1 FOR UPDATE",
                                   {id}));
        // `change` works on a copy, so edits made by a callback that then returns false do not
        // reach the returned value.
        LoginFailures changed = kept;
        if (!change(changed)) return;
        db.run("set_login_failures",
               "UPDATE login_failures SET failures = $2, last_failure = $3, locked = $4 WHERE user_id = $1",
               {id, std::to_string(changed.failures), str(changed.lastFailure), changed.locked ? "1" : "0"});
        kept = changed;
    });
    return kept;
}

// A plain read: it takes no row lock and adds no row, so the result may be out of date by the time
// it is used. Decisions that depend on the count belong in updateLoginFailures.
LoginFailures PostgresStorage::loginFailures(std::int64_t userId) {
    LoginFailures found;
    transaction([&](PostgresConnection& db) {
        found = failuresFrom(db.run(
            "login_failures", "SELECT failures, last_failure, locked FROM login_failures WHERE user_id = $1",
            {str(userId)}));
    });
    return found;
}

// Removing the row is enough to reset the account: loginFailures then gives a default record, and
// updateLoginFailures inserts a row of zeros again when it next needs one.
void PostgresStorage::clearLoginFailures(std::int64_t userId) {
    transaction([&](PostgresConnection& db) {
        db.run("drop_login_failures", "DELETE FROM login_failures WHERE user_id = $1", {str(userId)});
    });
}

// The inner join leaves out pupils who have no login_failures row, which fits clearLoginFailures
// dropping the row to unlock an account.
std::vector<std::int64_t> PostgresStorage::lockedPupils(std::int64_t classId) {
    std::vector<std::int64_t> found;
    transaction([&](PostgresConnection& db) {
        auto rows =
            db.run("locked_pupils",
                   "SELECT p.user_id FROM class_pupils p JOIN login_failures f ON f.user_id = p.user_id "
                   "WHERE p.class_id = $1 AND f.locked <> 0 ORDER BY p.user_id",
                   {str(classId)});
        for (int row = 0; row < rows.size(); ++row)
            found.push_back(rows.integer(row, 0));
    });
    return found;
}
