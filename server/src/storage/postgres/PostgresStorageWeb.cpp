// The records of the web version: sessions, an account's list of projects, edits and deletion.
#include "PostgresStorage.h"

#include "PostgresConnection.h"

#include <charconv>

namespace {
std::string str(std::int64_t value) {
    return std::to_string(value);
}

// Exact and without regard to the locale, both ways.
std::string realText(double value) {
    char text[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double:
    // 0.1 becomes "0.1". The longest double takes 24 characters, so 32 are enough and the error
    // code is not needed. No NUL is written, hence the string built from the two ends.
    auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

// Text that does not begin with a number, or a number out of range, leaves the value at 0; nothing
// is thrown.
double realOf(const std::string& text) {
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Columns are read by position and must come as id, owner_id, title, format, mixer, timeline,
// public, groups_text. A query may add columns of its own from 8 on, as projectsOf does with
// created and saved.
ProjectRecord projectFrom(const PostgresRows& rows, int row) {
    return ProjectRecord{rows.integer(row, 0),
                         rows.integer(row, 1),
                         rows.text(row, 2),
                         rows.text(row, 3),
                         rows.text(row, 4),
                         rows.text(row, 5),
                         static_cast<int>(rows.integer(row, 6)),
                         rows.text(row, 7)};
}
} // namespace

// Whole records, newest first; the id settles the order of projects created at the same time. The
// summary is left empty here even where the table holds one, as the timeline itself is present.
std::vector<ProjectListing> PostgresStorage::projectsOf(std::int64_t ownerId) {
    std::vector<ProjectListing> found;
    transaction([&](PostgresConnection& db) {
        auto rows = db.run("projects_of",
                           "SELECT id, owner_id, title, format, mixer, timeline, \"public\", groups_text, "
                           "created, saved FROM projects WHERE owner_id = $1 ORDER BY created DESC, id DESC",
                           {str(ownerId)});
        for (int row = 0; row < rows.size(); ++row)
            found.push_back(ProjectListing{projectFrom(rows, row), rows.integer(row, 8), rows.integer(row, 9),
                                           std::nullopt});
    });
    return found;
}

// A lighter list than projectsOf. The timeline is fetched just for projects without a kept summary
// and comes back as '' for the others, so an empty timeline beside a summary does not mean an
// empty project. Format, mixer, public and groups are not selected and keep the defaults of
// ProjectRecord. A caller can work out a missing summary from the timeline and hand it to
// keepSummary.
std::vector<ProjectListing> PostgresStorage::projectListOf(std::int64_t ownerId) {
    std::vector<ProjectListing> found;
    // Declared outside the transaction so that the listings are built after it has ended, and the
    // transaction lasts no longer than the query.
    PostgresRows rows(nullptr);
    transaction([&](PostgresConnection& db) {
        rows = db.run(
            "project_list_of",
            "SELECT id, title, CASE WHEN summary_frames IS NULL THEN timeline ELSE '' END, created, saved, "
            "summary_first_image, summary_frames, summary_seconds FROM projects WHERE owner_id = $1 "
            "ORDER BY created DESC, id DESC",
            {str(ownerId)});
    });
    for (int row = 0; row < rows.size(); ++row) {
        ProjectListing listing;
        listing.project.id = rows.integer(row, 0);
        listing.project.ownerId = ownerId;
        listing.project.title = rows.text(row, 1);
        listing.project.timeline = rows.text(row, 2);
        listing.created = rows.integer(row, 3);
        listing.saved = rows.integer(row, 4);
        // summary_frames stands for all three summary columns, as in the CASE of the query:
        // keepSummary sets them together and saveProjectIfUnchanged clears them together. A
        // summary of 0 frames is still a summary; NULL alone means there is none.
        if (!rows.isNull(row, 6))
            listing.summary =
                ProjectSummary{rows.integer(row, 5), rows.integer(row, 6), realOf(rows.text(row, 7))};
        found.push_back(std::move(listing));
    }
    return found;
}

// The timeline in the WHERE clause ties the summary to the text it was worked out from. If the
// project was saved with another timeline meanwhile, no row matches and the outdated summary is
// dropped silently. The saved time is not touched, since this is no edit by the user.
void PostgresStorage::keepSummary(std::int64_t projectId, const std::string& timeline,
                                  const ProjectSummary& summary) {
    transaction([&](PostgresConnection& db) {
        db.run("keep_summary",
               "UPDATE projects SET summary_first_image = $1, summary_frames = $2, summary_seconds = $3 "
               "WHERE id = $4 AND timeline = $5",
               {str(summary.firstImage), str(summary.frames), realText(summary.seconds), str(projectId),
                timeline});
    });
}

// Saves if title, mixer and timeline still equal what the caller read, with the comparison and the
// write in one statement, so that a save made in between is not overwritten. False means that one
// of them differs, or that no project has this id and owner. The summary is cleared even when just
// the title changed; projectListOf then sends the timeline again until keepSummary fills it in.
bool PostgresStorage::saveProjectIfUnchanged(const ProjectRecord& project, const ProjectRecord& readBefore,
                                             std::int64_t now) {
    bool saved = false;
    transaction([&](PostgresConnection& db) {
        saved =
            db.run("save_project_if_unchanged",
                   "UPDATE projects SET title = $1, mixer = $2, timeline = $3, saved = $4, "
                   "summary_first_image = "
                   "NULL, summary_frames = NULL, summary_seconds = NULL WHERE id = $5 AND owner_id = $6 AND "
                   "title = $7 AND mixer = $8 AND timeline = $9",
                   {project.title, project.mixer, project.timeline, str(now), str(project.id),
                    str(project.ownerId), readBefore.title, readBefore.mixer, readBefore.timeline})
                .affected() == 1;
    });
    return saved;
}

// Gives the names of the image files whose rows were deleted, for the caller to deal with on disk.
// An empty optional means the owner has no such project and nothing was deleted; an empty list
// means the project went but had no images.
std::optional<std::vector<std::string>> PostgresStorage::deleteProject(std::int64_t projectId,
                                                                       std::int64_t ownerId) {
    std::optional<std::vector<std::string>> files;
    transaction([&](PostgresConnection& db) {
        const std::string id = str(projectId);
        // Checks the owner and locks the project row until the transaction ends. The deletes below
        // go by project id alone, so they depend on this check coming first.
        auto check =
            db.run("lock_own_project", "SELECT id FROM projects WHERE id = $1 AND owner_id = $2 FOR UPDATE",
                   {id, str(ownerId)});
        if (check.size() == 0) return;
        // The file names must be read before the image rows are deleted, as they are taken from
        // those rows.
        auto images = db.run("project_images", "SELECT file FROM images WHERE project_id = $1", {id});
        std::vector<std::string> names;
        for (int row = 0; row < images.size(); ++row)
            names.push_back(images.text(row, 0));
        db.run("drop_project_images", "DELETE FROM images WHERE project_id = $1", {id});
        db.run("drop_project_scenes", "DELETE FROM scenes WHERE project_id = $1", {id});
        db.run("drop_project_in_galleries", "DELETE FROM gallery_films WHERE project_id = $1", {id});
        db.run("drop_project", "DELETE FROM projects WHERE id = $1", {id});
        files = std::move(names);
    });
    return files;
}

// The order matters: expired sessions of every account go first, then the new one is added, then
// the account is trimmed. The new session counts towards keepNewest: with 3 allowed and 3 live,
// the insert makes 4 and the oldest goes. With keepNewest 0 the session just added would be
// deleted too.
void PostgresStorage::createSession(const std::string& tokenDigest, const SessionRecord& session,
                                    std::int64_t now, std::size_t keepNewest) {
    transaction([&](PostgresConnection& db) {
        // `expires <= now` is the exact opposite of the test in findSession, so a session whose
        // expiry equals now is over for both.
        db.run("drop_expired_sessions", "DELETE FROM web_sessions WHERE expires <= $1", {str(now)});
        db.run("add_session",
               "INSERT INTO web_sessions(digest, user_id, csrf, expires) VALUES($1, $2, $3, $4)",
               {tokenDigest, str(session.userId), session.csrfToken, str(session.expires)});
        // The account's newest stay, in the order they were made (the new one the newest of them).
        db.run("drop_oldest_sessions",
               "DELETE FROM web_sessions WHERE user_id = $1 AND made NOT IN (SELECT made FROM web_sessions "
               "WHERE user_id = $1 ORDER BY made DESC LIMIT $2)",
               {str(session.userId), str(static_cast<std::int64_t>(keepNewest))});
    });
}

// Session and account come from one query, so a request needs no second lookup for its user. The
// result is empty for an unknown digest, an expired session or a user row that is gone. An expired
// row is ignored here, not deleted; createSession clears those away.
std::optional<LiveSession> PostgresStorage::findSession(const std::string& tokenDigest, std::int64_t now) {
    std::optional<LiveSession> found;
    transaction([&](PostgresConnection& db) {
        auto rows =
            db.run("find_live_session",
                   "SELECT s.user_id, s.csrf, s.expires, u.name, u.email, u.password_hash, u.list_version "
                   "FROM web_sessions s JOIN users u ON u.id = s.user_id "
                   "WHERE s.digest = $1 AND s.expires > $2",
                   {tokenDigest, str(now)});
        if (rows.size() == 0) return;
        std::int64_t userId = rows.integer(0, 0);
        // Column 0 serves both records, as the session's user is the account's id. Columns 1 and 2
        // complete the session, 3 to 5 the user, and 6 is the list version.
        found = LiveSession{SessionRecord{userId, rows.text(0, 1), rows.integer(0, 2)},
                            UserRecord{userId, rows.text(0, 3), rows.text(0, 4), rows.text(0, 5)},
                            rows.integer(0, 6)};
    });
    return found;
}

// A digest without a session deletes nothing and raises no error, so ending a session twice does
// no harm.
void PostgresStorage::deleteSession(const std::string& tokenDigest) {
    transaction([&](PostgresConnection& db) {
        db.run("drop_session", "DELETE FROM web_sessions WHERE digest = $1", {tokenDigest});
    });
}
