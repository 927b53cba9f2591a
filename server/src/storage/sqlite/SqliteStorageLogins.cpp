// The records of logins: ending every login of an account, and its failed logins from every address.
#include "SqliteStorage.h"

#include "SqliteStatement.h"

#include <sqlite3.h>

void SqliteStorage::endAllLogins(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    // Browser sessions and app keys end in one transaction, so that one kind cannot stay alive
    // because deleting the other failed.
    transaction([&] {
        for (const char* sql :
             {"DELETE FROM web_sessions WHERE user_id = ?", "DELETE FROM app_keys WHERE user_id = ?"})
            SqliteStatement(db_, sql).bind(1, userId).run();
    });
}

namespace {
// Takes no lock itself, because both callers already hold mutex_. An account without a row has no
// failures, which the empty record stands for.
LoginFailures failuresOf(sqlite3* db, std::int64_t userId) {
    SqliteStatement select(db, "SELECT failures, last_failure, locked FROM login_failures WHERE user_id = ?");
    select.bind(1, userId);
    if (!select.step()) return {};
    return LoginFailures{static_cast<int>(select.integer(0)), select.integer(1), select.integer(2) != 0};
}
} // namespace

// Reading, changing and writing happen under one lock, so two failures at the same time cannot
// both count from the same number: 2 becomes 3 and then 4. The callback edits a copy and returns
// false to leave the table as it is. The result is the state that the table then holds.
LoginFailures SqliteStorage::updateLoginFailures(std::int64_t userId,
                                                 const std::function<bool(LoginFailures&)>& change) {
    std::lock_guard lock(mutex_);
    LoginFailures kept;
    transaction([&] {
        kept = failuresOf(db_, userId);
        LoginFailures changed = kept;
        if (!change(changed)) return;
        SqliteStatement(
            db_, "INSERT INTO login_failures(user_id, failures, last_failure, locked) VALUES(?, ?, ?, ?) "
                 "ON CONFLICT(user_id) DO UPDATE SET failures = excluded.failures, "
                 "last_failure = excluded.last_failure, locked = excluded.locked")
            .bind(1, userId)
            .bind(2, static_cast<std::int64_t>(changed.failures))
            .bind(3, changed.lastFailure)
            .bind(4, static_cast<std::int64_t>(changed.locked ? 1 : 0))
            .run();
        kept = changed;
    });
    return kept;
}

LoginFailures SqliteStorage::loginFailures(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    return failuresOf(db_, userId);
}

// The lock is a column of the same row, so deleting the row also unlocks the account.
void SqliteStorage::clearLoginFailures(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "DELETE FROM login_failures WHERE user_id = ?").bind(1, userId).run();
}

// The join leaves out pupils without a failure row, and the filter those who have failures but are
// not locked.
std::vector<std::int64_t> SqliteStorage::lockedPupils(std::int64_t classId) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(
        db_, "SELECT p.user_id FROM class_pupils p JOIN login_failures f ON f.user_id = p.user_id "
             "WHERE p.class_id = ? AND f.locked <> 0 ORDER BY p.user_id");
    select.bind(1, classId);
    std::vector<std::int64_t> found;
    while (select.step())
        found.push_back(select.integer(0));
    return found;
}
