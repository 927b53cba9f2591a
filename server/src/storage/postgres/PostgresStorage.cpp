#include "PostgresStorage.h"

#include "InputRules.h"
#include "SchemaMigrations.h"

namespace {
std::string str(std::int64_t value) {
    return std::to_string(value);
}

UserRecord userFrom(const PostgresRows& rows, int row) {
    return UserRecord{rows.integer(row, 0), rows.text(row, 1), rows.text(row, 2), rows.text(row, 3)};
}

// Every key of an account's failed logins begins with the same text, whatever the address.
const char* kClearAccountAttempts =
    "DELETE FROM attempts WHERE substr(attempt_key, 1, length($1::text)) = $1";

// Serialises the schema steps of processes that start at the same moment.
const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7306010001)";
} // namespace

PostgresStorage::PostgresStorage(const std::string& conninfo, int poolSize) {
    for (int i = 0; i < std::max(poolSize, 1); ++i) {
        all_.push_back(std::make_unique<PostgresConnection>(conninfo));
        free_.push_back(all_.back().get());
    }
    migrate();
}

PostgresStorage::~PostgresStorage() = default;

template <typename Work>
auto PostgresStorage::with(Work work) -> decltype(work(std::declval<PostgresConnection&>())) {
    PostgresConnection* connection = nullptr;
    {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !free_.empty(); });
        connection = free_.back();
        free_.pop_back();
    }
    struct Return {
        PostgresStorage& self;
        PostgresConnection* connection;
        ~Return() {
            {
                std::lock_guard lock(self.mutex_);
                self.free_.push_back(connection);
            }
            self.released_.notify_one();
        }
    } giveBack{*this, connection};
    connection->ensureOpen();
    return work(*connection);
}

void PostgresStorage::transaction(const std::function<void(PostgresConnection&)>& work) {
    with([&](PostgresConnection& db) {
        db.begin();
        try {
            work(db);
            db.commit();
        } catch (...) {
            db.rollback();
            throw;
        }
    });
}

void PostgresStorage::migrate() {
    transaction([](PostgresConnection& db) {
        db.exec(kMigrationLock);
        db.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
        std::int64_t current =
            db.run("version", "SELECT coalesce(max(version), 0) FROM schema_version", {}).integer(0, 0);
        if (current > SchemaMigrations::latest())
            throw StorageError("the database was made by a newer vidora-server (schema " + str(current) +
                               ")");
        for (const SchemaMigration& step : SchemaMigrations::all())
            if (step.version > current) db.exec(step.postgres);
        db.exec("DELETE FROM schema_version");
        db.run("set_version", "INSERT INTO schema_version(version) VALUES($1)",
               {str(SchemaMigrations::latest())});
    });
}

std::optional<std::int64_t> PostgresStorage::createUser(const std::string& name, const std::string& email,
                                                        const std::string& passwordHash, std::int64_t now) {
    auto rows = with([&](PostgresConnection& db) {
        return db.run("create_user",
                      "INSERT INTO users(name, name_key, email, password_hash, created, last_login) "
                      "VALUES($1, $2, $3, $4, $5, $5) ON CONFLICT (name_key) DO NOTHING RETURNING id",
                      {name, InputRules::nameKey(name), email, passwordHash, str(now)});
    });
    if (rows.size() == 0) return std::nullopt;
    return rows.integer(0, 0);
}

std::vector<UserRecord> PostgresStorage::users(const char* name, const char* sql, const std::string& key) {
    auto rows = with([&](PostgresConnection& db) { return db.run(name, sql, {key}); });
    std::vector<UserRecord> found;
    for (int row = 0; row < rows.size(); ++row)
        found.push_back(userFrom(rows, row));
    return found;
}

std::optional<UserRecord> PostgresStorage::findUserByName(const std::string& name) {
    auto found = users("user_by_name", "SELECT id, name, email, password_hash FROM users WHERE name_key = $1",
                       InputRules::nameKey(name));
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::optional<UserRecord> PostgresStorage::findUserById(std::int64_t id) {
    auto found = users("user_by_id", "SELECT id, name, email, password_hash FROM users WHERE id = $1::bigint",
                       str(id));
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<UserRecord> PostgresStorage::findUsersByEmail(const std::string& email) {
    return users("users_by_email",
                 "SELECT id, name, email, password_hash FROM users "
                 "WHERE lower(email COLLATE \"C\") = lower($1 COLLATE \"C\") ORDER BY id",
                 email);
}

void PostgresStorage::setPasswordHash(std::int64_t userId, const std::string& passwordHash) {
    transaction([&](PostgresConnection& db) {
        const std::string id = str(userId);
        db.run("set_password", "UPDATE users SET password_hash = $1 WHERE id = $2", {passwordHash, id});
        // Whoever knew the old password, or held a link to set a new one, is out.
        db.run("drop_user_sessions", "DELETE FROM web_sessions WHERE user_id = $1", {id});
        db.run("drop_user_keys", "DELETE FROM app_keys WHERE user_id = $1", {id});
        db.run("drop_user_tokens", "DELETE FROM reset_tokens WHERE user_id = $1", {id});
        db.run("drop_login_failures", "DELETE FROM login_failures WHERE user_id = $1", {id});
    });
}

void PostgresStorage::noteLogin(std::int64_t userId, std::int64_t now) {
    with([&](PostgresConnection& db) {
        db.run("note_login", "UPDATE users SET last_login = $1 WHERE id = $2", {str(now), str(userId)});
    });
}

std::vector<std::int64_t> PostgresStorage::idleUsers(std::int64_t idleSince, std::size_t limit) {
    auto rows = with([&](PostgresConnection& db) {
        return db.run("idle_users",
                      "SELECT id FROM users WHERE last_login <= $1 ORDER BY last_login, id LIMIT $2",
                      {str(idleSince), str(static_cast<std::int64_t>(limit))});
    });
    std::vector<std::int64_t> found;
    for (int row = 0; row < rows.size(); ++row)
        found.push_back(rows.integer(row, 0));
    return found;
}

std::optional<RemovedAccount> PostgresStorage::deleteIdleUser(std::int64_t userId, std::int64_t idleSince) {
    std::optional<RemovedAccount> removed;
    transaction([&](PostgresConnection& db) {
        // The row lock makes a login at this moment wait, and then find the account gone.
        auto check = db.run("lock_idle_user",
                            "SELECT name_key FROM users WHERE id = $1 AND last_login <= $2 FOR UPDATE",
                            {str(userId), str(idleSince)});
        if (check.size() == 0) return; // gone, or logged in since the list was made
        const std::string id = str(userId);
        RemovedAccount account{userId, {}, {}};
        auto images = db.run("owned_images",
                             "SELECT file FROM images WHERE owner_id = $1 OR project_id IN "
                             "(SELECT id FROM projects WHERE owner_id = $1)",
                             {id});
        for (int row = 0; row < images.size(); ++row)
            account.imageFiles.push_back(images.text(row, 0));
        auto sounds = db.run("owned_sounds", "SELECT file FROM sounds WHERE owner_id = $1", {id});
        for (int row = 0; row < sounds.size(); ++row)
            account.soundFiles.push_back(sounds.text(row, 0));
        db.run("drop_owned_images",
               "DELETE FROM images WHERE owner_id = $1 OR project_id IN (SELECT id FROM projects WHERE "
               "owner_id = $1)",
               {id});
        db.run("drop_owned_scenes",
               "DELETE FROM scenes WHERE project_id IN (SELECT id FROM projects WHERE owner_id = $1)", {id});
        db.run(
            "drop_owned_gallery_films",
            "DELETE FROM gallery_films WHERE project_id IN (SELECT id FROM projects WHERE owner_id = $1) OR "
            "class_id IN (SELECT id FROM classes WHERE teacher_id = $1)",
            {id});
        db.run("drop_owned_galleries",
               "DELETE FROM galleries WHERE class_id IN (SELECT id FROM classes WHERE teacher_id = $1)",
               {id});
        db.run("drop_memberships",
               "DELETE FROM class_pupils WHERE user_id = $1 OR class_id IN (SELECT id FROM classes WHERE "
               "teacher_id = $1)",
               {id});
        db.run("drop_owned_classes", "DELETE FROM classes WHERE teacher_id = $1", {id});
        db.run("drop_user_role", "DELETE FROM account_roles WHERE user_id = $1", {id});
        db.run("drop_owned_projects", "DELETE FROM projects WHERE owner_id = $1", {id});
        db.run("drop_owned_sounds", "DELETE FROM sounds WHERE owner_id = $1", {id});
        db.run("drop_user_tokens", "DELETE FROM reset_tokens WHERE user_id = $1", {id});
        db.run("drop_user_sessions", "DELETE FROM web_sessions WHERE user_id = $1", {id});
        db.run("drop_user_keys", "DELETE FROM app_keys WHERE user_id = $1", {id});
        db.run("drop_login_failures", "DELETE FROM login_failures WHERE user_id = $1", {id});
        db.run("drop_user_attempts", kClearAccountAttempts, {accountAttemptKey(check.text(0, 0), "")});
        db.run("drop_user", "DELETE FROM users WHERE id = $1", {id});
        removed = std::move(account);
    });
    return removed;
}

void PostgresStorage::addAppKey(std::int64_t userId, const std::string& keyDigest, std::int64_t now,
                                std::size_t keepNewest) {
    transaction([&](PostgresConnection& db) {
        db.run("add_app_key", "INSERT INTO app_keys(user_id, digest, created) VALUES($1, $2, $3)",
               {str(userId), keyDigest, str(now)});
        db.run("drop_old_app_keys",
               "DELETE FROM app_keys WHERE user_id = $1 AND id NOT IN "
               "(SELECT id FROM app_keys WHERE user_id = $1 ORDER BY id DESC LIMIT $2)",
               {str(userId), str(static_cast<std::int64_t>(keepNewest))});
    });
}

bool PostgresStorage::isAppKey(std::int64_t userId, const std::string& keyDigest) {
    return with([&](PostgresConnection& db) {
        return db.run("is_app_key", "SELECT 1 FROM app_keys WHERE digest = $1 AND user_id = $2",
                      {keyDigest, str(userId)})
                   .size() > 0;
    });
}

bool PostgresStorage::revokeAppKey(std::int64_t userId, const std::string& keyDigest) {
    return with([&](PostgresConnection& db) {
        return db.run("revoke_app_key", "DELETE FROM app_keys WHERE digest = $1 AND user_id = $2",
                      {keyDigest, str(userId)})
                   .affected() > 0;
    });
}

int PostgresStorage::revokeAppKeys(std::int64_t userId) {
    return with([&](PostgresConnection& db) {
        return static_cast<int>(
            db.run("revoke_app_keys", "DELETE FROM app_keys WHERE user_id = $1", {str(userId)}).affected());
    });
}

void PostgresStorage::addResetToken(std::int64_t userId, const std::string& tokenDigest,
                                    std::int64_t expires) {
    transaction([&](PostgresConnection& db) {
        db.run("drop_old_tokens", "DELETE FROM reset_tokens WHERE expires < $1", {str(expires - 86400)});
        db.run("add_token", "INSERT INTO reset_tokens(digest, user_id, expires) VALUES($1, $2, $3)",
               {tokenDigest, str(userId), str(expires)});
    });
}

std::optional<std::int64_t> PostgresStorage::takeResetToken(const std::string& tokenDigest,
                                                            std::int64_t now) {
    // Taken in one statement: two processes given the same link cannot both use it. A valid link
    // used voids every other of the account, older and newer.
    auto rows = with([&](PostgresConnection& db) {
        return db.run(
            "take_token",
            "WITH taken AS (DELETE FROM reset_tokens WHERE digest = $1 RETURNING user_id, expires), "
            "others AS (DELETE FROM reset_tokens WHERE digest <> $1 AND user_id IN (SELECT user_id "
            "FROM taken WHERE expires >= $2)) SELECT user_id, expires FROM taken",
            {tokenDigest, str(now)});
    });
    if (rows.size() == 0 || rows.integer(0, 1) < now) return std::nullopt;
    return rows.integer(0, 0);
}

std::int64_t PostgresStorage::createProject(std::int64_t ownerId, const std::string& title,
                                            const std::string& format, std::int64_t now) {
    return with([&](PostgresConnection& db) {
        return db
            .run("create_project",
                 "INSERT INTO projects(owner_id, title, format, created) VALUES($1, $2, $3, $4) RETURNING id",
                 {str(ownerId), title, format, str(now)})
            .integer(0, 0);
    });
}

std::optional<ProjectRecord> PostgresStorage::findProject(std::int64_t id) {
    auto rows = with([&](PostgresConnection& db) {
        return db.run("find_project",
                      "SELECT id, owner_id, title, format, mixer, timeline, \"public\", groups_text "
                      "FROM projects WHERE id = $1",
                      {str(id)});
    });
    if (rows.size() == 0) return std::nullopt;
    return ProjectRecord{rows.integer(0, 0),
                         rows.integer(0, 1),
                         rows.text(0, 2),
                         rows.text(0, 3),
                         rows.text(0, 4),
                         rows.text(0, 5),
                         static_cast<int>(rows.integer(0, 6)),
                         rows.text(0, 7)};
}

void PostgresStorage::saveProject(const ProjectRecord& project, std::int64_t now) {
    with([&](PostgresConnection& db) {
        db.run("save_project",
               "UPDATE projects SET title = $1, format = $2, mixer = $3, timeline = $4, \"public\" = $5, "
               "groups_text = $6, saved = $7, summary_first_image = NULL, summary_frames = NULL, "
               "summary_seconds = NULL WHERE id = $8 AND owner_id = $9",
               {project.title, project.format, project.mixer, project.timeline, str(project.isPublic),
                project.groups, str(now), str(project.id), str(project.ownerId)});
    });
}

std::int64_t PostgresStorage::createScene(std::int64_t projectId, const std::string& title) {
    return with([&](PostgresConnection& db) {
        return db
            .run("create_scene", "INSERT INTO scenes(project_id, title) VALUES($1, $2) RETURNING id",
                 {str(projectId), title})
            .integer(0, 0);
    });
}

std::optional<SceneRecord> PostgresStorage::findScene(std::int64_t id) {
    auto rows = with([&](PostgresConnection& db) {
        return db.run("find_scene", "SELECT id, project_id, title FROM scenes WHERE id = $1", {str(id)});
    });
    if (rows.size() == 0) return std::nullopt;
    return SceneRecord{rows.integer(0, 0), rows.integer(0, 1), rows.text(0, 2)};
}

std::int64_t PostgresStorage::createSound(std::int64_t ownerId, int categoryId, const std::string& title,
                                          const std::string& file) {
    return with([&](PostgresConnection& db) {
        return db
            .run("create_sound",
                 "INSERT INTO sounds(owner_id, category, title, file) VALUES($1, $2, $3, $4) RETURNING id",
                 {str(ownerId), str(categoryId), title, file})
            .integer(0, 0);
    });
}

std::optional<MediaRecord> PostgresStorage::findSound(std::int64_t id) {
    auto rows = with([&](PostgresConnection& db) {
        return db.run("find_sound", "SELECT id, owner_id, file FROM sounds WHERE id = $1", {str(id)});
    });
    if (rows.size() == 0) return std::nullopt;
    return MediaRecord{rows.integer(0, 0), rows.integer(0, 1), 0, 0, rows.text(0, 2)};
}

std::int64_t PostgresStorage::createImage(std::int64_t ownerId, std::int64_t projectId, std::int64_t sceneId,
                                          const std::string& format, const std::string& file) {
    return with([&](PostgresConnection& db) {
        return db
            .run("create_image",
                 "INSERT INTO images(owner_id, project_id, scene_id, format, file) "
                 "VALUES($1, $2, $3, $4, $5) RETURNING id",
                 {str(ownerId), str(projectId), str(sceneId), format, file})
            .integer(0, 0);
    });
}

std::optional<MediaRecord> PostgresStorage::findImage(std::int64_t id) {
    auto rows = with([&](PostgresConnection& db) {
        return db.run("find_image",
                      "SELECT id, owner_id, project_id, scene_id, file FROM images WHERE id = $1", {str(id)});
    });
    if (rows.size() == 0) return std::nullopt;
    return MediaRecord{rows.integer(0, 0), rows.integer(0, 1), rows.integer(0, 2), rows.integer(0, 3),
                       rows.text(0, 4)};
}

void PostgresStorage::addLogEntry(const LogRecord& entry, std::size_t keepNewest) {
    transaction([&](PostgresConnection& db) {
        std::int64_t newest =
            db.run("add_log",
                   "INSERT INTO log_entries(\"time\", address, message) VALUES($1, $2, $3) RETURNING id",
                   {str(entry.time), entry.address, entry.message})
                .integer(0, 0);
        if (newest % 100 == 0) // trimming now and then keeps the insert cheap
            db.run("trim_log", "DELETE FROM log_entries WHERE id <= $1",
                   {str(newest - static_cast<std::int64_t>(keepNewest))});
    });
}

std::vector<LogRecord> PostgresStorage::newestLogEntries(std::size_t count) {
    auto rows = with([&](PostgresConnection& db) {
        return db.run("newest_log",
                      "SELECT \"time\", address, message FROM log_entries ORDER BY id DESC LIMIT $1",
                      {str(static_cast<std::int64_t>(count))});
    });
    std::vector<LogRecord> found;
    for (int row = 0; row < rows.size(); ++row)
        found.push_back(LogRecord{rows.integer(row, 0), rows.text(row, 1), rows.text(row, 2)});
    return found;
}

void PostgresStorage::addAttempt(const std::string& key, std::int64_t now, std::int64_t forgetBefore) {
    transaction([&](PostgresConnection& db) {
        db.run("forget_attempts", "DELETE FROM attempts WHERE at <= $1", {str(forgetBefore)});
        db.run("add_attempt", "INSERT INTO attempts(attempt_key, at) VALUES($1, $2)", {key, str(now)});
    });
}

int PostgresStorage::countAttempts(const std::string& key, std::int64_t after) {
    return with([&](PostgresConnection& db) {
        return static_cast<int>(db.run("count_attempts",
                                       "SELECT count(*) FROM attempts WHERE attempt_key = $1 AND at > $2",
                                       {key, str(after)})
                                    .integer(0, 0));
    });
}

void PostgresStorage::clearAttempts(const std::string& key) {
    with([&](PostgresConnection& db) {
        db.run("clear_attempts", "DELETE FROM attempts WHERE attempt_key = $1", {key});
    });
}

void PostgresStorage::clearAccountAttempts(const std::string& nameKey) {
    with([&](PostgresConnection& db) {
        db.run("clear_account_attempts", kClearAccountAttempts, {accountAttemptKey(nameKey, "")});
    });
}

bool PostgresStorage::claimRender(const std::string& folder, std::int64_t now, std::int64_t staleBefore) {
    return with([&](PostgresConnection& db) {
        return db.run("claim_render",
                      "INSERT INTO render_claims(folder, started) VALUES($1, $2) ON CONFLICT (folder) "
                      "DO UPDATE SET started = excluded.started WHERE render_claims.started <= $3",
                      {folder, str(now), str(staleBefore)})
                   .affected() == 1;
    });
}

void PostgresStorage::releaseRender(const std::string& folder) {
    with([&](PostgresConnection& db) {
        db.run("release_render", "DELETE FROM render_claims WHERE folder = $1", {folder});
    });
}

std::optional<std::int64_t> PostgresStorage::addRenderBytes(const std::string& folder, std::int64_t delta,
                                                            std::int64_t limit, std::int64_t now) {
    if (delta > limit) return std::nullopt;
    auto rows = with([&](PostgresConnection& db) {
        return db.run(
            "add_render_bytes",
            "INSERT INTO render_bytes(folder, bytes, first_seen) VALUES($1, greatest($2::bigint, 0), $4) "
            "ON CONFLICT (folder) DO UPDATE SET bytes = greatest(render_bytes.bytes + $2::bigint, 0) "
            "WHERE render_bytes.bytes + $2::bigint <= $3::bigint RETURNING bytes",
            {folder, str(delta), str(limit), str(now)});
    });
    if (rows.size() == 0) return std::nullopt;
    return rows.integer(0, 0);
}

void PostgresStorage::forgetRenderFolders(std::int64_t before) {
    transaction([&](PostgresConnection& db) {
        db.run("forget_render_bytes", "DELETE FROM render_bytes WHERE first_seen <= $1", {str(before)});
        db.run("forget_render_claims", "DELETE FROM render_claims WHERE started <= $1", {str(before)});
    });
}

bool PostgresStorage::claimTask(const std::string& task, std::int64_t now, std::int64_t interval) {
    return with([&](PostgresConnection& db) {
        return db.run("claim_task",
                      "INSERT INTO periodic_tasks(task, last_run) VALUES($1, $2) ON CONFLICT (task) "
                      "DO UPDATE SET last_run = excluded.last_run WHERE periodic_tasks.last_run <= $3",
                      {task, str(now), str(now - interval)})
                   .affected() == 1;
    });
}
