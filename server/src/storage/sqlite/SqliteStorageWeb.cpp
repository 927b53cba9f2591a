// The records of the web version: sessions, an account's list of projects, edits and deletion.
#include "SqliteStorage.h"

#include "SqliteStatement.h"
#include "SqliteStatementCache.h"

#include <sqlite3.h>

namespace {
// projectFrom reads these eight columns by position. A query may add its own after them, as
// projectsOf does with created and saved at 8 and 9, and those indexes move if this list grows.
const char* kProjectColumns = "id, owner_id, title, format, mixer, timeline, public, groups_text";

ProjectRecord projectFrom(const SqliteStatement& row) {
    return ProjectRecord{row.integer(0),
                         row.integer(1),
                         row.text(2),
                         row.text(3),
                         row.text(4),
                         row.text(5),
                         static_cast<int>(row.integer(6)),
                         row.text(7)};
}
} // namespace

std::vector<ProjectListing> SqliteStorage::projectsOf(std::int64_t ownerId) {
    std::lock_guard lock(mutex_);
    std::string sql = std::string("SELECT ") + kProjectColumns +
                      ", created, saved FROM projects WHERE owner_id = ? ORDER BY created DESC, id DESC";
    SqliteStatement select(db_, sql.c_str());
    select.bind(1, ownerId);
    std::vector<ProjectListing> found;
    while (select.step())
        found.push_back(
            ProjectListing{projectFrom(select), select.integer(8), select.integer(9), std::nullopt});
    return found;
}

std::vector<ProjectListing> SqliteStorage::projectListOf(std::int64_t ownerId) {
    std::lock_guard lock(mutex_);
    // This runs on a kept statement, so the text is not prepared again on each call. The CASE
    // returns the timeline only for films without a summary, enough for the caller to work one
    // out, and an empty text for the others. Project fields not selected here, such as the mixer,
    // keep their defaults.
    SqliteStatement select(
        *statements_,
        "SELECT id, title, CASE WHEN summary_frames IS NULL THEN timeline ELSE '' END, created, "
        "saved, summary_first_image, summary_frames, summary_seconds FROM projects "
        "WHERE owner_id = ? ORDER BY created DESC, id DESC");
    select.bind(1, ownerId);
    std::vector<ProjectListing> found;
    while (select.step()) {
        ProjectListing listing;
        listing.project.id = select.integer(0);
        listing.project.ownerId = ownerId;
        listing.project.title = select.text(1);
        listing.project.timeline = select.text(2);
        listing.created = select.integer(3);
        listing.saved = select.integer(4);
        // One column can answer for all three, because keepSummary writes them together and
        // saveProjectIfUnchanged clears them together.
        if (!select.isNull(6))
            listing.summary = ProjectSummary{select.integer(5), select.integer(6), select.real(7)};
        found.push_back(std::move(listing));
    }
    return found;
}

void SqliteStorage::keepSummary(std::int64_t projectId, const std::string& timeline,
                                const ProjectSummary& summary) {
    std::lock_guard lock(mutex_);
    // The summary is stored only if the film still has the timeline it was made from. If another
    // save came between, no row matches and the outdated summary is dropped.
    SqliteStatement(db_,
                    "UPDATE projects SET summary_first_image = ?, summary_frames = ?, summary_seconds = ? "
                    "WHERE id = ? AND timeline = ?")
        .bind(1, summary.firstImage)
        .bind(2, summary.frames)
        .bind(3, summary.seconds)
        .bind(4, projectId)
        .bind(5, timeline)
        .run();
}

bool SqliteStorage::saveProjectIfUnchanged(const ProjectRecord& project, const ProjectRecord& readBefore,
                                           std::int64_t now) {
    std::lock_guard lock(mutex_);
    // The row is written only while title, mixer and timeline are as they were in readBefore. If
    // two tabs both read version A and the first saves B, the second still asks for A, matches
    // nothing and gets false, so it has to read again. The summary is cleared because it described
    // the old timeline. Format, public flag and groups are neither compared nor written.
    SqliteStatement(
        db_, "UPDATE projects SET title = ?, mixer = ?, timeline = ?, saved = ?, summary_first_image = "
             "NULL, summary_frames = NULL, summary_seconds = NULL WHERE id = ? AND owner_id = ? AND "
             "title = ? AND mixer = ? AND timeline = ?")
        .bind(1, project.title)
        .bind(2, project.mixer)
        .bind(3, project.timeline)
        .bind(4, now)
        .bind(5, project.id)
        .bind(6, project.ownerId)
        .bind(7, readBefore.title)
        .bind(8, readBefore.mixer)
        .bind(9, readBefore.timeline)
        .run();
    return sqlite3_changes(db_) == 1;
}

std::optional<std::vector<std::string>> SqliteStorage::deleteProject(std::int64_t projectId,
                                                                     std::int64_t ownerId) {
    std::lock_guard lock(mutex_);
    // Stays empty when the owner has no such film, while a deleted film without images gives an
    // empty list. The files themselves are not removed here, and their names go back to the caller
    // for that.
    std::optional<std::vector<std::string>> files;
    transaction([&] {
        {
            // The inner block ends this SELECT before the deletes begin.
            SqliteStatement check(db_, "SELECT id FROM projects WHERE id = ? AND owner_id = ?");
            check.bind(1, projectId).bind(2, ownerId);
            if (!check.step()) return;
        }
        // The names must be read now, since the deletes below remove the rows that hold them.
        files = texts("SELECT file FROM images WHERE project_id = ?", projectId);
        for (const char* sql :
             {"DELETE FROM images WHERE project_id = ?", "DELETE FROM scenes WHERE project_id = ?",
              "DELETE FROM gallery_films WHERE project_id = ?", "DELETE FROM projects WHERE id = ?"})
            SqliteStatement(db_, sql).bind(1, projectId).run();
    });
    return files;
}

void SqliteStorage::createSession(const std::string& tokenDigest, const SessionRecord& session,
                                  std::int64_t now, std::size_t keepNewest) {
    std::lock_guard lock(mutex_);
    // Expired sessions of every account are cleared first, with the same limit that findSession
    // uses: a session whose expires equals now is over. Then the account is cut down to
    // keepNewest. With 3 to keep and rows 4, 6 and 9 present, the new row 12 makes row 4 go.
    transaction([&] {
        SqliteStatement(db_, "DELETE FROM web_sessions WHERE expires <= ?").bind(1, now).run();
        SqliteStatement(db_, "INSERT INTO web_sessions(digest, user_id, csrf, expires) VALUES(?, ?, ?, ?)")
            .bind(1, tokenDigest)
            .bind(2, session.userId)
            .bind(3, session.csrfToken)
            .bind(4, session.expires)
            .run();
        // The account's newest stay, in the order they were made (the new one the newest of them).
        SqliteStatement(db_, "DELETE FROM web_sessions WHERE user_id = ?1 AND rowid NOT IN (SELECT rowid "
                             "FROM web_sessions WHERE user_id = ?1 ORDER BY rowid DESC LIMIT ?2)")
            .bind(1, session.userId)
            .bind(2, static_cast<std::int64_t>(keepNewest))
            .run();
    });
}

std::optional<LiveSession> SqliteStorage::findSession(const std::string& tokenDigest, std::int64_t now) {
    std::lock_guard lock(mutex_);
    // One kept statement reads the session and its user together. An expired session gives nothing
    // even while its row is still in the table, so the result does not depend on when
    // createSession last cleared up.
    SqliteStatement select(
        *statements_,
        "SELECT s.user_id, s.csrf, s.expires, u.name, u.email, u.password_hash, u.list_version "
        "FROM web_sessions s JOIN users u ON u.id = s.user_id WHERE s.digest = ? AND s.expires > ?");
    select.bind(1, tokenDigest).bind(2, now);
    if (!select.step()) return std::nullopt;
    std::int64_t userId = select.integer(0);
    return LiveSession{SessionRecord{userId, select.text(1), select.integer(2)},
                       UserRecord{userId, select.text(3), select.text(4), select.text(5)}, select.integer(6)};
}

void SqliteStorage::deleteSession(const std::string& tokenDigest) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "DELETE FROM web_sessions WHERE digest = ?").bind(1, tokenDigest).run();
}
