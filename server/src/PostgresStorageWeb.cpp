// The records of the web version: sessions, an account's list of projects, edits and deletion.
#include "PostgresStorage.h"

#include "PostgresConnection.h"

namespace {
// Query parameters are handed over as strings, numbers included.
std::string str(std::int64_t value) {
    return std::to_string(value);
}

// Reads columns by position, so a SELECT used with it must begin with id, owner_id, title, format,
// mixer, timeline, public and groups_text, in that order.
ProjectRecord projectFrom(const PostgresRows& rows, int row) {
    return ProjectRecord{rows.integer(row, 0), rows.integer(row, 1), rows.text(row, 2),
                         rows.text(row, 3),    rows.text(row, 4),    rows.text(row, 5),
                         static_cast<int>(rows.integer(row, 6)), rows.text(row, 7)};
}
} // namespace

// Newest projects come first, and the id settles ties between equal creation times so that the
// order stays the same from call to call.
std::vector<ProjectListing> PostgresStorage::projectsOf(std::int64_t ownerId) {
    std::vector<ProjectListing> found;
    transaction([&](PostgresConnection& db) {
        // created and saved follow the eight columns that projectFrom reads, hence positions 8 and
        // 9 below.
        auto rows = db.run("projects_of",
                           "SELECT id, owner_id, title, format, mixer, timeline, \"public\", groups_text, "
                           "created, saved FROM projects WHERE owner_id = $1 ORDER BY created DESC, id DESC",
                           {str(ownerId)});
        for (int row = 0; row < rows.size(); ++row)
            found.push_back(ProjectListing{projectFrom(rows, row), rows.integer(row, 8), rows.integer(row, 9)});
    });
    return found;
}

// Guards against lost edits without holding a lock between reading and saving. If two windows both
// read title "A" and the first saves "B", the second still asks for a row titled "A", matches none
// and gets false. A deleted project or another owner gives false as well, so the result does not
// tell these cases apart.
bool PostgresStorage::saveProjectIfUnchanged(const ProjectRecord& project, const ProjectRecord& readBefore,
                                             std::int64_t now) {
    bool saved = false;
    transaction([&](PostgresConnection& db) {
        saved = db.run("save_project_if_unchanged",
                       "UPDATE projects SET title = $1, mixer = $2, timeline = $3, saved = $4 WHERE id = $5 "
                       "AND owner_id = $6 AND title = $7 AND mixer = $8 AND timeline = $9",
                       {project.title, project.mixer, project.timeline, str(now), str(project.id),
                        str(project.ownerId), readBefore.title, readBefore.mixer, readBefore.timeline})
                    .affected() == 1;
    });
    return saved;
}

// Gives the image file names of the deleted project back to the caller; the files themselves are
// not touched here. No value means that this owner has no such project, while an empty list means
// that it was deleted and had no images.
std::optional<std::vector<std::string>> PostgresStorage::deleteProject(std::int64_t projectId,
                                                                       std::int64_t ownerId) {
    std::optional<std::vector<std::string>> files;
    transaction([&](PostgresConnection& db) {
        const std::string id = str(projectId);
        // The row lock lasts until the transaction ends, so a second deletion of the same project
        // waits here instead of running alongside.
        auto check = db.run("lock_own_project", "SELECT id FROM projects WHERE id = $1 AND owner_id = $2 FOR UPDATE",
                            {id, str(ownerId)});
        if (check.size() == 0) return;
        // The names have to be read before the next statement removes the rows that hold them.
        auto images = db.run("project_images", "SELECT file FROM images WHERE project_id = $1", {id});
        std::vector<std::string> names;
        for (int row = 0; row < images.size(); ++row)
            names.push_back(images.text(row, 0));
        // Rows that refer to the project go first and the project itself last, so none is left
        // pointing at a missing project in between.
        db.run("drop_project_images", "DELETE FROM images WHERE project_id = $1", {id});
        db.run("drop_project_scenes", "DELETE FROM scenes WHERE project_id = $1", {id});
        db.run("drop_project_in_galleries", "DELETE FROM gallery_films WHERE project_id = $1", {id});
        db.run("drop_project", "DELETE FROM projects WHERE id = $1", {id});
        // Assigned only after the last statement, so the early return above leaves the result
        // without a value.
        files = std::move(names);
    });
    return files;
}

void PostgresStorage::createSession(const std::string& tokenDigest, const SessionRecord& session,
                                    std::int64_t now) {
    transaction([&](PostgresConnection& db) {
        // Expired sessions are cleared whenever a new one is made. The limit mirrors findSession:
        // a session with expires 1000 is found at 999, but at 1000 it is no longer found and may
        // be dropped.
        db.run("drop_expired_sessions", "DELETE FROM web_sessions WHERE expires <= $1", {str(now)});
        db.run("add_session", "INSERT INTO web_sessions(digest, user_id, csrf, expires) VALUES($1, $2, $3, $4)",
               {tokenDigest, str(session.userId), session.csrfToken, str(session.expires)});
    });
}

// Expired rows can stay in the table until the next createSession, so the query has to compare the
// time itself.
std::optional<SessionRecord> PostgresStorage::findSession(const std::string& tokenDigest, std::int64_t now) {
    std::optional<SessionRecord> found;
    transaction([&](PostgresConnection& db) {
        auto rows = db.run("find_session",
                           "SELECT user_id, csrf, expires FROM web_sessions WHERE digest = $1 AND expires > $2",
                           {tokenDigest, str(now)});
        if (rows.size() > 0) found = SessionRecord{rows.integer(0, 0), rows.text(0, 1), rows.integer(0, 2)};
    });
    return found;
}

// A digest that is not in the table matches no row, so ending a session twice does no harm.
void PostgresStorage::deleteSession(const std::string& tokenDigest) {
    transaction([&](PostgresConnection& db) {
        db.run("drop_session", "DELETE FROM web_sessions WHERE digest = $1", {tokenDigest});
    });
}
