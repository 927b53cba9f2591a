// The records of classes: roles, classes, pupils, the class's films and its gallery.
#include "SqliteStorage.h"

#include "InputRules.h"
#include "SqliteStatement.h"

#include <algorithm>
#include <sqlite3.h>

namespace {
// classFrom reads these columns by position, so the order here and the indexes there must change
// together.
const char* kClassColumns = "id, teacher_id, name, tag, archived, created";

ClassRecord classFrom(const SqliteStatement& row) {
    return ClassRecord{row.integer(0), row.integer(1),      row.text(2),
                       row.text(3),    row.integer(4) != 0, row.integer(5)};
}

// Each query that uses this list must name class_pupils p and users u. pupilFrom reads the four
// columns in this order.
const char* kPupilColumns = "p.user_id, p.class_id, u.name, p.first_name";

// The index of the first pupil column is given by at: 0 when the pupil's columns stand alone, 10
// in classFilms, where ten project columns come first and the pupil's first name is therefore
// column 13.
PupilRecord pupilFrom(const SqliteStatement& row, int at = 0) {
    return PupilRecord{row.integer(at), row.integer(at + 1), row.text(at + 2), row.text(at + 3)};
}

struct GaveUp {}; // a pupil found no free name: the batch is rolled back
} // namespace

// An account has one role at a time: the first call inserts its row, and a later one meets the
// conflict on user_id and overwrites the role.
void SqliteStorage::setRole(std::int64_t userId, const std::string& role) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "INSERT INTO account_roles(user_id, role) VALUES(?, ?) "
                         "ON CONFLICT(user_id) DO UPDATE SET role = excluded.role")
        .bind(1, userId)
        .bind(2, role)
        .run();
}

// An account without a row in account_roles gives an empty string, not an error.
std::string SqliteStorage::roleOf(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_, "SELECT role FROM account_roles WHERE user_id = ?");
    select.bind(1, userId);
    return select.step() ? select.text(0) : std::string();
}

void SqliteStorage::setEmail(std::int64_t userId, const std::string& email) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "UPDATE users SET email = ? WHERE id = ?").bind(1, email).bind(2, userId).run();
}

std::optional<std::int64_t> SqliteStorage::createClass(std::int64_t teacherId, const std::string& name,
                                                       const std::string& tag, std::int64_t now) {
    std::lock_guard lock(mutex_);
    // OR IGNORE turns a row refused by a constraint, such as a uniqueness rule, into no row at all
    // instead of an error.
    SqliteStatement(db_, "INSERT OR IGNORE INTO classes(teacher_id, name, tag, created) VALUES(?, ?, ?, ?)")
        .bind(1, teacherId)
        .bind(2, name)
        .bind(3, tag)
        .bind(4, now)
        .run();
    // The change count must be read right after the insert and under the same lock. At zero
    // nothing was inserted, so lastId() would not belong to this class.
    if (sqlite3_changes(db_) == 0) return std::nullopt;
    return lastId();
}

std::optional<ClassRecord> SqliteStorage::findClass(std::int64_t classId) {
    std::lock_guard lock(mutex_);
    std::string sql = std::string("SELECT ") + kClassColumns + " FROM classes WHERE id = ?";
    SqliteStatement select(db_, sql.c_str());
    select.bind(1, classId);
    if (!select.step()) return std::nullopt;
    return classFrom(select);
}

// Archived classes are in the list too, since the query does not filter on the flag.
std::vector<ClassRecord> SqliteStorage::classesOf(std::int64_t teacherId) {
    std::lock_guard lock(mutex_);
    std::string sql =
        std::string("SELECT ") + kClassColumns + " FROM classes WHERE teacher_id = ? ORDER BY id";
    SqliteStatement select(db_, sql.c_str());
    select.bind(1, teacherId);
    std::vector<ClassRecord> found;
    while (select.step())
        found.push_back(classFrom(select));
    return found;
}

// Only the name and the archived flag are written. A different teacher, tag or creation time in
// the record is not stored.
void SqliteStorage::updateClass(const ClassRecord& record) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "UPDATE classes SET name = ?, archived = ? WHERE id = ?")
        .bind(1, record.name)
        .bind(2, static_cast<std::int64_t>(record.archived ? 1 : 0))
        .bind(3, record.id)
        .run();
}

void SqliteStorage::deleteClass(std::int64_t classId) {
    std::lock_guard lock(mutex_);
    // Rows that name the class go before the class itself, all in one transaction, so that a
    // failure halfway leaves no half-deleted class. The pupils' accounts and their films are not
    // touched, only their membership.
    transaction([&] {
        for (const char* sql :
             {"DELETE FROM gallery_films WHERE class_id = ?", "DELETE FROM galleries WHERE class_id = ?",
              "DELETE FROM class_pupils WHERE class_id = ?", "DELETE FROM classes WHERE id = ?"})
            SqliteStatement(db_, sql).bind(1, classId).run();
    });
}

// Makes the whole batch or nothing, with the records in the order of the input. An empty result
// means either that no pupils were given or that the batch was given up. nextName is called with
// the lock held and the transaction open, so it should be quick.
std::vector<PupilRecord> SqliteStorage::createPupils(std::int64_t classId,
                                                     const std::vector<NewPupil>& pupils,
                                                     const std::function<std::string(std::size_t)>& nextName,
                                                     std::int64_t now) {
    std::lock_guard lock(mutex_);
    std::vector<PupilRecord> made;
    try {
        transaction([&] {
            for (std::size_t i = 0; i < pupils.size(); ++i) {
                PupilRecord record{0, classId, {}, pupils[i].firstName};
                // A userId of 0 means that the account is not made yet. When nextName gives a
                // taken name, the insert is ignored, no row changes and the loop asks again for
                // the same i. If "ana1" is taken and "ana2" is free, the second round inserts it,
                // takes its id from lastId() and ends the loop.
                while (record.userId == 0) {
                    record.name = nextName(i);
                    // An empty name means that nextName has no more to offer. Throwing, instead of
                    // returning, is what makes the transaction undo the pupils already inserted
                    // for this batch.
                    if (record.name.empty()) throw GaveUp();
                    // The insert itself finds out whether the name is free, so no look-up
                    // beforehand is needed. The new account has an empty e-mail address, and now
                    // serves as both its creation and its last login.
                    SqliteStatement(db_, "INSERT OR IGNORE INTO users(name, name_key, email, password_hash, "
                                         "created, last_login) "
                                         "VALUES(?, ?, '', ?, ?, ?)")
                        .bind(1, record.name)
                        .bind(2, InputRules::nameKey(record.name))
                        .bind(3, pupils[i].passwordHash)
                        .bind(4, now)
                        .bind(5, now)
                        .run();
                    if (sqlite3_changes(db_) != 0) record.userId = lastId();
                }
                // This is a plain INSERT, unlike the one in setRole: a role already recorded for
                // this id would be an error and end the batch, not be overwritten.
                SqliteStatement(db_, "INSERT INTO account_roles(user_id, role) VALUES(?, 'pupil')")
                    .bind(1, record.userId)
                    .run();
                SqliteStatement(db_,
                                "INSERT INTO class_pupils(user_id, class_id, first_name) VALUES(?, ?, ?)")
                    .bind(1, record.userId)
                    .bind(2, classId)
                    .bind(3, record.firstName)
                    .run();
                made.push_back(record);
            }
        });
    } catch (const GaveUp&) {
        // By now made may hold records whose rows were rolled back, so it must not be returned.
        // Other exceptions pass on to the caller.
        return {};
    }
    return made;
}

std::vector<PupilRecord> SqliteStorage::pupilsOf(std::int64_t classId) {
    std::lock_guard lock(mutex_);
    // In taken_out, 0 stands for a pupil who is in the class, and any other value is the time they
    // were taken out. This query lists the first kind and takenOutOf the second.
    std::string sql =
        std::string("SELECT ") + kPupilColumns +
        " FROM class_pupils p JOIN users u ON u.id = p.user_id WHERE p.class_id = ? AND p.taken_out = 0 "
        "ORDER BY p.user_id";
    SqliteStatement select(db_, sql.c_str());
    select.bind(1, classId);
    std::vector<PupilRecord> found;
    while (select.step())
        found.push_back(pupilFrom(select));
    return found;
}

// A pupil who was taken out gives nullopt, just as an account that is no pupil does, though the
// row in class_pupils still exists.
std::optional<PupilRecord> SqliteStorage::findPupil(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    std::string sql =
        std::string("SELECT ") + kPupilColumns +
        " FROM class_pupils p JOIN users u ON u.id = p.user_id WHERE p.user_id = ? AND p.taken_out = 0";
    SqliteStatement select(db_, sql.c_str());
    select.bind(1, userId);
    if (!select.step()) return std::nullopt;
    return pupilFrom(select);
}

void SqliteStorage::removeFromClass(std::int64_t userId, std::int64_t now) {
    std::lock_guard lock(mutex_);
    transaction([&] {
        // The pupil's films leave the class's gallery with them.
        SqliteStatement(
            db_, "DELETE FROM gallery_films WHERE project_id IN (SELECT id FROM projects WHERE owner_id = ?)")
            .bind(1, userId)
            .run();
        // The row stays, marked with the time, so that bringBack can restore it. Since 0 means "in
        // the class", the time is raised to at least 1: a now of 0 is stored as 1, a now of 5000
        // as 5000.
        SqliteStatement(db_, "UPDATE class_pupils SET taken_out = ? WHERE user_id = ?")
            .bind(1, std::max<std::int64_t>(now, 1))
            .bind(2, userId)
            .run();
    });
}

// Those taken out last come first, and pupils with the same time follow in the order of their ids.
std::vector<PupilRecord> SqliteStorage::takenOutOf(std::int64_t classId) {
    std::lock_guard lock(mutex_);
    std::string sql = std::string("SELECT ") + kPupilColumns +
                      " FROM class_pupils p JOIN users u ON u.id = p.user_id WHERE p.class_id = ? AND "
                      "p.taken_out <> 0 ORDER BY p.taken_out DESC, p.user_id";
    SqliteStatement select(db_, sql.c_str());
    select.bind(1, classId);
    std::vector<PupilRecord> found;
    while (select.step())
        found.push_back(pupilFrom(select));
    return found;
}

// Clearing the mark is enough for pupilsOf, findPupil and classFilms to show the pupil again. The
// gallery rows deleted by removeFromClass do not come back, so the films have to be chosen anew
// with setGalleryFilms.
void SqliteStorage::bringBack(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "UPDATE class_pupils SET taken_out = 0 WHERE user_id = ?").bind(1, userId).run();
}

std::vector<ClassFilm> SqliteStorage::classFilms(std::int64_t classId) {
    std::lock_guard lock(mutex_);
    // The project takes columns 0 to 9 and the pupil columns 10 to 13. A project column added here
    // moves the pupil's part, and the offset given to pupilFrom below must move with it.
    std::string sql =
        std::string("SELECT pr.id, pr.owner_id, pr.title, pr.format, pr.mixer, pr.timeline, pr.public, "
                    "pr.groups_text, pr.created, pr.saved, ") +
        kPupilColumns +
        " FROM class_pupils p JOIN users u ON u.id = p.user_id JOIN projects pr ON pr.owner_id = p.user_id "
        "WHERE p.class_id = ? AND p.taken_out = 0 ORDER BY pr.created DESC, pr.id DESC";
    SqliteStatement select(db_, sql.c_str());
    select.bind(1, classId);
    std::vector<ClassFilm> found;
    while (select.step()) {
        ProjectRecord project{select.integer(0),
                              select.integer(1),
                              select.text(2),
                              select.text(3),
                              select.text(4),
                              select.text(5),
                              static_cast<int>(select.integer(6)),
                              select.text(7)};
        // This query reads no summary columns, so the listing has none and carries the full
        // timeline instead.
        found.push_back(ClassFilm{ProjectListing{project, select.integer(8), select.integer(9), std::nullopt},
                                  pupilFrom(select, 10)});
    }
    return found;
}

// A class has one gallery, with class_id as the conflict key. Saving again replaces digest, flag,
// expiry and token together, so findGallery no longer finds the class by its former digest.
void SqliteStorage::saveGallery(const GalleryRecord& gallery) {
    std::lock_guard lock(mutex_);
    SqliteStatement(db_, "INSERT INTO galleries(class_id, token_digest, enabled, expires, token) "
                         "VALUES(?, ?, ?, ?, ?) ON CONFLICT(class_id) DO UPDATE SET "
                         "token_digest = excluded.token_digest, enabled = excluded.enabled, "
                         "expires = excluded.expires, token = excluded.token")
        .bind(1, gallery.classId)
        .bind(2, gallery.tokenDigest)
        .bind(3, static_cast<std::int64_t>(gallery.enabled ? 1 : 0))
        .bind(4, gallery.expires)
        .bind(5, gallery.token)
        .run();
}

// The row comes back as stored, even when the gallery is disabled or expired. The caller has to
// look at enabled and expires.
std::optional<GalleryRecord> SqliteStorage::galleryOf(std::int64_t classId) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(
        db_, "SELECT class_id, token_digest, enabled, expires, token FROM galleries WHERE class_id = ?");
    select.bind(1, classId);
    if (!select.step()) return std::nullopt;
    return GalleryRecord{select.integer(0), select.text(1), select.integer(2) != 0, select.integer(3),
                         select.text(4)};
}

// The look-up goes by the token's digest, not by the token. As in galleryOf, neither the flag nor
// the expiry is tested here.
std::optional<GalleryRecord> SqliteStorage::findGallery(const std::string& tokenDigest) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(
        db_, "SELECT class_id, token_digest, enabled, expires, token FROM galleries WHERE token_digest = ?");
    select.bind(1, tokenDigest);
    if (!select.step()) return std::nullopt;
    return GalleryRecord{select.integer(0), select.text(1), select.integer(2) != 0, select.integer(3),
                         select.text(4)};
}

void SqliteStorage::setGalleryFilms(std::int64_t classId, const std::vector<std::int64_t>& projectIds) {
    std::lock_guard lock(mutex_);
    transaction([&] {
        // The new list replaces the old choice as a whole, so an empty list leaves the gallery
        // without films.
        SqliteStatement(db_, "DELETE FROM gallery_films WHERE class_id = ?").bind(1, classId).run();
        // The SELECT yields a row only when the film's owner is now a pupil of this class. With
        // ids 7 and 9, where 9 belongs to somebody outside the class, only 7 is inserted and 9 is
        // passed over without an error. ?1 stands twice in the text but is bound once.
        for (std::int64_t projectId : projectIds)
            SqliteStatement(db_,
                            "INSERT OR IGNORE INTO gallery_films(class_id, project_id) SELECT ?1, pr.id FROM "
                            "projects pr JOIN class_pupils p ON p.user_id = pr.owner_id WHERE pr.id = ?2 AND "
                            "p.class_id = ?1 AND p.taken_out = 0")
                .bind(1, classId)
                .bind(2, projectId)
                .run();
    });
}

// The films come in the order of their ids, not in the order given to setGalleryFilms.
std::vector<std::int64_t> SqliteStorage::galleryFilms(std::int64_t classId) {
    std::lock_guard lock(mutex_);
    SqliteStatement select(db_,
                           "SELECT project_id FROM gallery_films WHERE class_id = ? ORDER BY project_id");
    select.bind(1, classId);
    std::vector<std::int64_t> found;
    while (select.step())
        found.push_back(select.integer(0));
    return found;
}

void SqliteStorage::addTeacherConfirmation(const TeacherConfirmation& link) {
    std::lock_guard lock(mutex_);
    transaction([&] {
        // A new link removes the account's earlier ones, so only the latest can be used. The same
        // statement clears links of other accounts that had expired when this one was made, with
        // link.made serving as the current time.
        SqliteStatement(db_, "DELETE FROM teacher_confirmations WHERE user_id = ? OR expires < ?")
            .bind(1, link.userId)
            .bind(2, link.made)
            .run();
        SqliteStatement(db_, "INSERT INTO teacher_confirmations(digest, user_id, email, password_hash, made, "
                             "expires) VALUES(?, ?, ?, ?, ?, ?)")
            .bind(1, link.tokenDigest)
            .bind(2, link.userId)
            .bind(3, link.email)
            .bind(4, link.passwordHash)
            .bind(5, link.made)
            .bind(6, link.expires)
            .run();
    });
}

// Uses up a link and, if it still fits the account, sets the e-mail address and the teacher role
// in one transaction. The result is empty when the link is unknown, has expired or no longer fits.
std::optional<std::int64_t> SqliteStorage::confirmTeacher(const std::string& tokenDigest, std::int64_t now) {
    std::lock_guard lock(mutex_);
    std::optional<std::int64_t> confirmed;
    transaction([&] {
        SqliteStatement select(db_, "SELECT user_id, email, password_hash, made, expires FROM "
                                    "teacher_confirmations WHERE digest = ?");
        select.bind(1, tokenDigest);
        if (!select.step()) return;
        const std::int64_t userId = select.integer(0);
        const std::string email = select.text(1), passwordHash = select.text(2);
        const std::int64_t made = select.integer(3);
        // The moment of expiry still counts: with expires at 500, a now of 500 is accepted and 501
        // is not.
        const bool valid = select.integer(4) >= now;
        // The link is deleted before its validity is acted on, so an expired one goes too, and a
        // second use of any link finds no row.
        SqliteStatement(db_, "DELETE FROM teacher_confirmations WHERE digest = ?").bind(1, tokenDigest).run();
        if (!valid) return;
        // The account must still be the one the link was made for. A password changed since then,
        // an account created after the link under the same id, or a pupil's role makes the WHERE
        // match no row, and the address stays as it was.
        SqliteStatement(db_,
                        "UPDATE users SET email = ? WHERE id = ? AND password_hash = ? AND created <= ? AND "
                        "NOT EXISTS (SELECT 1 FROM account_roles WHERE user_id = ? AND role = 'pupil')")
            .bind(1, email)
            .bind(2, userId)
            .bind(3, passwordHash)
            .bind(4, made)
            .bind(5, userId)
            .run();
        // This must stand directly after the UPDATE, because the next statement that changes rows
        // replaces the count.
        if (sqlite3_changes(db_) == 0) return;
        SqliteStatement(db_, "INSERT INTO account_roles(user_id, role) VALUES(?, 'teacher') "
                             "ON CONFLICT(user_id) DO UPDATE SET role = excluded.role")
            .bind(1, userId)
            .run();
        confirmed = userId;
    });
    return confirmed;
}

void SqliteStorage::notePupilsMade(std::int64_t teacherId, int pupils, std::int64_t now) {
    std::lock_guard lock(mutex_);
    transaction([&] {
        // Each note also drops old rows of every teacher. With now at 200000, rows before 113600
        // go, so pupilsMadeSince cannot count further back than that.
        SqliteStatement(db_, "DELETE FROM pupils_made WHERE at < ?").bind(1, now - 86400).run();
        SqliteStatement(db_, "INSERT INTO pupils_made(teacher_id, at, pupils) VALUES(?, ?, ?)")
            .bind(1, teacherId)
            .bind(2, now)
            .bind(3, static_cast<std::int64_t>(pupils))
            .run();
    });
}

int SqliteStorage::pupilsMadeSince(std::int64_t teacherId, std::int64_t since) {
    std::lock_guard lock(mutex_);
    // SUM over no rows is NULL, which COALESCE turns into 0. The bound is exclusive: pupils noted
    // exactly at since are not counted.
    SqliteStatement select(
        db_, "SELECT COALESCE(SUM(pupils), 0) FROM pupils_made WHERE teacher_id = ? AND at > ?");
    select.bind(1, teacherId).bind(2, since);
    return select.step() ? static_cast<int>(select.integer(0)) : 0;
}
