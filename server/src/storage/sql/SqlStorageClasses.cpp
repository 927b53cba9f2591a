// The records of classes: classes, pupils, the class's films, its gallery, and teachers' links.
#include "SqlStorage.h"

#include "InputRules.h"

#include <algorithm>

namespace {
// The column lists are macros so that they join the neighbouring string literals into one
// statement text. Their order is the order in which classFrom, pupilFrom and galleryFrom read by
// position, so a list and its reader change together.
#define VIDORA_CLASS_COLUMNS "id, teacher_id, name, tag, archived, created"
// Usable only in a query that names class_pupils p and users u, as the pupil's name comes from
// users.
#define VIDORA_PUPIL_COLUMNS "p.user_id, p.class_id, u.name, p.first_name"
// Also the insert list of kSaveGallery, so the values saveGallery binds follow this order too.
#define VIDORA_GALLERY_COLUMNS "class_id, token_digest, enabled, expires, token"

// A tag already in use inserts nothing and returns no id.
const SqlStatement kCreateClass{"create_class",
                                "INSERT INTO classes(teacher_id, name, tag, created) "
                                "VALUES(?, ?, ?, ?) ON CONFLICT (tag) DO NOTHING RETURNING id"};
const SqlStatement kFindClass{"find_class", "SELECT " VIDORA_CLASS_COLUMNS " FROM classes WHERE id = ?"};
const SqlStatement kClassesOf{"classes_of", "SELECT " VIDORA_CLASS_COLUMNS
                                            " FROM classes WHERE teacher_id = ? ORDER BY id"};
// Only the name and the archived flag change; teacher, tag and creation time stay as createClass
// set them.
const SqlStatement kUpdateClass{"update_class", "UPDATE classes SET name = ?, archived = ? WHERE id = ?"};
const SqlStatement kDropClassGalleryFilms{"drop_class_gallery_films",
                                          "DELETE FROM gallery_films WHERE class_id = ?"};
const SqlStatement kDropClassGallery{"drop_class_gallery", "DELETE FROM galleries WHERE class_id = ?"};
const SqlStatement kDropClassPupils{"drop_class_pupils", "DELETE FROM class_pupils WHERE class_id = ?"};
const SqlStatement kDropClass{"drop_class", "DELETE FROM classes WHERE id = ?"};

// Pupils get an empty email. ?4 fills both created and last_login, so a pupil who never logs in
// turns idle counting from the day the account was made.
const SqlStatement kCreatePupilUser{
    "create_pupil_user", "INSERT INTO users(name, name_key, email, password_hash, created, last_login) "
                         "VALUES(?1, ?2, '', ?3, ?4, ?4) ON CONFLICT (name_key) DO NOTHING RETURNING id"};
const SqlStatement kCreatePupilRole{"create_pupil_role",
                                    "INSERT INTO account_roles(user_id, role) VALUES(?, 'pupil')"};
const SqlStatement kCreatePupilMembership{
    "create_pupil_membership", "INSERT INTO class_pupils(user_id, class_id, first_name) VALUES(?, ?, ?)"};
// taken_out is 0 for a pupil in the class, otherwise the time of removal. Queries for present
// members need this condition, since a removed pupil's row stays in the table.
const SqlStatement kPupilsOf{"pupils_of",
                             "SELECT " VIDORA_PUPIL_COLUMNS " FROM class_pupils p JOIN users u ON "
                             "u.id = p.user_id WHERE p.class_id = ? AND p.taken_out = 0 "
                             "ORDER BY p.user_id"};
const SqlStatement kFindPupil{"find_pupil",
                              "SELECT " VIDORA_PUPIL_COLUMNS " FROM class_pupils p JOIN users u ON "
                              "u.id = p.user_id WHERE p.user_id = ? AND p.taken_out = 0"};
// The pupil's films leave the class's gallery with them.
const SqlStatement kDropPupilGalleryFilms{
    "drop_pupil_gallery_films",
    "DELETE FROM gallery_films WHERE project_id IN (SELECT id FROM projects WHERE owner_id = ?)"};
const SqlStatement kTakeOutPupil{"take_out_pupil", "UPDATE class_pupils SET taken_out = ? WHERE user_id = ?"};
// The opposite of kPupilsOf: those taken out, the latest removal first.
const SqlStatement kTakenOutOf{"taken_out_of",
                               "SELECT " VIDORA_PUPIL_COLUMNS " FROM class_pupils p JOIN users u "
                               "ON u.id = p.user_id WHERE p.class_id = ? AND p.taken_out <> 0 "
                               "ORDER BY p.taken_out DESC, p.user_id"};
const SqlStatement kBringBackPupil{"bring_back_pupil",
                                   "UPDATE class_pupils SET taken_out = 0 WHERE user_id = ?"};
// Eleven project columns come first, then the four of the pupil from position 11 on. A column
// added before the macro shifts both readers in classFilms. Binned films are listed as well, with
// their binned value.
const SqlStatement kClassFilms{
    "class_films",
    "SELECT pr.id, pr.owner_id, pr.title, pr.format, pr.mixer, pr.timeline, pr.\"public\", pr.groups_text, "
    "pr.created, pr.saved, pr.binned, " VIDORA_PUPIL_COLUMNS
    " FROM class_pupils p JOIN users u ON u.id = p.user_id "
    "JOIN projects pr ON pr.owner_id = p.user_id WHERE p.class_id = ? AND p.taken_out = 0 "
    "ORDER BY pr.created DESC, pr.id DESC"};
const SqlStatement kForgetPupilsMade{"forget_pupils_made", "DELETE FROM pupils_made WHERE at < ?"};
const SqlStatement kNotePupilsMade{"note_pupils_made",
                                   "INSERT INTO pupils_made(teacher_id, at, pupils) VALUES(?, ?, ?)"};
// SUM over no rows is NULL, which COALESCE turns into 0. The cast keeps the result a plain integer
// where a database widens sums to another type.
const SqlStatement kPupilsMadeSince{
    "pupils_made_since",
    "SELECT CAST(COALESCE(SUM(pupils), 0) AS BIGINT) FROM pupils_made WHERE teacher_id = ? AND at > ?"};

// A class has one gallery. Saving again replaces the token digest with the rest, so a link with an
// earlier token is no longer found by findGallery.
const SqlStatement kSaveGallery{
    "save_gallery", "INSERT INTO galleries(" VIDORA_GALLERY_COLUMNS ") VALUES(?, ?, ?, ?, ?) "
                    "ON CONFLICT (class_id) DO UPDATE SET token_digest = excluded.token_digest, "
                    "enabled = excluded.enabled, expires = excluded.expires, token = excluded.token"};
const SqlStatement kGalleryOf{"gallery_of",
                              "SELECT " VIDORA_GALLERY_COLUMNS " FROM galleries WHERE class_id = ?"};
const SqlStatement kFindGallery{"find_gallery",
                                "SELECT " VIDORA_GALLERY_COLUMNS " FROM galleries WHERE token_digest = ?"};
const SqlStatement kClearGalleryFilms{"clear_gallery_films", "DELETE FROM gallery_films WHERE class_id = ?"};
// Only a film of a pupil in the class goes in.
const SqlStatement kAddGalleryFilm{
    "add_gallery_film",
    "INSERT INTO gallery_films(class_id, project_id) SELECT CAST(?1 AS BIGINT), pr.id FROM projects pr "
    "JOIN class_pupils p ON p.user_id = pr.owner_id WHERE pr.id = ?2 AND p.class_id = CAST(?1 AS BIGINT) "
    "AND p.taken_out = 0 AND pr.binned = 0 ON CONFLICT DO NOTHING"};
const SqlStatement kGalleryFilms{
    "gallery_films", "SELECT project_id FROM gallery_films WHERE class_id = ? ORDER BY project_id"};

// Removes the user's earlier links whatever their expiry, and everyone's expired ones. After
// addTeacherConfirmation an account thus has a single link.
const SqlStatement kDropTeacherConfirmations{
    "drop_teacher_confirmations", "DELETE FROM teacher_confirmations WHERE user_id = ? OR expires < ?"};
const SqlStatement kAddTeacherConfirmation{
    "add_teacher_confirmation",
    "INSERT INTO teacher_confirmations(digest, user_id, email, password_hash, made, expires) "
    "VALUES(?, ?, ?, ?, ?, ?)"};
// Taken as it is read: of two processes given the same link, one finds it gone.
const SqlStatement kTakeTeacherConfirmation{"take_teacher_confirmation",
                                            "DELETE FROM teacher_confirmations WHERE digest = ? RETURNING "
                                            "user_id, email, password_hash, made, expires"};
// The link counts only for the account as it was when the link was made: same password hash,
// created no later than the link, and not a pupil. If one of these fails, no row changes, and
// confirmTeacher reads that from the row count.
const SqlStatement kConfirmTeacherEmail{
    "confirm_teacher_email",
    "UPDATE users SET email = ?1 WHERE id = ?2 AND password_hash = ?3 AND created <= ?4 "
    "AND NOT EXISTS (SELECT 1 FROM account_roles WHERE user_id = ?2 AND role = 'pupil')"};
const SqlStatement kConfirmTeacherRole{"confirm_teacher_role",
                                       "INSERT INTO account_roles(user_id, role) VALUES(?, 'teacher') "
                                       "ON CONFLICT (user_id) DO UPDATE SET role = excluded.role"};
#undef VIDORA_CLASS_COLUMNS
#undef VIDORA_PUPIL_COLUMNS
#undef VIDORA_GALLERY_COLUMNS

ClassRecord classFrom(const SqlRow& row) {
    return ClassRecord{row.integer(0), row.integer(1),      row.text(2),
                       row.text(3),    row.integer(4) != 0, row.integer(5)};
}

// Reads four columns starting at the given position, so the same reader serves queries where the
// pupil comes first and classFilms, where other columns precede it.
PupilRecord pupilFrom(const SqlRow& row, int at = 0) {
    return PupilRecord{row.integer(at), row.integer(at + 1), row.text(at + 2), row.text(at + 3)};
}

// allRows and firstRow call their reader with the row alone. A default argument is lost when a
// function is passed along, so pupilFrom needs this wrapper.
PupilRecord pupilOf(const SqlRow& row) {
    return pupilFrom(row);
}

GalleryRecord galleryFrom(const SqlRow& row) {
    return GalleryRecord{row.integer(0), row.text(1), row.integer(2) != 0, row.integer(3), row.text(4)};
}

std::int64_t integerOf(const SqlRow& row) {
    return row.integer(0);
}

struct GaveUp {}; // a pupil found no free name: the batch is rolled back
} // namespace

// Empty means the tag is taken, and the caller may try again with another.
std::optional<std::int64_t> SqlStorage::createClass(std::int64_t teacherId, const std::string& name,
                                                    const std::string& tag, std::int64_t now) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kCreateClass, {teacherId, name, tag, now}, integerOf);
    });
}

std::optional<ClassRecord> SqlStorage::findClass(std::int64_t classId) {
    return with([&](SqlConnection& db) { return firstRow(db, kFindClass, {classId}, classFrom); });
}

std::vector<ClassRecord> SqlStorage::classesOf(std::int64_t teacherId) {
    return with([&](SqlConnection& db) { return allRows(db, kClassesOf, {teacherId}, classFrom); });
}

void SqlStorage::updateClass(const ClassRecord& record) {
    with([&](SqlConnection& db) { db.run(kUpdateClass, {record.name, record.archived ? 1 : 0, record.id}); });
}

// Rows that name the class go before the class itself, all in one transaction. The pupils lose
// their membership but keep their accounts and films.
void SqlStorage::deleteClass(std::int64_t classId) {
    transaction([&](SqlConnection& db) {
        for (const SqlStatement* statement :
             {&kDropClassGalleryFilms, &kDropClassGallery, &kDropClassPupils, &kDropClass})
            db.run(*statement, {classId});
    });
}

// Makes the accounts of a whole batch or none. Results come in the order of the pupils given, each
// with the name it finally got. nextName is asked with the pupil's index until it offers a free
// name, and returns an empty string to give up.
std::vector<PupilRecord> SqlStorage::createPupils(std::int64_t classId, const std::vector<NewPupil>& pupils,
                                                  const std::function<std::string(std::size_t)>& nextName,
                                                  std::int64_t now) {
    try {
        return transaction([&](SqlConnection& db) {
            std::vector<PupilRecord> made;
            for (std::size_t i = 0; i < pupils.size(); ++i) {
                // A userId of 0 marks a pupil not made yet; the loop below runs until the insert
                // has given a real id.
                PupilRecord record{0, classId, {}, pupils[i].firstName};
                while (record.userId == 0) {
                    record.name = nextName(i);
                    // Thrown rather than returned, because the exception leaves the transaction
                    // and undoes the pupils already made in this batch. Without this way out, a
                    // nextName that has run out would keep the loop going.
                    if (record.name.empty()) throw GaveUp();
                    // A taken name inserts nothing, so the value is 0 and the loop asks for
                    // another. If the first offer is taken and the second free, nextName(i) has
                    // been called twice with the same i. Names given earlier in the batch count as
                    // taken too.
                    record.userId =
                        firstRow(db, kCreatePupilUser,
                                 {record.name, InputRules::nameKey(record.name), pupils[i].passwordHash, now},
                                 integerOf)
                            .value_or(0);
                }
                // Role and membership carry the new user id, so they can only follow the insert
                // that produced it.
                db.run(kCreatePupilRole, {record.userId});
                db.run(kCreatePupilMembership, {record.userId, classId, record.firstName});
                made.push_back(record);
            }
            return made;
        });
    } catch (const GaveUp&) {
        // An empty result also comes from an empty list of pupils, so callers who must tell the
        // two apart have to check their input.
        return {};
    }
}

std::vector<PupilRecord> SqlStorage::pupilsOf(std::int64_t classId) {
    return with([&](SqlConnection& db) { return allRows(db, kPupilsOf, {classId}, pupilOf); });
}

std::optional<PupilRecord> SqlStorage::findPupil(std::int64_t userId) {
    return with([&](SqlConnection& db) { return firstRow(db, kFindPupil, {userId}, pupilOf); });
}

// Marks the pupil as taken out instead of deleting the row, which lets takenOutOf list them and
// bringBack return them to the same class. The account and its films remain.
void SqlStorage::removeFromClass(std::int64_t userId, std::int64_t now) {
    transaction([&](SqlConnection& db) {
        db.run(kDropPupilGalleryFilms, {userId});
        // 0 means the pupil is in the class, so the time stored is at least 1. With now at 0, the
        // unadjusted value would leave the pupil a member.
        db.run(kTakeOutPupil, {std::max<std::int64_t>(now, 1), userId});
    });
}

std::vector<PupilRecord> SqlStorage::takenOutOf(std::int64_t classId) {
    return with([&](SqlConnection& db) { return allRows(db, kTakenOutOf, {classId}, pupilOf); });
}

// Restores the membership only. The films removeFromClass took out of the gallery stay out until
// setGalleryFilms adds them again.
void SqlStorage::bringBack(std::int64_t userId) {
    with([&](SqlConnection& db) { db.run(kBringBackPupil, {userId}); });
}

std::vector<ClassFilm> SqlStorage::classFilms(std::int64_t classId) {
    return with([&](SqlConnection& db) {
        return allRows(db, kClassFilms, {classId}, [](const SqlRow& row) {
            // Positions 8 and 9, created and saved, are skipped here because they go into the
            // listing below; binned is position 10.
            ProjectRecord project{row.integer(0),
                                  row.integer(1),
                                  row.text(2),
                                  row.text(3),
                                  row.text(4),
                                  row.text(5),
                                  static_cast<int>(row.integer(6)),
                                  row.text(7),
                                  row.integer(10)};
            // The pupil's columns start at 11, right after the eleven of the project.
            return ClassFilm{ProjectListing{project, row.integer(8), row.integer(9), std::nullopt},
                             pupilFrom(row, 11)};
        });
    });
}

// Notes a batch as one row with its size, and first drops rows older than 86400 before now for all
// teachers: with now 100000, those before 13600 go and one at 13600 stays.
void SqlStorage::notePupilsMade(std::int64_t teacherId, int pupils, std::int64_t now) {
    transaction([&](SqlConnection& db) {
        db.run(kForgetPupilsMade, {now - 86400});
        db.run(kNotePupilsMade, {teacherId, now, pupils});
    });
}

// Adds up batch sizes noted strictly after since. As notePupilsMade clears older rows, a since
// lying more than 86400 back may give too low a sum.
int SqlStorage::pupilsMadeSince(std::int64_t teacherId, std::int64_t since) {
    return with([&](SqlConnection& db) {
        return static_cast<int>(firstRow(db, kPupilsMadeSince, {teacherId, since}, integerOf).value_or(0));
    });
}

// Writes the whole record, so a caller changing one field has to fill in the others from galleryOf
// first.
void SqlStorage::saveGallery(const GalleryRecord& gallery) {
    with([&](SqlConnection& db) {
        db.run(kSaveGallery, {gallery.classId, gallery.tokenDigest, gallery.enabled ? 1 : 0, gallery.expires,
                              gallery.token});
    });
}

std::optional<GalleryRecord> SqlStorage::galleryOf(std::int64_t classId) {
    return with([&](SqlConnection& db) { return firstRow(db, kGalleryOf, {classId}, galleryFrom); });
}

std::optional<GalleryRecord> SqlStorage::findGallery(const std::string& tokenDigest) {
    return with([&](SqlConnection& db) { return firstRow(db, kFindGallery, {tokenDigest}, galleryFrom); });
}

// Replaces the gallery's films in one transaction, so readers do not meet it half filled. Ids that
// do not qualify are passed over without an error: given 7, 7 and 9 with 9 in the bin, only 7 is
// stored, once. An empty list empties the gallery.
void SqlStorage::setGalleryFilms(std::int64_t classId, const std::vector<std::int64_t>& projectIds) {
    transaction([&](SqlConnection& db) {
        db.run(kClearGalleryFilms, {classId});
        for (std::int64_t projectId : projectIds)
            db.run(kAddGalleryFilm, {classId, projectId});
    });
}

// Sorted by project id, not in the order setGalleryFilms was given.
std::vector<std::int64_t> SqlStorage::galleryFilms(std::int64_t classId) {
    return with([&](SqlConnection& db) { return allRows(db, kGalleryFilms, {classId}, integerOf); });
}

// The old links are dropped before the new one is added, as the delete goes by user and would
// otherwise take the new one too. The time the link was made serves as the present when expired
// links are cleared.
void SqlStorage::addTeacherConfirmation(const TeacherConfirmation& link) {
    transaction([&](SqlConnection& db) {
        db.run(kDropTeacherConfirmations, {link.userId, link.made});
        db.run(kAddTeacherConfirmation,
               {link.tokenDigest, link.userId, link.email, link.passwordHash, link.made, link.expires});
    });
}

// Takes the link, sets the address it was made for, then grants the role, all in one transaction.
// Returns the user id, or empty if the link is unknown, expired or no longer fits the account.
std::optional<std::int64_t> SqlStorage::confirmTeacher(const std::string& tokenDigest, std::int64_t now) {
    return transaction([&](SqlConnection& db) -> std::optional<std::int64_t> {
        // The digest field is left empty, as the statement does not return it and nothing below
        // reads it.
        auto taken = firstRow(db, kTakeTeacherConfirmation, {tokenDigest}, [](const SqlRow& row) {
            return TeacherConfirmation{"",          row.integer(0), row.text(1),
                                       row.text(2), row.integer(3), row.integer(4)};
        });
        // A link still works at the exact moment of its expiry, as in takeResetToken.
        if (!taken || taken->expires < now) return std::nullopt;
        // Comes before the role because its row count is the check: 0 means the account is gone,
        // has a new password or is a pupil, and then no role may be granted.
        if (db.run(kConfirmTeacherEmail, {taken->email, taken->userId, taken->passwordHash, taken->made}) ==
            0)
            return std::nullopt;
        // Overwrites another role if the account has one; a pupil's role cannot be reached here,
        // since the update above has ruled pupils out.
        db.run(kConfirmTeacherRole, {taken->userId});
        return taken->userId;
    });
}
