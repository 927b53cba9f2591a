#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

struct LogRecord {
    std::int64_t time = 0;
    std::string address;
    std::string message;
};

// The one seam between the server and its database, so that a larger deployment can put
// PostgreSQL behind it. Every method is safe to call from several threads.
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
};
