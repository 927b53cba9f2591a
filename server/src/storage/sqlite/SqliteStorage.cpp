#include "SqliteStorage.h"

#include "InputRules.h"
#include "SchemaMigrations.h"
#include "SqliteStatement.h"
#include "SqliteStatementCache.h"

#include <sqlite3.h>

namespace {
UserRecord userFrom(const SqliteStatement& row) {
    return UserRecord{row.integer(0), row.text(1), row.text(2), row.text(3)};
}
} // namespace

SqliteStorage::SqliteStorage(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open database " + path + ": " + message);
    }
    try {
        sqlite3_busy_timeout(db_, 5000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
        migrate();
        statements_ = std::make_unique<SqliteStatementCache>(db_);
    } catch (...) {
        // No destructor runs for a constructor that throws: a refused file is let go here.
        sqlite3_close(db_);
        throw;
    }
}

void SqliteStorage::migrate() {
    exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    // A step that makes a table again drops the old one while others still refer to it; every
    // row goes back with its id, so the references hold again when the step is done. SQLite takes
    // this switch only outside a transaction.
    exec("PRAGMA foreign_keys=OFF");
    transaction([this] {
        std::int64_t current = 0;
        { // finished before the steps: SQLite drops no table while a statement reads
            SqliteStatement select(db_, "SELECT coalesce(max(version), 0) FROM schema_version");
            select.step();
            current = select.integer(0);
        }
        if (current > SchemaMigrations::latest())
            throw StorageError("the database was made by a newer vidora-server (schema " +
                               std::to_string(current) + ")");
        for (const SchemaMigration& step : SchemaMigrations::all())
            if (step.version > current) exec(step.sqlite);
        exec("DELETE FROM schema_version");
        SqliteStatement(db_, "INSERT INTO schema_version(version) VALUES(?)")
            .bind(1, static_cast<std::int64_t>(SchemaMigrations::latest()))
            .run();
    });
    exec("PRAGMA foreign_keys=ON");
}

void SqliteStorage::transaction(const std::function<void()>& work) {
    exec("BEGIN IMMEDIATE");
    try {
        work();
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    exec("COMMIT");
}

SqliteStorage::~SqliteStorage() {
    statements_.reset();
    sqlite3_close(db_);
}

void SqliteStorage::exec(const char* sql) {
    char* error = nullptr;
    if (int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error); rc != SQLITE_OK) {
        std::string message = error ? error : "unknown";
        sqlite3_free(error);
        if (rc == SQLITE_FULL) throw StorageFullError("sqlite: " + message);
        throw StorageError("sqlite: " + message);
    }
}

std::int64_t SqliteStorage::lastId() const {
    return sqlite3_last_insert_rowid(db_);
}

std::optional<std::int64_t> SqliteStorage::createUser(const std::string& name, const std::string& email,
                                                      const std::string& passwordHash, std::int64_t now) {
    std::lock_guard lock(mutex_);
    SqliteStatement insert(
        db_, "INSERT OR IGNORE INTO users(name, name_key, email, password_hash, created, last_login) "
             "VALUES(?, ?, ?, ?, ?, ?)");
    insert.bind(1, name).bind(2, InputRules::nameKey(name)).bind(3, email).bind(4, passwordHash);
    insert.bind(5, now).bind(6, now).run();
    if (sqlite3_changes(db_) == 0) return std::nullopt;
    return lastId();
}

std::vector<UserRecord> SqliteStorage::users(const char* sql, const std::string& key) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(*statements_, sql);
    select.bind(1, key);
    std::vector<UserRecord> found;
    while (select.step())
        found.push_back(userFrom(select));
    return found;
}

std::optional<UserRecord> SqliteStorage::findUserByName(const std::string& name) {
    auto found = users("SELECT id, name, email, password_hash FROM users WHERE name_key = ?",
                       InputRules::nameKey(name));
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::optional<UserRecord> SqliteStorage::findUserById(std::int64_t id) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(*statements_, "SELECT id, name, email, password_hash FROM users WHERE id = ?");
    select.bind(1, id);
    if (!select.step()) return std::nullopt;
    return userFrom(select);
}

std::vector<UserRecord> SqliteStorage::findUsersByEmail(const std::string& email) {
    return users(
        "SELECT id, name, email, password_hash FROM users WHERE email = ? COLLATE NOCASE ORDER BY id", email);
}

void SqliteStorage::setPasswordHash(std::int64_t userId, const std::string& passwordHash) {
    std::lock_guard lock(mutex_);
    transaction([&] {
        SqliteStatement(db_, "UPDATE users SET password_hash = ? WHERE id = ?")
            .bind(1, passwordHash)
            .bind(2, userId)
            .run();
        // Whoever knew the old password, or held a link to set a new one, is out.
        for (const char* sql :
             {"DELETE FROM web_sessions WHERE user_id = ?", "DELETE FROM app_keys WHERE user_id = ?",
              "DELETE FROM reset_tokens WHERE user_id = ?", "DELETE FROM login_failures WHERE user_id = ?"})
            SqliteStatement(db_, sql).bind(1, userId).run();
    });
}

void SqliteStorage::noteLogin(std::int64_t userId, std::int64_t now) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "UPDATE users SET last_login = ? WHERE id = ?").bind(1, now).bind(2, userId).run();
}

std::vector<std::int64_t> SqliteStorage::idleUsers(std::int64_t idleSince, std::size_t limit) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, "SELECT id FROM users WHERE last_login <= ? ORDER BY last_login, id LIMIT ?");
    select.bind(1, idleSince).bind(2, static_cast<std::int64_t>(limit));
    std::vector<std::int64_t> found;
    while (select.step())
        found.push_back(select.integer(0));
    return found;
}

std::vector<std::string> SqliteStorage::texts(const char* sql, std::int64_t key) {
    SqliteStatement select(db_, sql);
    select.bind(1, key);
    std::vector<std::string> found;
    while (select.step())
        found.push_back(select.text(0));
    return found;
}

std::optional<RemovedAccount> SqliteStorage::deleteIdleUser(std::int64_t userId, std::int64_t idleSince) {
    std::lock_guard lock(mutex_);
    std::optional<RemovedAccount> removed;
    transaction([&] {
        std::string nameKey;
        {
            SqliteStatement check(db_, "SELECT name_key FROM users WHERE id = ? AND last_login <= ?");
            check.bind(1, userId).bind(2, idleSince);
            if (!check.step()) return; // gone, or logged in since the list was made
            nameKey = check.text(0);
        }
        RemovedAccount account{userId, {}, {}};
        account.imageFiles = texts("SELECT file FROM images WHERE owner_id = ?1 OR project_id IN "
                                   "(SELECT id FROM projects WHERE owner_id = ?1)",
                                   userId);
        account.soundFiles = texts("SELECT file FROM sounds WHERE owner_id = ?", userId);
        for (const char* sql :
             {"DELETE FROM images WHERE owner_id = ?1 OR project_id IN "
              "(SELECT id FROM projects WHERE owner_id = ?1)",
              "DELETE FROM scenes WHERE project_id IN (SELECT id FROM projects WHERE owner_id = ?)",
              "DELETE FROM gallery_films WHERE project_id IN (SELECT id FROM projects WHERE owner_id = ?1) "
              "OR "
              "class_id IN (SELECT id FROM classes WHERE teacher_id = ?1)",
              "DELETE FROM galleries WHERE class_id IN (SELECT id FROM classes WHERE teacher_id = ?)",
              "DELETE FROM class_pupils WHERE user_id = ?1 OR class_id IN (SELECT id FROM classes WHERE "
              "teacher_id = ?1)",
              "DELETE FROM classes WHERE teacher_id = ?", "DELETE FROM account_roles WHERE user_id = ?",
              "DELETE FROM projects WHERE owner_id = ?", "DELETE FROM sounds WHERE owner_id = ?",
              "DELETE FROM reset_tokens WHERE user_id = ?", "DELETE FROM web_sessions WHERE user_id = ?",
              "DELETE FROM app_keys WHERE user_id = ?", "DELETE FROM login_failures WHERE user_id = ?",
              "DELETE FROM users WHERE id = ?"})
            SqliteStatement(db_, sql).bind(1, userId).run();
        clearAccountAttemptsLocked(nameKey);
        removed = std::move(account);
    });
    return removed;
}

void SqliteStorage::addAppKey(std::int64_t userId, const std::string& keyDigest, std::int64_t now,
                              std::size_t keepNewest) {
    std::lock_guard lock(mutex_);
    transaction([&] {
        SqliteStatement(db_, "INSERT INTO app_keys(user_id, digest, created) VALUES(?, ?, ?)")
            .bind(1, userId)
            .bind(2, keyDigest)
            .bind(3, now)
            .run();
        SqliteStatement(db_, "DELETE FROM app_keys WHERE user_id = ?1 AND id NOT IN "
                             "(SELECT id FROM app_keys WHERE user_id = ?1 ORDER BY id DESC LIMIT ?2)")
            .bind(1, userId)
            .bind(2, static_cast<std::int64_t>(keepNewest))
            .run();
    });
}

bool SqliteStorage::isAppKey(std::int64_t userId, const std::string& keyDigest) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(*statements_, "SELECT 1 FROM app_keys WHERE digest = ? AND user_id = ?");
    select.bind(1, keyDigest).bind(2, userId);
    return select.step();
}

bool SqliteStorage::revokeAppKey(std::int64_t userId, const std::string& keyDigest) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "DELETE FROM app_keys WHERE digest = ? AND user_id = ?")
        .bind(1, keyDigest)
        .bind(2, userId)
        .run();
    return sqlite3_changes(db_) > 0;
}

int SqliteStorage::revokeAppKeys(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "DELETE FROM app_keys WHERE user_id = ?").bind(1, userId).run();
    return sqlite3_changes(db_);
}

void SqliteStorage::addResetToken(std::int64_t userId, const std::string& tokenDigest, std::int64_t expires) {
    std::lock_guard lock(mutex_);
    transaction([&] {
        SqliteStatement(db_, "DELETE FROM reset_tokens WHERE expires < ?").bind(1, expires - 86400).run();
        SqliteStatement(db_, "INSERT INTO reset_tokens(digest, user_id, expires) VALUES(?, ?, ?)")
            .bind(1, tokenDigest)
            .bind(2, userId)
            .bind(3, expires)
            .run();
    });
}

std::optional<std::int64_t> SqliteStorage::takeResetToken(const std::string& tokenDigest, std::int64_t now) {
    std::lock_guard lock(mutex_);
    std::optional<std::int64_t> taken;
    transaction([&] {
        SqliteStatement select(db_, "SELECT user_id, expires FROM reset_tokens WHERE digest = ?");
        select.bind(1, tokenDigest);
        if (!select.step()) return;
        std::int64_t userId = select.integer(0);
        if (select.integer(1) < now) {
            SqliteStatement(db_, "DELETE FROM reset_tokens WHERE digest = ?").bind(1, tokenDigest).run();
            return;
        }
        // One link used voids every other of the account, older and newer.
        SqliteStatement(db_, "DELETE FROM reset_tokens WHERE user_id = ?").bind(1, userId).run();
        taken = userId;
    });
    return taken;
}

std::int64_t SqliteStorage::createProject(std::int64_t ownerId, const std::string& title,
                                          const std::string& format, std::int64_t now) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "INSERT INTO projects(owner_id, title, format, created) VALUES(?, ?, ?, ?)")
        .bind(1, ownerId)
        .bind(2, title)
        .bind(3, format)
        .bind(4, now)
        .run();
    return lastId();
}

std::optional<ProjectRecord> SqliteStorage::findProject(std::int64_t id) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(*statements_,
                           "SELECT id, owner_id, title, format, mixer, timeline, public, groups_text "
                           "FROM projects WHERE id = ?");
    select.bind(1, id);
    if (!select.step()) return std::nullopt;
    return ProjectRecord{select.integer(0),
                         select.integer(1),
                         select.text(2),
                         select.text(3),
                         select.text(4),
                         select.text(5),
                         static_cast<int>(select.integer(6)),
                         select.text(7)};
}

void SqliteStorage::saveProject(const ProjectRecord& project, std::int64_t now) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "UPDATE projects SET title = ?, format = ?, mixer = ?, timeline = ?, public = ?, "
                         "groups_text = ?, saved = ?, summary_first_image = NULL, summary_frames = NULL, "
                         "summary_seconds = NULL WHERE id = ? AND owner_id = ?")
        .bind(1, project.title)
        .bind(2, project.format)
        .bind(3, project.mixer)
        .bind(4, project.timeline)
        .bind(5, static_cast<std::int64_t>(project.isPublic))
        .bind(6, project.groups)
        .bind(7, now)
        .bind(8, project.id)
        .bind(9, project.ownerId)
        .run();
}

std::int64_t SqliteStorage::createScene(std::int64_t projectId, const std::string& title) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "INSERT INTO scenes(project_id, title) VALUES(?, ?)")
        .bind(1, projectId)
        .bind(2, title)
        .run();
    return lastId();
}

std::optional<SceneRecord> SqliteStorage::findScene(std::int64_t id) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, "SELECT id, project_id, title FROM scenes WHERE id = ?");
    select.bind(1, id);
    if (!select.step()) return std::nullopt;
    return SceneRecord{select.integer(0), select.integer(1), select.text(2)};
}

std::int64_t SqliteStorage::createSound(std::int64_t ownerId, int categoryId, const std::string& title,
                                        const std::string& file) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "INSERT INTO sounds(owner_id, category, title, file) VALUES(?, ?, ?, ?)")
        .bind(1, ownerId)
        .bind(2, static_cast<std::int64_t>(categoryId))
        .bind(3, title)
        .bind(4, file)
        .run();
    return lastId();
}

std::optional<MediaRecord> SqliteStorage::findSound(std::int64_t id) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, "SELECT id, owner_id, file FROM sounds WHERE id = ?");
    select.bind(1, id);
    if (!select.step()) return std::nullopt;
    return MediaRecord{select.integer(0), select.integer(1), 0, 0, select.text(2)};
}

std::int64_t SqliteStorage::createImage(std::int64_t ownerId, std::int64_t projectId, std::int64_t sceneId,
                                        const std::string& format, const std::string& file) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_,
                    "INSERT INTO images(owner_id, project_id, scene_id, format, file) VALUES(?, ?, ?, ?, ?)")
        .bind(1, ownerId)
        .bind(2, projectId)
        .bind(3, sceneId)
        .bind(4, format)
        .bind(5, file)
        .run();
    return lastId();
}

std::optional<MediaRecord> SqliteStorage::findImage(std::int64_t id) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, "SELECT id, owner_id, project_id, scene_id, file FROM images WHERE id = ?");
    select.bind(1, id);
    if (!select.step()) return std::nullopt;
    return MediaRecord{select.integer(0), select.integer(1), select.integer(2), select.integer(3),
                       select.text(4)};
}

void SqliteStorage::addLogEntry(const LogRecord& entry, std::size_t keepNewest) {
    std::lock_guard lock(mutex_);
    transaction([&] {
        SqliteStatement(db_, "INSERT INTO log_entries(time, address, message) VALUES(?, ?, ?)")
            .bind(1, entry.time)
            .bind(2, entry.address)
            .bind(3, entry.message)
            .run();
        std::int64_t newest = lastId();
        if (newest % 100 == 0) // trimming now and then keeps the insert cheap
            SqliteStatement(db_, "DELETE FROM log_entries WHERE id <= ?")
                .bind(1, newest - static_cast<std::int64_t>(keepNewest))
                .run();
    });
}

std::vector<LogRecord> SqliteStorage::newestLogEntries(std::size_t count) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, "SELECT time, address, message FROM log_entries ORDER BY id DESC LIMIT ?");
    select.bind(1, static_cast<std::int64_t>(count));
    std::vector<LogRecord> found;
    while (select.step())
        found.push_back(LogRecord{select.integer(0), select.text(1), select.text(2)});
    return found;
}

void SqliteStorage::addAttempt(const std::string& key, std::int64_t now, std::int64_t forgetBefore) {
    std::lock_guard lock(mutex_);
    transaction([&] {
        SqliteStatement(db_, "DELETE FROM attempts WHERE at <= ?").bind(1, forgetBefore).run();
        SqliteStatement(db_, "INSERT INTO attempts(attempt_key, at) VALUES(?, ?)")
            .bind(1, key)
            .bind(2, now)
            .run();
    });
}

int SqliteStorage::countAttempts(const std::string& key, std::int64_t after) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, "SELECT count(*) FROM attempts WHERE attempt_key = ? AND at > ?");
    select.bind(1, key).bind(2, after).step();
    return static_cast<int>(select.integer(0));
}

void SqliteStorage::clearAttempts(const std::string& key) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "DELETE FROM attempts WHERE attempt_key = ?").bind(1, key).run();
}

void SqliteStorage::clearAccountAttempts(const std::string& nameKey) {
    std::lock_guard lock(mutex_);
    clearAccountAttemptsLocked(nameKey);
}

void SqliteStorage::clearAccountAttemptsLocked(const std::string& nameKey) {
    const std::string prefix = accountAttemptKey(nameKey, "");
    SqliteStatement(db_, "DELETE FROM attempts WHERE substr(attempt_key, 1, length(?1)) = ?1")
        .bind(1, prefix)
        .run();
}

bool SqliteStorage::claimRender(const std::string& folder, std::int64_t now, std::int64_t staleBefore) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "INSERT INTO render_claims(folder, started) VALUES(?, ?) ON CONFLICT(folder) "
                         "DO UPDATE SET started = excluded.started WHERE render_claims.started <= ?")
        .bind(1, folder)
        .bind(2, now)
        .bind(3, staleBefore)
        .run();
    return sqlite3_changes(db_) == 1;
}

void SqliteStorage::releaseRender(const std::string& folder) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "DELETE FROM render_claims WHERE folder = ?").bind(1, folder).run();
}

std::optional<std::int64_t> SqliteStorage::addRenderBytes(const std::string& folder, std::int64_t delta,
                                                          std::int64_t limit, std::int64_t now) {
    std::lock_guard lock(mutex_);
    if (delta > limit) return std::nullopt;
    SqliteStatement upsert(db_, "INSERT INTO render_bytes(folder, bytes, first_seen) VALUES(?, max(?, 0), ?) "
                                "ON CONFLICT(folder) DO UPDATE SET bytes = max(render_bytes.bytes + ?, 0) "
                                "WHERE render_bytes.bytes + ? <= ? RETURNING bytes");
    upsert.bind(1, folder).bind(2, delta).bind(3, now).bind(4, delta).bind(5, delta).bind(6, limit);
    if (!upsert.step()) return std::nullopt;
    std::int64_t total = upsert.integer(0);
    upsert.run();
    return total;
}

void SqliteStorage::forgetRenderFolders(std::int64_t before) {
    std::lock_guard lock(mutex_);
    transaction([&] {
        SqliteStatement(db_, "DELETE FROM render_bytes WHERE first_seen <= ?").bind(1, before).run();
        SqliteStatement(db_, "DELETE FROM render_claims WHERE started <= ?").bind(1, before).run();
    });
}

bool SqliteStorage::claimTask(const std::string& task, std::int64_t now, std::int64_t interval) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "INSERT INTO periodic_tasks(task, last_run) VALUES(?, ?) ON CONFLICT(task) "
                         "DO UPDATE SET last_run = excluded.last_run WHERE periodic_tasks.last_run <= ?")
        .bind(1, task)
        .bind(2, now)
        .bind(3, now - interval)
        .run();
    return sqlite3_changes(db_) == 1;
}
