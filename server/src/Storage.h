#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The database could not do what was asked (connection lost, server gone): the request fails,
// the server stays up and the next request tries again.
class StorageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database is there but its disk has no room for what was asked.
class StorageFullError : public StorageError {
public:
    using StorageError::StorageError;
};

// Records the server keeps. Media bodies live in files; records hold the generated file name.
struct UserRecord {
    std::int64_t id = 0;
    std::string name;
    std::string email;
    std::string passwordHash;
};

struct ProjectRecord {
    std::int64_t id = 0;
    std::int64_t ownerId = 0;
    std::string title;
    std::string format;
    std::string mixer;
    std::string timeline;
    int isPublic = 0;
    std::string groups;
};

struct SceneRecord {
    std::int64_t id = 0;
    std::int64_t projectId = 0;
    std::string title;
};

struct MediaRecord { // a sound or an image
    std::int64_t id = 0;
    std::int64_t ownerId = 0;
    std::int64_t projectId = 0; // images only
    std::int64_t sceneId = 0;   // images only
    std::string file;
};

// What went with a deleted account: its id and the media files its rows named, for the caller
// to remove once the rows are gone.
struct RemovedAccount {
    std::int64_t id = 0;
    std::vector<std::string> imageFiles;
    std::vector<std::string> soundFiles;
};

struct LogRecord {
    std::int64_t time = 0;
    std::string address;
    std::string message;
};

// The one seam between the server and its database: SqliteStorage for one machine,
// PostgresStorage for several server processes on one database. Every method is safe to call
// from several threads, and throws StorageError when the database cannot answer.
class Storage {
public:
    virtual ~Storage() = default;

    // Empty when the name is taken.
    virtual std::optional<std::int64_t> createUser(const std::string& name, const std::string& email,
                                                   const std::string& passwordHash, std::int64_t now) = 0;
    virtual std::optional<UserRecord> findUserByName(const std::string& name) = 0;
    virtual std::optional<UserRecord> findUserById(std::int64_t id) = 0;
    virtual std::vector<UserRecord> findUsersByEmail(const std::string& email) = 0;
    virtual void setPasswordHash(std::int64_t userId, const std::string& passwordHash) = 0;
    virtual void noteLogin(std::int64_t userId, std::int64_t now) = 0;
    // Accounts whose last login (their creation, when they never logged in) is at or before
    // `idleSince`, oldest first, at most `limit`.
    virtual std::vector<std::int64_t> idleUsers(std::int64_t idleSince, std::size_t limit) = 0;
    // Deletes the account with everything it owns (projects, scenes, images, sounds, reset
    // tokens, counted failures) in one transaction, provided it is still idle since `idleSince`;
    // empty when it is gone or logged in meanwhile.
    virtual std::optional<RemovedAccount> deleteIdleUser(std::int64_t userId, std::int64_t idleSince) = 0;

    virtual void addResetToken(std::int64_t userId, const std::string& tokenDigest, std::int64_t expires) = 0;
    // Consumes a valid token; gives its user.
    virtual std::optional<std::int64_t> takeResetToken(const std::string& tokenDigest, std::int64_t now) = 0;

    virtual std::int64_t createProject(std::int64_t ownerId, const std::string& title,
                                       const std::string& format, std::int64_t now) = 0;
    virtual std::optional<ProjectRecord> findProject(std::int64_t id) = 0;
    virtual void saveProject(const ProjectRecord& project, std::int64_t now) = 0;

    virtual std::int64_t createScene(std::int64_t projectId, const std::string& title) = 0;
    virtual std::optional<SceneRecord> findScene(std::int64_t id) = 0;

    virtual std::int64_t createSound(std::int64_t ownerId, int categoryId, const std::string& title,
                                     const std::string& file) = 0;
    virtual std::optional<MediaRecord> findSound(std::int64_t id) = 0;
    virtual std::int64_t createImage(std::int64_t ownerId, std::int64_t projectId, std::int64_t sceneId,
                                     const std::string& format, const std::string& file) = 0;
    virtual std::optional<MediaRecord> findImage(std::int64_t id) = 0;

    virtual void addLogEntry(const LogRecord& entry, std::size_t keepNewest) = 0;
    virtual std::vector<LogRecord> newestLogEntries(std::size_t count) = 0;

    // Counted attempts (failed logins, reset mails) per key, shared by every server process.
    // Records one at `now` and forgets every attempt of any key at or before `forgetBefore`.
    virtual void addAttempt(const std::string& key, std::int64_t now, std::int64_t forgetBefore) = 0;
    virtual int countAttempts(const std::string& key, std::int64_t after) = 0;
    virtual void clearAttempts(const std::string& key) = 0;

    // One render of a folder at a time over all processes: true when the caller may render it,
    // because nobody does or the claim was made at or before `staleBefore` (a process that died).
    virtual bool claimRender(const std::string& folder, std::int64_t now, std::int64_t staleBefore) = 0;
    virtual void releaseRender(const std::string& folder) = 0;

    // The bytes a render folder holds: adds `delta` and gives the new total, or nothing (and
    // changes nothing) when the total would pass `limit`.
    virtual std::optional<std::int64_t> addRenderBytes(const std::string& folder, std::int64_t delta,
                                                       std::int64_t limit, std::int64_t now) = 0;
    // Forgets claims and byte counts of folders first seen at or before `before`.
    virtual void forgetRenderFolders(std::int64_t before) = 0;

    // True for exactly one caller per `interval` seconds: a periodic task that every process
    // would otherwise run at once.
    virtual bool claimTask(const std::string& task, std::int64_t now, std::int64_t interval) = 0;
};
