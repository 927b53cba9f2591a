#pragma once

#include <cstdint>
#include <functional>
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

// A signed-in browser of the web version: the token itself is kept only as its digest.
struct SessionRecord {
    std::int64_t userId = 0;
    std::string csrfToken;
    std::int64_t expires = 0;
};

// A live session as one look-up finds it: the session, its account, and the account's list
// version, a number the database moves with every change to the account's projects.
struct LiveSession {
    SessionRecord session;
    UserRecord user;
    std::int64_t listVersion = 0;
};

// What the list of films shows of a project's timeline.
struct ProjectSummary {
    std::int64_t firstImage = 0; // 0: no frame
    std::int64_t frames = 0;
    double seconds = 0;
};

// One project in an account's list, with the moments it was made and last saved.
struct ProjectListing {
    ProjectRecord project;
    std::int64_t created = 0;
    std::int64_t saved = 0;
    // Kept with the project (projectListOf); when it is not, project.timeline holds the text.
    std::optional<ProjectSummary> summary;
};

// A teacher's class: pupils' names end in its tag, which no other class has.
struct ClassRecord {
    std::int64_t id = 0;
    std::int64_t teacherId = 0;
    std::string name;
    std::string tag;
    bool archived = false;
    std::int64_t created = 0;
};

struct PupilRecord {
    std::int64_t userId = 0;
    std::int64_t classId = 0;
    std::string name;      // what the pupil logs in with
    std::string firstName; // what the teacher typed, and all a gallery shows
};

// A pupil's account to make: what the teacher typed and the password's hash.
struct NewPupil {
    std::string firstName;
    std::string passwordHash;
};

// A film of a class's pupil, for the teacher's class page.
struct ClassFilm {
    ProjectListing listing;
    PupilRecord pupil;
};

// The class's gallery: reachable by its token (found by its digest) while enabled and unexpired.
struct GalleryRecord {
    std::int64_t classId = 0;
    std::string tokenDigest;
    bool enabled = false;
    std::int64_t expires = 0;
    // The open gallery's token, so that its teacher can see and copy the link again; empty while
    // closed, and for a gallery opened before it was kept.
    std::string token;
};

// A link that confirms the address typed for a teacher's account, as it was asked for.
struct TeacherConfirmation {
    std::string tokenDigest;
    std::int64_t userId = 0;
    std::string email;
    std::string passwordHash; // the account's at the moment: a new password since voids the link
    std::int64_t made = 0;
    std::int64_t expires = 0;
};

// An account's failed logins from every address: how many since the last success, the last one's
// moment, and whether they locked the account.
struct LoginFailures {
    int failures = 0;
    std::int64_t lastFailure = 0;
    bool locked = false;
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
    // A new password: in the same transaction every web session, app key and reset link of the
    // account ends, and its failed logins and their lock are forgotten.
    virtual void setPasswordHash(std::int64_t userId, const std::string& passwordHash) = 0;
    virtual void noteLogin(std::int64_t userId, std::int64_t now) = 0;
    // Accounts whose last login (their creation, when they never logged in) is at or before
    // `idleSince`, oldest first, at most `limit`.
    virtual std::vector<std::int64_t> idleUsers(std::int64_t idleSince, std::size_t limit) = 0;
    // Deletes the account with everything it owns (projects, scenes, images, sounds, app keys,
    // reset tokens, counted failures) in one transaction, provided it is still idle since `idleSince`;
    // empty when it is gone or logged in meanwhile.
    virtual std::optional<RemovedAccount> deleteIdleUser(std::int64_t userId, std::int64_t idleSince) = 0;

    // App keys: what a device keeps instead of the password, stored as digests only. Adds one and
    // drops the account's oldest beyond `keepNewest`.
    virtual void addAppKey(std::int64_t userId, const std::string& keyDigest, std::int64_t now,
                           std::size_t keepNewest) = 0;
    virtual bool isAppKey(std::int64_t userId, const std::string& keyDigest) = 0;
    // True when the key was the account's.
    virtual bool revokeAppKey(std::int64_t userId, const std::string& keyDigest) = 0;
    // Revokes every key of the account; gives how many there were.
    virtual int revokeAppKeys(std::int64_t userId) = 0;

    virtual void addResetToken(std::int64_t userId, const std::string& tokenDigest, std::int64_t expires) = 0;
    // Consumes a valid token, and voids every other of its account; gives its user.
    virtual std::optional<std::int64_t> takeResetToken(const std::string& tokenDigest, std::int64_t now) = 0;

    virtual std::int64_t createProject(std::int64_t ownerId, const std::string& title,
                                       const std::string& format, std::int64_t now) = 0;
    virtual std::optional<ProjectRecord> findProject(std::int64_t id) = 0;
    virtual void saveProject(const ProjectRecord& project, std::int64_t now) = 0;

    // The owner's projects, newest first.
    virtual std::vector<ProjectListing> projectsOf(std::int64_t ownerId) = 0;
    // The same for the list of films: id, title and moments, with the kept summary and no
    // timeline (mixer, format and groups are left empty); a project without a kept summary comes
    // with its timeline instead.
    virtual std::vector<ProjectListing> projectListOf(std::int64_t ownerId) = 0;
    // Keeps the summary of a project's timeline, provided the timeline is still `timeline`
    // (another save meanwhile keeps its own). Every save of a timeline forgets the kept one.
    virtual void keepSummary(std::int64_t projectId, const std::string& timeline,
                             const ProjectSummary& summary) = 0;
    // Saves title, mixer and timeline only when the stored ones are still those the change was
    // made from: false when another save came first (the caller reads again and redoes it).
    virtual bool saveProjectIfUnchanged(const ProjectRecord& project, const ProjectRecord& readBefore,
                                        std::int64_t now) = 0;
    // Deletes the owner's project with its scenes and images in one transaction; gives the
    // image files for the caller to remove, or nothing when there is no such project of theirs.
    virtual std::optional<std::vector<std::string>> deleteProject(std::int64_t projectId,
                                                                  std::int64_t ownerId) = 0;

    virtual std::int64_t createScene(std::int64_t projectId, const std::string& title) = 0;
    virtual std::optional<SceneRecord> findScene(std::int64_t id) = 0;

    virtual std::int64_t createSound(std::int64_t ownerId, int categoryId, const std::string& title,
                                     const std::string& file) = 0;
    virtual std::optional<MediaRecord> findSound(std::int64_t id) = 0;
    virtual std::int64_t createImage(std::int64_t ownerId, std::int64_t projectId, std::int64_t sceneId,
                                     const std::string& format, const std::string& file) = 0;
    virtual std::optional<MediaRecord> findImage(std::int64_t id) = 0;

    // Sessions of the web version; creating one also forgets every expired one and the account's
    // oldest beyond `keepNewest`.
    virtual void createSession(const std::string& tokenDigest, const SessionRecord& session, std::int64_t now,
                               std::size_t keepNewest) = 0;
    virtual std::optional<LiveSession> findSession(const std::string& tokenDigest, std::int64_t now) = 0;
    virtual void deleteSession(const std::string& tokenDigest) = 0;
    // Ends every web session and app key of the account in one transaction: logged out everywhere.
    virtual void endAllLogins(std::int64_t userId) = 0;

    // Failed logins of an account from every address. `change` gets the kept count (zero when
    // none) and gives true with the count to keep, or false to keep it as it is; it runs inside
    // one transaction, so that checks side by side on several processes each see the other's.
    // Gives the count kept afterwards.
    virtual LoginFailures updateLoginFailures(std::int64_t userId,
                                              const std::function<bool(LoginFailures&)>& change) = 0;
    virtual LoginFailures loginFailures(std::int64_t userId) = 0;
    // Forgets the account's failed logins and lifts its lock.
    virtual void clearLoginFailures(std::int64_t userId) = 0;
    // The locked accounts among the class's pupils.
    virtual std::vector<std::int64_t> lockedPupils(std::int64_t classId) = 0;

    // Classes. A role is "teacher" or "pupil"; an account without one is neither.
    virtual void setRole(std::int64_t userId, const std::string& role) = 0;
    virtual std::string roleOf(std::int64_t userId) = 0;
    virtual void setEmail(std::int64_t userId, const std::string& email) = 0;
    // Empty when the tag is taken.
    virtual std::optional<std::int64_t> createClass(std::int64_t teacherId, const std::string& name,
                                                    const std::string& tag, std::int64_t now) = 0;
    virtual std::optional<ClassRecord> findClass(std::int64_t classId) = 0;
    virtual std::vector<ClassRecord> classesOf(std::int64_t teacherId) = 0; // oldest first
    virtual void updateClass(const ClassRecord& record) = 0;                // name and archived
    // Deletes the class with its gallery and memberships (not the pupils' accounts).
    virtual void deleteClass(std::int64_t classId) = 0;
    // The pupils' accounts (role "pupil", no e-mail) in the class, all in one transaction: the
    // whole batch or none of it. `nextName(i)` gives the i-th pupil's next login name to try; a
    // name someone has is passed over for the next one, and an empty name gives up. Gives each
    // pupil's account id and name, in order; empty when one gave up.
    virtual std::vector<PupilRecord> createPupils(std::int64_t classId, const std::vector<NewPupil>& pupils,
                                                  const std::function<std::string(std::size_t)>& nextName,
                                                  std::int64_t now) = 0;
    virtual std::vector<PupilRecord> pupilsOf(std::int64_t classId) = 0; // in the order they were made
    virtual std::optional<PupilRecord> findPupil(std::int64_t userId) = 0;
    // Takes the pupil out of their class at `now`; the account and its films stay, the films leave
    // the class's gallery, and the teacher finds the pupil among those taken out.
    virtual void removeFromClass(std::int64_t userId, std::int64_t now) = 0;
    // The pupils taken out of the class, latest first; findPupil and pupilsOf know them no more.
    virtual std::vector<PupilRecord> takenOutOf(std::int64_t classId) = 0;
    // A pupil taken out is in their class again.
    virtual void bringBack(std::int64_t userId) = 0;
    // Every project of the class's pupils, newest first.
    virtual std::vector<ClassFilm> classFilms(std::int64_t classId) = 0;
    virtual void saveGallery(const GalleryRecord& gallery) = 0;
    virtual std::optional<GalleryRecord> galleryOf(std::int64_t classId) = 0;
    virtual std::optional<GalleryRecord> findGallery(const std::string& tokenDigest) = 0;
    // The films the teacher picked; only films of the class's pupils are kept.
    virtual void setGalleryFilms(std::int64_t classId, const std::vector<std::int64_t>& projectIds) = 0;
    virtual std::vector<std::int64_t> galleryFilms(std::int64_t classId) = 0;

    // A teacher's e-mail is confirmed by a mailed link before the account is a teacher's. Keeps
    // the link (its digest); earlier links of the account and expired ones are forgotten.
    virtual void addTeacherConfirmation(const TeacherConfirmation& link) = 0;
    // Consumes a valid link and, in the same transaction, gives its account the address and the
    // role "teacher"; gives the account, or nothing: unknown, used, expired, a pupil's, gone, its
    // password changed since (the owner took the account back), or an account made after the
    // link (which got the id of a deleted one).
    virtual std::optional<std::int64_t> confirmTeacher(const std::string& tokenDigest, std::int64_t now) = 0;
    // Pupils' accounts a teacher made, counted per hour over every process (a day is kept).
    virtual void notePupilsMade(std::int64_t teacherId, int pupils, std::int64_t now) = 0;
    virtual int pupilsMadeSince(std::int64_t teacherId, std::int64_t since) = 0;

    virtual void addLogEntry(const LogRecord& entry, std::size_t keepNewest) = 0;
    virtual std::vector<LogRecord> newestLogEntries(std::size_t count) = 0;

    // Counted attempts (failed logins, reset mails) per key, shared by every server process.
    // Records one at `now` and forgets every attempt of any key at or before `forgetBefore`.
    virtual void addAttempt(const std::string& key, std::int64_t now, std::int64_t forgetBefore) = 0;
    virtual int countAttempts(const std::string& key, std::int64_t after) = 0;
    virtual void clearAttempts(const std::string& key) = 0;
    // Forgets the failed logins of an account from every address (see accountAttemptKey).
    virtual void clearAccountAttempts(const std::string& nameKey) = 0;
    // The key failed logins are counted under: per account and client address, so that one
    // pupil's failures leave the class behind the same address alone.
    static std::string accountAttemptKey(const std::string& nameKey, const std::string& address) {
        return nameKey + '\n' + address;
    }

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
