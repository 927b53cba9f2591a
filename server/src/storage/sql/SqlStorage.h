/*
 * Declares the storage calls of the server over one SqlDatabase, without naming a backend in any
 * signature. The calls can reach a connection through two private templates: `with` for work that
 * needs no transaction of its own, and `transaction` for steps that must take effect together.
 * SqlDatabase takes callbacks that return nothing, so the templates carry the result of the work
 * out to the caller. Their bodies stand in the header because their return types are deduced and
 * must be seen before use.
 */
#pragma once

#include "SqlDatabase.h"
#include "Storage.h"

#include <memory>

// Storage on an SQL database: every statement of the server, written once, run on the backend's
// connections (SqliteDatabase, PostgresDatabase), which spell them as their dialect says.
class SqlStorage : public Storage {
public:
    // Takes over the database, which then lives as long as this storage.
    explicit SqlStorage(std::unique_ptr<SqlDatabase> database);
    ~SqlStorage() override;

    std::optional<std::int64_t> createUser(const std::string& name, const std::string& email,
                                           const std::string& passwordHash, std::int64_t now) override;
    std::optional<UserRecord> findUserByName(const std::string& name) override;
    std::optional<UserRecord> findUserById(std::int64_t id) override;
    // A list, unlike the lookups by name and id: one address may belong to several accounts, so
    // callers must not expect a single match.
    std::vector<UserRecord> findUsersByEmail(const std::string& email) override;
    void setPasswordHash(std::int64_t userId, const std::string& passwordHash) override;
    void noteLogin(std::int64_t userId, std::int64_t now) override;
    std::vector<std::int64_t> idleUsers(std::int64_t idleSince, std::size_t limit) override;
    std::optional<RemovedAccount> deleteIdleUser(std::int64_t userId, std::int64_t idleSince) override;
    void addAppKey(std::int64_t userId, const std::string& keyDigest, std::int64_t now,
                   std::size_t keepNewest) override;
    bool isAppKey(std::int64_t userId, const std::string& keyDigest) override;
    bool revokeAppKey(std::int64_t userId, const std::string& keyDigest) override;
    int revokeAppKeys(std::int64_t userId) override;
    void addResetToken(std::int64_t userId, const std::string& tokenDigest, std::int64_t expires) override;
    std::optional<std::int64_t> takeResetToken(const std::string& tokenDigest, std::int64_t now) override;
    std::int64_t createProject(std::int64_t ownerId, const std::string& title, const std::string& format,
                               std::int64_t now) override;
    std::optional<ProjectRecord> findProject(std::int64_t id) override;
    void saveProject(const ProjectRecord& project, std::int64_t now) override;
    std::vector<ProjectListing> projectsOf(std::int64_t ownerId) override;
    // In PostgresStorage this is the lighter list: a project with a kept summary comes with an
    // empty timeline, and some fields are not filled in. Code that needs whole records uses
    // projectsOf.
    std::vector<ProjectListing> projectListOf(std::int64_t ownerId) override;
    // The timeline passed must be the one the summary was worked out from; PostgresStorage
    // compares it with the stored one and writes nothing if they differ.
    void keepSummary(std::int64_t projectId, const std::string& timeline,
                     const ProjectSummary& summary) override;
    // `readBefore` is the record as the caller first read it, and `project` the one to store. The
    // result has to be checked: false means that nothing was saved, and the caller must read the
    // project again before another try.
    bool saveProjectIfUnchanged(const ProjectRecord& project, const ProjectRecord& readBefore,
                                std::int64_t now) override;
    // Two kinds of nothing are told apart: an empty optional when no project was deleted, and an
    // empty list when one was deleted that had no files.
    std::optional<std::vector<std::string>> deleteProject(std::int64_t projectId,
                                                          std::int64_t ownerId) override;
    bool saveProjectKeepingUndo(const ProjectRecord& project, const ProjectRecord& readBefore,
                                std::int64_t now, std::size_t keepNewest) override;
    std::optional<UndoStep> lastUndoStep(std::int64_t projectId) override;
    std::int64_t undoSteps(std::int64_t projectId) override;
    bool takeUndoStep(const ProjectRecord& restored, const ProjectRecord& readBefore, std::int64_t stepId,
                      std::int64_t now) override;
    bool binProject(std::int64_t projectId, std::int64_t ownerId, std::int64_t now) override;
    bool restoreProject(std::int64_t projectId, std::int64_t ownerId) override;
    std::vector<ProjectListing> binnedOf(std::int64_t ownerId) override;
    std::vector<ProjectRecord> binnedBefore(std::int64_t before, std::size_t limit) override;
    std::optional<std::vector<std::string>> deleteBinned(std::int64_t projectId,
                                                         std::int64_t before) override;
    std::int64_t createScene(std::int64_t projectId, const std::string& title) override;
    std::optional<SceneRecord> findScene(std::int64_t id) override;
    std::int64_t createSound(std::int64_t ownerId, int categoryId, const std::string& title,
                             const std::string& file) override;
    std::optional<MediaRecord> findSound(std::int64_t id) override;
    std::int64_t createImage(std::int64_t ownerId, std::int64_t projectId, std::int64_t sceneId,
                             const std::string& format, const std::string& file) override;
    std::optional<MediaRecord> findImage(std::int64_t id) override;
    bool deleteImage(std::int64_t id, std::int64_t ownerId) override;
    // Sessions are stored and looked up by the digest of their token, so the caller makes the
    // digest in the same way here, in findSession and in deleteSession.
    void createSession(const std::string& tokenDigest, const SessionRecord& session, std::int64_t now,
                       std::size_t keepNewest) override;
    std::optional<LiveSession> findSession(const std::string& tokenDigest, std::int64_t now) override;
    void deleteSession(const std::string& tokenDigest) override;
    void endAllLogins(std::int64_t userId) override;
    // `change` edits the record in place and returns whether to store it. The result is the record
    // as it stands afterwards, so the caller needs no second read.
    LoginFailures updateLoginFailures(std::int64_t userId,
                                      const std::function<bool(LoginFailures&)>& change) override;
    LoginFailures loginFailures(std::int64_t userId) override;
    void clearLoginFailures(std::int64_t userId) override;
    std::vector<std::int64_t> lockedPupils(std::int64_t classId) override;
    void addLogEntry(const LogRecord& entry, std::size_t keepNewest) override;
    std::vector<LogRecord> newestLogEntries(std::size_t count) override;
    void addAttempt(const std::string& key, std::int64_t now, std::int64_t forgetBefore) override;
    int countAttempts(const std::string& key, std::int64_t after) override;
    void clearAttempts(const std::string& key) override;
    void clearAccountAttempts(const std::string& nameKey) override;
    bool claimRender(const std::string& folder, std::int64_t now, std::int64_t staleBefore) override;
    void releaseRender(const std::string& folder) override;
    std::optional<std::int64_t> addRenderBytes(const std::string& folder, std::int64_t delta,
                                               std::int64_t limit, std::int64_t now) override;
    void forgetRenderFolders(std::int64_t before) override;
    bool claimTask(const std::string& task, std::int64_t now, std::int64_t interval) override;
    void setRole(std::int64_t userId, const std::string& role) override;
    std::string roleOf(std::int64_t userId) override;
    void setEmail(std::int64_t userId, const std::string& email) override;
    std::optional<std::int64_t> createClass(std::int64_t teacherId, const std::string& name,
                                            const std::string& tag, std::int64_t now) override;
    std::optional<ClassRecord> findClass(std::int64_t classId) override;
    std::vector<ClassRecord> classesOf(std::int64_t teacherId) override;
    void updateClass(const ClassRecord& record) override;
    void deleteClass(std::int64_t classId) override;
    std::vector<PupilRecord> createPupils(std::int64_t classId, const std::vector<NewPupil>& pupils,
                                          const std::function<std::string(std::size_t)>& nextName,
                                          std::int64_t now) override;
    std::vector<PupilRecord> pupilsOf(std::int64_t classId) override;
    std::optional<PupilRecord> findPupil(std::int64_t userId) override;
    void removeFromClass(std::int64_t userId, std::int64_t now) override;
    std::vector<PupilRecord> takenOutOf(std::int64_t classId) override;
    void bringBack(std::int64_t userId) override;
    std::vector<ClassFilm> classFilms(std::int64_t classId) override;
    void saveGallery(const GalleryRecord& gallery) override;
    std::optional<GalleryRecord> galleryOf(std::int64_t classId) override;
    std::optional<GalleryRecord> findGallery(const std::string& tokenDigest) override;
    void setGalleryFilms(std::int64_t classId, const std::vector<std::int64_t>& projectIds) override;
    std::vector<std::int64_t> galleryFilms(std::int64_t classId) override;
    void addTeacherConfirmation(const TeacherConfirmation& link) override;
    std::optional<std::int64_t> confirmTeacher(const std::string& tokenDigest, std::int64_t now) override;
    void notePupilsMade(std::int64_t teacherId, int pupils, std::int64_t now) override;
    int pupilsMadeSince(std::int64_t teacherId, std::int64_t since) override;

private:
    // Runs `work` on a connection of its own (inside one transaction) and gives what it gives.
    template <typename Work> auto with(Work work);
    // The commit depends on how `work` ends, not on what it returns: a result of false or an empty
    // optional still commits what was written before it. To undo earlier writes, `work` has to
    // throw.
    template <typename Work> auto transaction(Work work);
    // Sole owner of the database. As a unique_ptr it also keeps SqlStorage from being copied.
    std::unique_ptr<SqlDatabase> database_;
};

// The result type is taken from calling `work` with a connection, so callers do not spell it out.
// `work` must return a value or nothing; a reference would not fit into the optional below.
template <typename Work> auto SqlStorage::with(Work work) {
    using Result = decltype(work(std::declval<SqlConnection&>()));
    // Work without a result needs a branch of its own, as std::optional<void> does not compile.
    // Here `work` itself is copied into the std::function and must be copyable; the other branch
    // captures it by reference.
    if constexpr (std::is_void_v<Result>) {
        database_->with(work);
    } else {
        // An optional, so that Result needs no default constructor: it stays empty until `work`
        // has produced the value.
        std::optional<Result> result;
        database_->with([&](SqlConnection& db) { result.emplace(work(db)); });
        // Relies on the database having run `work` before its call returns, as the optional would
        // otherwise be empty. The return type is a plain `auto`, so the value is moved out and no
        // reference to the local is handed back.
        return std::move(*result);
    }
}

// Built like `with`, but on the database's transaction: an exception from `work` rolls back, and
// there is no result to return then.
template <typename Work> auto SqlStorage::transaction(Work work) {
    using Result = decltype(work(std::declval<SqlConnection&>()));
    if constexpr (std::is_void_v<Result>) {
        database_->transaction(work);
    } else {
        std::optional<Result> result;
        database_->transaction([&](SqlConnection& db) { result.emplace(work(db)); });
        // Reached after the database's transaction call has returned, so the caller gets the value
        // once the commit is done. Anything in it that refers to the connection or to a row would
        // be out of date by now; `work` should return values of its own.
        return std::move(*result);
    }
}
