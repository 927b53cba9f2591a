// The records of classes: roles, classes, pupils, the class's films and its gallery.
#include "PostgresStorage.h"

#include "InputRules.h"
#include "PostgresConnection.h"

#include <algorithm>

namespace {
// Parameters are bound as text, so numbers are written in decimal first.
std::string str(std::int64_t value) {
    return std::to_string(value);
}

// classFrom reads these columns by position, so a change of order here needs the same change
// there.
const char* kClassColumns = "id, teacher_id, name, tag, archived, created";

ClassRecord classFrom(const PostgresRows& rows, int row) {
    return ClassRecord{rows.integer(row, 0), rows.integer(row, 1),      rows.text(row, 2),
                       rows.text(row, 3),    rows.integer(row, 4) != 0, rows.integer(row, 5)};
}

// The pupil's four columns start at `at`: 0 in the queries for pupils alone, 10 in classFilms,
// where ten project columns (0 to 9) come first.
PupilRecord pupilFrom(const PostgresRows& rows, int row, int at = 0) {
    return PupilRecord{rows.integer(row, at), rows.integer(row, at + 1), rows.text(row, at + 2),
                       rows.text(row, at + 3)};
}

// Reads row 0 without a check, so callers test the size first. galleryOf and findGallery must
// select the same columns in the same order.
GalleryRecord galleryFrom(const PostgresRows& rows) {
    return GalleryRecord{rows.integer(0, 0), rows.text(0, 1), rows.integer(0, 2) != 0, rows.integer(0, 3),
                         rows.text(0, 4)};
}

struct GaveUp {}; // a pupil found no free name: the batch is rolled back
} // namespace

// An account has one role row: a second call overwrites the first, so "pupil" followed by
// "teacher" leaves "teacher".
void PostgresStorage::setRole(std::int64_t userId, const std::string& role) {
    transaction([&](PostgresConnection& db) {
        db.run("set_role",
               "INSERT INTO account_roles(user_id, role) VALUES($1, $2) ON CONFLICT (user_id) DO UPDATE SET "
               "role = "
               "excluded.role",
               {str(userId), role});
    });
}

// Gives an empty string for an account without a role row.
std::string PostgresStorage::roleOf(std::int64_t userId) {
    std::string role;
    transaction([&](PostgresConnection& db) {
        auto rows = db.run("role_of", "SELECT role FROM account_roles WHERE user_id = $1", {str(userId)});
        if (rows.size() > 0) role = rows.text(0, 0);
    });
    return role;
}

void PostgresStorage::setEmail(std::int64_t userId, const std::string& email) {
    transaction([&](PostgresConnection& db) {
        db.run("set_email", "UPDATE users SET email = $1 WHERE id = $2", {email, str(userId)});
    });
}

// Gives nothing when the tag is already taken. ON CONFLICT turns the clash into an empty result
// instead of an error, so the caller can tell it from a database failure and try another tag.
std::optional<std::int64_t> PostgresStorage::createClass(std::int64_t teacherId, const std::string& name,
                                                         const std::string& tag, std::int64_t now) {
    std::optional<std::int64_t> id;
    transaction([&](PostgresConnection& db) {
        auto rows = db.run("create_class",
                           "INSERT INTO classes(teacher_id, name, tag, created) VALUES($1, $2, $3, $4) "
                           "ON CONFLICT (tag) DO NOTHING RETURNING id",
                           {str(teacherId), name, tag, str(now)});
        if (rows.size() > 0) id = rows.integer(0, 0);
    });
    return id;
}

std::optional<ClassRecord> PostgresStorage::findClass(std::int64_t classId) {
    std::optional<ClassRecord> found;
    transaction([&](PostgresConnection& db) {
        std::string sql = std::string("SELECT ") + kClassColumns + " FROM classes WHERE id = $1";
        auto rows = db.run("find_class", sql.c_str(), {str(classId)});
        if (rows.size() > 0) found = classFrom(rows, 0);
    });
    return found;
}

std::vector<ClassRecord> PostgresStorage::classesOf(std::int64_t teacherId) {
    std::vector<ClassRecord> found;
    transaction([&](PostgresConnection& db) {
        std::string sql =
            std::string("SELECT ") + kClassColumns + " FROM classes WHERE teacher_id = $1 ORDER BY id";
        auto rows = db.run("classes_of", sql.c_str(), {str(teacherId)});
        for (int row = 0; row < rows.size(); ++row)
            found.push_back(classFrom(rows, row));
    });
    return found;
}

// Writes only the name and the archived flag; changes to the record's teacher, tag or creation
// time are not stored. An unknown id changes nothing.
void PostgresStorage::updateClass(const ClassRecord& record) {
    transaction([&](PostgresConnection& db) {
        db.run("update_class", "UPDATE classes SET name = $1, archived = $2 WHERE id = $3",
               {record.name, record.archived ? "1" : "0", str(record.id)});
    });
}

// Rows that refer to the class go first and the class itself last, all in one transaction, so no
// gallery or membership is left pointing at a missing class. Memberships of pupils already taken
// out go as well. No statement here deletes accounts or films.
void PostgresStorage::deleteClass(std::int64_t classId) {
    transaction([&](PostgresConnection& db) {
        const std::string id = str(classId);
        db.run("drop_class_gallery_films", "DELETE FROM gallery_films WHERE class_id = $1", {id});
        db.run("drop_class_gallery", "DELETE FROM galleries WHERE class_id = $1", {id});
        db.run("drop_class_pupils", "DELETE FROM class_pupils WHERE class_id = $1", {id});
        db.run("drop_class", "DELETE FROM classes WHERE id = $1", {id});
    });
}

// Makes all the pupils or none. Each gets a user row, the role "pupil" and a membership, in that
// order, because the later rows need the id the first one returns. If the third of three pupils
// finds no free name, the first two are undone as well and the result is empty; an empty batch
// also gives an empty result.
std::vector<PupilRecord>
PostgresStorage::createPupils(std::int64_t classId, const std::vector<NewPupil>& pupils,
                              const std::function<std::string(std::size_t)>& nextName, std::int64_t now) {
    std::vector<PupilRecord> made;
    try {
        transaction([&](PostgresConnection& db) {
            // Emptied inside the work, so that running it again would not add to an earlier run's
            // list.
            made.clear();
            for (std::size_t i = 0; i < pupils.size(); ++i) {
                PupilRecord record{0, classId, {}, pupils[i].firstName};
                // Asks for names until one is free: a taken name_key inserts nothing and returns
                // no row, so userId stays 0 and nextName is called again for the same pupil. Users
                // inserted earlier in this batch count as taken too. A plain INSERT would fail on
                // the clash, and PostgreSQL then refuses every further statement of the
                // transaction.
                while (record.userId == 0) {
                    record.name = nextName(i);
                    // An empty name is how nextName says it has no more to offer. Without this way
                    // out the loop could go on forever; throwing, rather than returning, is what
                    // makes the transaction roll back.
                    if (record.name.empty()) throw GaveUp();
                    // $4 stands twice, so created and last_login both start at `now`; the e-mail
                    // starts empty.
                    auto rows = db.run(
                        "create_pupil_user",
                        "INSERT INTO users(name, name_key, email, password_hash, created, last_login) "
                        "VALUES($1, $2, '', $3, $4, $4) ON CONFLICT (name_key) DO NOTHING RETURNING id",
                        {record.name, InputRules::nameKey(record.name), pupils[i].passwordHash, str(now)});
                    if (rows.size() > 0) record.userId = rows.integer(0, 0);
                }
                const std::string userId = str(record.userId);
                db.run("create_pupil_role", "INSERT INTO account_roles(user_id, role) VALUES($1, 'pupil')",
                       {userId});
                db.run("create_pupil_membership",
                       "INSERT INTO class_pupils(user_id, class_id, first_name) VALUES($1, $2, $3)",
                       {userId, str(classId), record.firstName});
                made.push_back(record);
            }
        });
    } catch (const GaveUp&) {
        // The exception has already passed through the transaction, so nothing of the batch is
        // left. Other exceptions, such as StorageError, go on to the caller.
        return {};
    }
    return made;
}

// A taken_out of 0 means the pupil is in the class; another value is the time they were taken out.
// Those are left out here and listed by takenOutOf.
std::vector<PupilRecord> PostgresStorage::pupilsOf(std::int64_t classId) {
    std::vector<PupilRecord> found;
    transaction([&](PostgresConnection& db) {
        auto rows =
            db.run("pupils_of",
                   "SELECT p.user_id, p.class_id, u.name, p.first_name FROM class_pupils p JOIN users u ON "
                   "u.id = p.user_id WHERE p.class_id = $1 AND p.taken_out = 0 ORDER BY p.user_id",
                   {str(classId)});
        for (int row = 0; row < rows.size(); ++row)
            found.push_back(pupilFrom(rows, row));
    });
    return found;
}

// A pupil who was taken out is not found here, although their membership row still exists.
std::optional<PupilRecord> PostgresStorage::findPupil(std::int64_t userId) {
    std::optional<PupilRecord> found;
    transaction([&](PostgresConnection& db) {
        auto rows =
            db.run("find_pupil",
                   "SELECT p.user_id, p.class_id, u.name, p.first_name FROM class_pupils p JOIN users u ON "
                   "u.id = p.user_id WHERE p.user_id = $1 AND p.taken_out = 0",
                   {str(userId)});
        if (rows.size() > 0) found = pupilFrom(rows, 0);
    });
    return found;
}

// Keeps the membership row and only marks it, which is what lets bringBack undo this. Both
// statements share one transaction, so a pupil is never out of the class with films still in its
// gallery.
void PostgresStorage::removeFromClass(std::int64_t userId, std::int64_t now) {
    transaction([&](PostgresConnection& db) {
        // The pupil's films leave the class's gallery with them.
        db.run("drop_pupil_gallery_films",
               "DELETE FROM gallery_films WHERE project_id IN (SELECT id FROM projects WHERE owner_id = $1)",
               {str(userId)});
        // At least 1, because 0 means "in the class": with a `now` of 0 the pupil would otherwise
        // stay in.
        db.run("take_out_pupil", "UPDATE class_pupils SET taken_out = $2 WHERE user_id = $1",
               {str(userId), str(std::max<std::int64_t>(now, 1))});
    });
}

// The latest taken out comes first; pupils taken out in the same second are ordered by id, so the
// list is stable.
std::vector<PupilRecord> PostgresStorage::takenOutOf(std::int64_t classId) {
    std::vector<PupilRecord> found;
    transaction([&](PostgresConnection& db) {
        auto rows =
            db.run("taken_out_of",
                   "SELECT p.user_id, p.class_id, u.name, p.first_name FROM class_pupils p JOIN users u ON "
                   "u.id = p.user_id WHERE p.class_id = $1 AND p.taken_out <> 0 ORDER BY p.taken_out DESC, "
                   "p.user_id",
                   {str(classId)});
        for (int row = 0; row < rows.size(); ++row)
            found.push_back(pupilFrom(rows, row));
    });
    return found;
}

// Restores the membership alone: the gallery entries that removeFromClass deleted do not return
// and have to be chosen again with setGalleryFilms.
void PostgresStorage::bringBack(std::int64_t userId) {
    transaction([&](PostgresConnection& db) {
        db.run("bring_back_pupil", "UPDATE class_pupils SET taken_out = 0 WHERE user_id = $1", {str(userId)});
    });
}

// One entry per film, newest first, with the higher id first among films created at the same time.
// A pupil with several films appears once for each, and a pupil without films does not appear.
std::vector<ClassFilm> PostgresStorage::classFilms(std::int64_t classId) {
    std::vector<ClassFilm> found;
    transaction([&](PostgresConnection& db) {
        auto rows =
            db.run("class_films",
                   "SELECT pr.id, pr.owner_id, pr.title, pr.format, pr.mixer, pr.timeline, pr.\"public\", "
                   "pr.groups_text, pr.created, pr.saved, p.user_id, p.class_id, u.name, p.first_name "
                   "FROM class_pupils p JOIN users u ON u.id = p.user_id JOIN projects pr ON pr.owner_id = "
                   "p.user_id WHERE p.class_id = $1 AND p.taken_out = 0 ORDER BY pr.created DESC, pr.id DESC",
                   {str(classId)});
        for (int row = 0; row < rows.size(); ++row) {
            // Columns 0 to 7 fill the record in the order of the SELECT, 8 and 9 are created and
            // saved, and the pupil starts at 10. A column added in the middle shifts all that
            // follow, including the 10 passed to pupilFrom.
            ProjectRecord project{rows.integer(row, 0),
                                  rows.integer(row, 1),
                                  rows.text(row, 2),
                                  rows.text(row, 3),
                                  rows.text(row, 4),
                                  rows.text(row, 5),
                                  static_cast<int>(rows.integer(row, 6)),
                                  rows.text(row, 7)};
            found.push_back(
                ClassFilm{ProjectListing{project, rows.integer(row, 8), rows.integer(row, 9), std::nullopt},
                          pupilFrom(rows, row, 10)});
        }
    });
    return found;
}

// A class has one gallery row. Saving again replaces the digest, token, flag and expiry together,
// so findGallery no longer finds the gallery by its former digest.
void PostgresStorage::saveGallery(const GalleryRecord& gallery) {
    transaction([&](PostgresConnection& db) {
        db.run("save_gallery",
               "INSERT INTO galleries(class_id, token_digest, enabled, expires, token) VALUES($1, $2, $3, "
               "$4, $5) "
               "ON CONFLICT (class_id) DO UPDATE SET token_digest = excluded.token_digest, enabled = "
               "excluded.enabled, expires = excluded.expires, token = excluded.token",
               {str(gallery.classId), gallery.tokenDigest, gallery.enabled ? "1" : "0", str(gallery.expires),
                gallery.token});
    });
}

std::optional<GalleryRecord> PostgresStorage::galleryOf(std::int64_t classId) {
    std::optional<GalleryRecord> found;
    transaction([&](PostgresConnection& db) {
        auto rows = db.run(
            "gallery_of",
            "SELECT class_id, token_digest, enabled, expires, token FROM galleries WHERE class_id = $1",
            {str(classId)});
        if (rows.size() > 0) found = galleryFrom(rows);
    });
    return found;
}

// Looks up by digest alone; enabled and expires come back as stored, for the caller to judge.
std::optional<GalleryRecord> PostgresStorage::findGallery(const std::string& tokenDigest) {
    std::optional<GalleryRecord> found;
    transaction([&](PostgresConnection& db) {
        auto rows = db.run(
            "find_gallery",
            "SELECT class_id, token_digest, enabled, expires, token FROM galleries WHERE token_digest = $1",
            {tokenDigest});
        if (rows.size() > 0) found = galleryFrom(rows);
    });
    return found;
}

// Replaces the whole choice: the old rows go first, so an empty list leaves the gallery empty.
// Both steps share a transaction, so a failure half way keeps the former choice.
void PostgresStorage::setGalleryFilms(std::int64_t classId, const std::vector<std::int64_t>& projectIds) {
    transaction([&](PostgresConnection& db) {
        db.run("clear_gallery_films", "DELETE FROM gallery_films WHERE class_id = $1", {str(classId)});
        // The SELECT yields a row only if the film's owner is now a pupil of this class, so other
        // ids are skipped without an error: of films 5 and 9, where 9 belongs to someone outside
        // the class, only 5 is added. An id given twice does not fail the call. The casts are
        // needed because a parameter alone in a select list has no column to take its type from.
        for (std::int64_t projectId : projectIds)
            db.run("add_gallery_film",
                   "INSERT INTO gallery_films(class_id, project_id) SELECT $1::bigint, pr.id FROM projects "
                   "pr JOIN "
                   "class_pupils p ON p.user_id = pr.owner_id WHERE pr.id = $2 AND p.class_id = $1::bigint "
                   "AND p.taken_out = 0 "
                   "ON CONFLICT DO "
                   "NOTHING",
                   {str(classId), str(projectId)});
    });
}

// Ordered by film id, not in the order given to setGalleryFilms.
std::vector<std::int64_t> PostgresStorage::galleryFilms(std::int64_t classId) {
    std::vector<std::int64_t> found;
    transaction([&](PostgresConnection& db) {
        auto rows = db.run("gallery_films",
                           "SELECT project_id FROM gallery_films WHERE class_id = $1 ORDER BY project_id",
                           {str(classId)});
        for (int row = 0; row < rows.size(); ++row)
            found.push_back(rows.integer(row, 0));
    });
    return found;
}

// Deletes before it inserts, so an account has one link at most and the latest one counts. The
// link's own `made` serves as the current time for dropping expired links of all accounts.
void PostgresStorage::addTeacherConfirmation(const TeacherConfirmation& link) {
    transaction([&](PostgresConnection& db) {
        db.run("drop_teacher_confirmations",
               "DELETE FROM teacher_confirmations WHERE user_id = $1 OR expires < $2",
               {str(link.userId), str(link.made)});
        db.run("add_teacher_confirmation",
               "INSERT INTO teacher_confirmations(digest, user_id, email, password_hash, made, expires) "
               "VALUES($1, $2, $3, $4, $5, $6)",
               {link.tokenDigest, str(link.userId), link.email, link.passwordHash, str(link.made),
                str(link.expires)});
    });
}

// Takes the link out first, then sets the address under conditions, then the role; each step runs
// only if the one before succeeded. The early returns leave the work normally, so the transaction
// still commits and the link stays used up even when nothing was confirmed.
std::optional<std::int64_t> PostgresStorage::confirmTeacher(const std::string& tokenDigest,
                                                            std::int64_t now) {
    std::optional<std::int64_t> confirmed;
    transaction([&](PostgresConnection& db) {
        // Taken in one statement: two processes given the same link cannot both use it.
        auto taken = db.run("take_teacher_confirmation",
                            "DELETE FROM teacher_confirmations WHERE digest = $1 RETURNING user_id, email, "
                            "password_hash, made, expires",
                            {tokenDigest});
        // A link is still good in the second it expires: with expires at 1000 it works at 1000 and
        // no longer at 1001.
        if (taken.size() == 0 || taken.integer(0, 4) < now) return;
        const std::string userId = str(taken.integer(0, 0));
        // All conditions sit in the UPDATE itself, so they are tested on the row being changed.
        // The password hash must be the one stored with the link, and the account must not be
        // younger than the link: one created at 500 does not match a link made at 400, even under
        // the same id. A pupil's account never matches.
        auto updated =
            db.run("confirm_teacher_email",
                   "UPDATE users SET email = $1 WHERE id = $2 AND password_hash = $3 AND created <= $4 "
                   "AND NOT EXISTS (SELECT 1 FROM account_roles WHERE user_id = $2 AND role = 'pupil')",
                   {taken.text(0, 1), userId, taken.text(0, 2), str(taken.integer(0, 3))});
        // No row changed means that a condition failed or the account is gone, and then the role
        // must not be given either.
        if (updated.affected() == 0) return;
        // The account may already have a role row, which is overwritten; a pupil's was ruled out
        // by the UPDATE above.
        db.run(
            "confirm_teacher_role",
            "INSERT INTO account_roles(user_id, role) VALUES($1, 'teacher') ON CONFLICT (user_id) DO UPDATE "
            "SET role = excluded.role",
            {userId});
        confirmed = taken.integer(0, 0);
    });
    return confirmed;
}

// Each call also drops the entries of all teachers that are more than a day (86400 seconds) old:
// at 100000, those before 13600. pupilsMadeSince is therefore complete only for the last day.
void PostgresStorage::notePupilsMade(std::int64_t teacherId, int pupils, std::int64_t now) {
    transaction([&](PostgresConnection& db) {
        db.run("forget_pupils_made", "DELETE FROM pupils_made WHERE at < $1", {str(now - 86400)});
        db.run("note_pupils_made", "INSERT INTO pupils_made(teacher_id, at, pupils) VALUES($1, $2, $3)",
               {str(teacherId), str(now), str(pupils)});
    });
}

// Entries made exactly at `since` do not count. A sum without GROUP BY gives one row even when
// nothing matches, so row 0 can be read unchecked; COALESCE turns its NULL into 0.
int PostgresStorage::pupilsMadeSince(std::int64_t teacherId, std::int64_t since) {
    int made = 0;
    transaction([&](PostgresConnection& db) {
        made = static_cast<int>(db.run("pupils_made_since",
                                       "SELECT COALESCE(SUM(pupils), 0)::BIGINT FROM pupils_made WHERE "
                                       "teacher_id = $1 AND at > $2",
                                       {str(teacherId), str(since)})
                                    .integer(0, 0));
    });
    return made;
}
