// The records of films: projects with their scenes, listings and kept summaries, sounds and images.
#include "SqlStorage.h"

namespace {
const SqlStatement kCreateProject{
    "create_project",
    "INSERT INTO projects(owner_id, title, format, created) VALUES(?, ?, ?, ?) RETURNING id"};
// The first nine columns and their order are shared with kProjectsOf, kBinnedOf and kBinnedBefore,
// because projectFrom reads them by position. A column put in the middle of one of them has to be
// put in all four and in the reader.
const SqlStatement kFindProject{
    "find_project", "SELECT id, owner_id, title, format, mixer, timeline, \"public\", groups_text, binned "
                    "FROM projects WHERE id = ?"};
// A save of the timeline forgets its kept summary.
const SqlStatement kSaveProject{
    "save_project",
    "UPDATE projects SET title = ?, format = ?, mixer = ?, timeline = ?, \"public\" = ?, groups_text = ?, "
    "saved = ?, summary_first_image = NULL, summary_frames = NULL, summary_seconds = NULL "
    "WHERE id = ? AND owner_id = ?"};
const SqlStatement kProjectsOf{
    "projects_of", "SELECT id, owner_id, title, format, mixer, timeline, \"public\", groups_text, "
                   "binned, created, saved FROM projects WHERE owner_id = ? AND binned = 0 "
                   "ORDER BY created DESC, id DESC"};
// Sends the timeline only for films whose summary is not kept yet, so a listing of films with
// summaries carries none of their timelines. summary_frames alone tells the two cases apart, both
// here and in projectListOf.
const SqlStatement kProjectListOf{
    "project_list_of",
    "SELECT id, title, CASE WHEN summary_frames IS NULL THEN timeline ELSE '' END, created, saved, "
    "summary_first_image, summary_frames, summary_seconds FROM projects WHERE owner_id = ? AND binned = 0 "
    "ORDER BY created DESC, id DESC"};
// The timeline in the condition ties a summary to the text it was worked out from. If the film was
// saved with another timeline meanwhile, no row matches and the outdated summary is dropped.
const SqlStatement kKeepSummary{"keep_summary",
                                "UPDATE projects SET summary_first_image = ?, summary_frames = ?, "
                                "summary_seconds = ? WHERE id = ? AND timeline = ?"};
// Compares the stored title, mixer and timeline with what the caller read and writes in the same
// statement, so no other save can slip in between. The format, the public flag and the groups are
// neither compared nor changed.
const SqlStatement kSaveProjectIfUnchanged{
    "save_project_if_unchanged",
    "UPDATE projects SET title = ?, mixer = ?, timeline = ?, saved = ?, summary_first_image = NULL, "
    "summary_frames = NULL, summary_seconds = NULL WHERE id = ? AND owner_id = ? AND title = ? AND mixer = ? "
    "AND timeline = ?"};
// The braced mark is not SQL: the database's dialect translates the statement text before it is
// prepared.
const SqlStatement kLockOwnProject{"lock_own_project",
                                   "SELECT id FROM projects WHERE id = ? AND owner_id = ? {for_update}"};
// Checks the bin again at the moment of deletion. With a limit of 1000, a film binned at 500
// matches; one restored since (0) or binned anew at 1200 does not, even if an earlier listing
// named it.
const SqlStatement kLockBinnedProject{
    "lock_binned_project", "SELECT id FROM projects WHERE id = ? AND binned > 0 AND binned < ? {for_update}"};
const SqlStatement kProjectImages{"project_images", "SELECT file FROM images WHERE project_id = ?"};
const SqlStatement kDropProjectImages{"drop_project_images", "DELETE FROM images WHERE project_id = ?"};
const SqlStatement kDropProjectScenes{"drop_project_scenes", "DELETE FROM scenes WHERE project_id = ?"};
const SqlStatement kDropProjectInGalleries{"drop_project_in_galleries",
                                           "DELETE FROM gallery_films WHERE project_id = ?"};
const SqlStatement kDropProjectUndo{"drop_project_undo", "DELETE FROM film_undo WHERE project_id = ?"};
const SqlStatement kDropProject{"drop_project", "DELETE FROM projects WHERE id = ?"};
const SqlStatement kCreateScene{"create_scene",
                                "INSERT INTO scenes(project_id, title) VALUES(?, ?) RETURNING id"};
const SqlStatement kFindScene{"find_scene", "SELECT id, project_id, title FROM scenes WHERE id = ?"};
const SqlStatement kCreateSound{
    "create_sound", "INSERT INTO sounds(owner_id, category, title, file) VALUES(?, ?, ?, ?) RETURNING id"};
const SqlStatement kFindSound{"find_sound", "SELECT id, owner_id, file FROM sounds WHERE id = ?"};
const SqlStatement kCreateImage{"create_image",
                                "INSERT INTO images(owner_id, project_id, scene_id, format, file) "
                                "VALUES(?, ?, ?, ?, ?) RETURNING id"};
const SqlStatement kFindImage{"find_image",
                              "SELECT id, owner_id, project_id, scene_id, file FROM images WHERE id = ?"};
const SqlStatement kDeleteImage{"delete_image", "DELETE FROM images WHERE id = ? AND owner_id = ?"};

const SqlStatement kAddUndoStep{
    "add_undo_step", "INSERT INTO film_undo(project_id, title, mixer, timeline, made) VALUES(?, ?, ?, ?, ?)"};
// Age goes by id, not by the time in made. With steps 3, 5, 8 and 9 and two to keep, the inner
// query gives 9 and 8, so 5 and 3 go. The numbered parameters let the project id be bound once and
// used twice.
const SqlStatement kDropOldUndoSteps{
    "drop_old_undo_steps", "DELETE FROM film_undo WHERE project_id = ?1 AND id NOT IN "
                           "(SELECT id FROM film_undo WHERE project_id = ?1 ORDER BY id DESC LIMIT ?2)"};
const SqlStatement kLastUndoStep{"last_undo_step",
                                 "SELECT id, title, mixer, timeline FROM film_undo WHERE project_id = ? "
                                 "ORDER BY id DESC LIMIT 1"};
const SqlStatement kCountUndoSteps{"count_undo_steps", "SELECT count(*) FROM film_undo WHERE project_id = ?"};
const SqlStatement kLockProject{"lock_project", "SELECT id FROM projects WHERE id = ? {for_update}"};
const SqlStatement kDropUndoStep{"drop_undo_step", "DELETE FROM film_undo WHERE id = ?"};

// binned holds the time the film was put in the bin, and 0 means it is not there. Asking for 0
// here keeps a second binning from moving the time forward and so putting off the final deletion.
const SqlStatement kBinProject{"bin_project",
                               "UPDATE projects SET binned = ? WHERE id = ? AND owner_id = ? AND binned = 0"};
const SqlStatement kRestoreProject{
    "restore_project", "UPDATE projects SET binned = 0 WHERE id = ? AND owner_id = ? AND binned > 0"};
const SqlStatement kBinnedOf{
    "binned_of",
    "SELECT id, owner_id, title, format, mixer, timeline, \"public\", groups_text, binned, "
    "created, saved FROM projects WHERE owner_id = ? AND binned > 0 ORDER BY binned DESC, id DESC"};
// Longest binned first, so that repeated calls with a small limit work through the oldest films
// before the newer ones.
const SqlStatement kBinnedBefore{
    "binned_before", "SELECT id, owner_id, title, format, mixer, timeline, \"public\", groups_text, binned "
                     "FROM projects WHERE binned > 0 AND binned < ? ORDER BY binned, id LIMIT ?"};

// Reads columns 0 to 8 only. The queries that also select created and saved put them after these,
// at 9 and 10, where the listings read them on their own.
ProjectRecord projectFrom(const SqlRow& row) {
    return ProjectRecord{row.integer(0),
                         row.integer(1),
                         row.text(2),
                         row.text(3),
                         row.text(4),
                         row.text(5),
                         static_cast<int>(row.integer(6)),
                         row.text(7),
                         row.integer(8)};
}

std::int64_t integerOf(const SqlRow& row) {
    return row.integer(0);
}

// The rows of a locked project and everything in it; gives its image files.
std::vector<std::string> dropProject(SqlConnection& db, std::int64_t projectId) {
    // The file names have to be read before the loop, since its first statement deletes the rows
    // that hold them.
    auto files = allRows(db, kProjectImages, {projectId}, [](const SqlRow& row) { return row.text(0); });
    // The project's own row goes last: rows that refer to it are gone by then, so a foreign key
    // cannot refuse its deletion. The caller runs this inside a transaction, so a failure halfway
    // leaves the film whole.
    for (const SqlStatement* statement : {&kDropProjectImages, &kDropProjectScenes, &kDropProjectInGalleries,
                                          &kDropProjectUndo, &kDropProject})
        db.run(*statement, {projectId});
    return files;
}
} // namespace

// The insert itself returns the new id, so no second query is needed to find it. 0 stands for an
// insert that gave no row.
std::int64_t SqlStorage::createProject(std::int64_t ownerId, const std::string& title,
                                       const std::string& format, std::int64_t now) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kCreateProject, {ownerId, title, format, now}, integerOf).value_or(0);
    });
}

// Neither the owner nor the bin narrows the search: another owner's film or a binned one is found
// too, and the record carries ownerId and binned for the caller to judge by.
std::optional<ProjectRecord> SqlStorage::findProject(std::int64_t id) {
    return with([&](SqlConnection& db) { return firstRow(db, kFindProject, {id}, projectFrom); });
}

void SqlStorage::saveProject(const ProjectRecord& project, std::int64_t now) {
    // A whole film saved anew (the app's export) is no edit of the web version's: the steps
    // that led to the film before would undo it.
    transaction([&](SqlConnection& db) {
        // The undo steps go only if the save hit a row. Without this test, a save under the wrong
        // owner would change nothing in the film and still wipe its steps.
        if (db.run(kSaveProject, {project.title, project.format, project.mixer, project.timeline,
                                  project.isPublic, project.groups, now, project.id, project.ownerId}) == 1)
            db.run(kDropProjectUndo, {project.id});
    });
}

std::vector<ProjectListing> SqlStorage::projectsOf(std::int64_t ownerId) {
    return with([&](SqlConnection& db) {
        return allRows(db, kProjectsOf, {ownerId}, [](const SqlRow& row) {
            // This query does not read the summary columns, so the summary stays empty even when
            // one is kept; the record has the full timeline instead.
            return ProjectListing{projectFrom(row), row.integer(9), row.integer(10), std::nullopt};
        });
    });
}

std::vector<ProjectListing> SqlStorage::binnedOf(std::int64_t ownerId) {
    return with([&](SqlConnection& db) {
        return allRows(db, kBinnedOf, {ownerId}, [](const SqlRow& row) {
            return ProjectListing{projectFrom(row), row.integer(9), row.integer(10), std::nullopt};
        });
    });
}

// The limit is strict: a film binned exactly at the given time is left for a later call, as it is
// in deleteBinned.
std::vector<ProjectRecord> SqlStorage::binnedBefore(std::int64_t before, std::size_t limit) {
    return with([&](SqlConnection& db) {
        return allRows(db, kBinnedBefore, {before, static_cast<std::int64_t>(limit)}, projectFrom);
    });
}

// False covers three cases that are not told apart: no such film, another owner's film, and one
// already in the bin.
bool SqlStorage::binProject(std::int64_t projectId, std::int64_t ownerId, std::int64_t now) {
    return with([&](SqlConnection& db) { return db.run(kBinProject, {now, projectId, ownerId}) == 1; });
}

bool SqlStorage::restoreProject(std::int64_t projectId, std::int64_t ownerId) {
    return with([&](SqlConnection& db) { return db.run(kRestoreProject, {projectId, ownerId}) == 1; });
}

// The lighter counterpart of projectsOf. The records are partial: format, mixer, groups and the
// public flag are not read, so such a record must not be passed to saveProject, which would write
// those gaps over the stored values.
std::vector<ProjectListing> SqlStorage::projectListOf(std::int64_t ownerId) {
    return with([&](SqlConnection& db) {
        return allRows(db, kProjectListOf, {ownerId}, [&](const SqlRow& row) {
            ProjectListing listing;
            listing.project.id = row.integer(0);
            listing.project.ownerId = ownerId;
            listing.project.title = row.text(1);
            listing.project.timeline = row.text(2);
            listing.created = row.integer(3);
            listing.saved = row.integer(4);
            // A listing has either a summary or its timeline. A row with summary_frames 120
            // arrives with an empty timeline and a summary of 120 frames; a row with NULL arrives
            // with the timeline, from which a summary can be made and handed to keepSummary.
            if (!row.isNull(6)) listing.summary = ProjectSummary{row.integer(5), row.integer(6), row.real(7)};
            return listing;
        });
    });
}

// Whether the summary was stored is not reported. If the film changed meanwhile its summary stays
// NULL, and the next projectListOf gives the new timeline again.
void SqlStorage::keepSummary(std::int64_t projectId, const std::string& timeline,
                             const ProjectSummary& summary) {
    with([&](SqlConnection& db) {
        db.run(kKeepSummary, {summary.firstImage, summary.frames, summary.seconds, projectId, timeline});
    });
}

// False means nothing was written: the film is gone, belongs to another owner, or differs from
// readBefore. Undo steps are left as they are; saveProjectKeepingUndo is the variant that records
// one.
bool SqlStorage::saveProjectIfUnchanged(const ProjectRecord& project, const ProjectRecord& readBefore,
                                        std::int64_t now) {
    return with([&](SqlConnection& db) {
        return db.run(kSaveProjectIfUnchanged,
                      {project.title, project.mixer, project.timeline, now, project.id, project.ownerId,
                       readBefore.title, readBefore.mixer, readBefore.timeline}) == 1;
    });
}

bool SqlStorage::saveProjectKeepingUndo(const ProjectRecord& project, const ProjectRecord& readBefore,
                                        std::int64_t now, std::size_t keepNewest) {
    return transaction([&](SqlConnection& db) {
        // The save takes the film's row lock: steps are added and taken one at a time per film.
        if (db.run(kSaveProjectIfUnchanged,
                   {project.title, project.mixer, project.timeline, now, project.id, project.ownerId,
                    readBefore.title, readBefore.mixer, readBefore.timeline}) != 1)
            return false;
        // The step holds the film as it was before this save. The successful comparison above
        // proves that readBefore is what the row really held, so undoing leads back to a state
        // that existed.
        db.run(kAddUndoStep, {project.id, readBefore.title, readBefore.mixer, readBefore.timeline, now});
        // Trimming comes after adding, so the new step counts among those kept. With keepNewest 0
        // it would be deleted at once as well.
        db.run(kDropOldUndoSteps, {project.id, static_cast<std::int64_t>(keepNewest)});
        return true;
    });
}

// Takes no lock, so the step may be stale by the time it is used. Its id goes back into
// takeUndoStep, which checks that it is still the newest.
std::optional<UndoStep> SqlStorage::lastUndoStep(std::int64_t projectId) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kLastUndoStep, {projectId}, [](const SqlRow& row) {
            return UndoStep{row.integer(0), row.text(1), row.text(2), row.text(3)};
        });
    });
}

std::int64_t SqlStorage::undoSteps(std::int64_t projectId) {
    return with(
        [&](SqlConnection& db) { return firstRow(db, kCountUndoSteps, {projectId}, integerOf).value_or(0); });
}

bool SqlStorage::takeUndoStep(const ProjectRecord& restored, const ProjectRecord& readBefore,
                              std::int64_t stepId, std::int64_t now) {
    return transaction([&](SqlConnection& db) {
        // Under the film's row lock nobody adds or takes a step meanwhile; both checks come
        // before anything is written.
        if (!firstRow(db, kLockProject, {restored.id}, integerOf)) return false;
        // If two requests undo the same step, say 9, the first removes it; the second then finds 8
        // or nothing and is refused instead of going back twice. A save made in between adds a
        // newer step and has the same effect.
        auto newest = firstRow(db, kLastUndoStep, {restored.id}, integerOf);
        if (!newest || *newest != stepId) return false;
        // Holding the newest step is not enough: the film itself must still match readBefore, and
        // the owner is checked here, as the lock above asks for the id alone.
        if (db.run(kSaveProjectIfUnchanged,
                   {restored.title, restored.mixer, restored.timeline, now, restored.id, restored.ownerId,
                    readBefore.title, readBefore.mixer, readBefore.timeline}) != 1)
            return false;
        // Restoring the film and removing its step commit together, so a step is never used up
        // without its effect. The state being left is not recorded as a new step.
        db.run(kDropUndoStep, {stepId});
        return true;
    });
}

// An empty optional means the film was not found for this owner and nothing was deleted. An empty
// list means it was deleted and had no images.
std::optional<std::vector<std::string>> SqlStorage::deleteProject(std::int64_t projectId,
                                                                  std::int64_t ownerId) {
    return transaction([&](SqlConnection& db) -> std::optional<std::vector<std::string>> {
        if (!firstRow(db, kLockOwnProject, {projectId, ownerId}, integerOf)) return std::nullopt;
        return dropProject(db, projectId);
    });
}

// Takes no owner, unlike deleteProject: the time in the bin is the only condition. The lock comes
// first, so the film cannot be restored between the check and the deletion.
std::optional<std::vector<std::string>> SqlStorage::deleteBinned(std::int64_t projectId,
                                                                 std::int64_t before) {
    return transaction([&](SqlConnection& db) -> std::optional<std::vector<std::string>> {
        if (!firstRow(db, kLockBinnedProject, {projectId, before}, integerOf)) return std::nullopt;
        return dropProject(db, projectId);
    });
}

std::int64_t SqlStorage::createScene(std::int64_t projectId, const std::string& title) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kCreateScene, {projectId, title}, integerOf).value_or(0);
    });
}

std::optional<SceneRecord> SqlStorage::findScene(std::int64_t id) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kFindScene, {id}, [](const SqlRow& row) {
            return SceneRecord{row.integer(0), row.integer(1), row.text(2)};
        });
    });
}

std::int64_t SqlStorage::createSound(std::int64_t ownerId, int categoryId, const std::string& title,
                                     const std::string& file) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kCreateSound, {ownerId, categoryId, title, file}, integerOf).value_or(0);
    });
}

std::optional<MediaRecord> SqlStorage::findSound(std::int64_t id) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kFindSound, {id}, [](const SqlRow& row) {
            // Sounds are stored without a project or scene, so those two fields are 0.
            return MediaRecord{row.integer(0), row.integer(1), 0, 0, row.text(2)};
        });
    });
}

std::int64_t SqlStorage::createImage(std::int64_t ownerId, std::int64_t projectId, std::int64_t sceneId,
                                     const std::string& format, const std::string& file) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kCreateImage, {ownerId, projectId, sceneId, format, file}, integerOf).value_or(0);
    });
}

std::optional<MediaRecord> SqlStorage::findImage(std::int64_t id) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kFindImage, {id}, [](const SqlRow& row) {
            return MediaRecord{row.integer(0), row.integer(1), row.integer(2), row.integer(3), row.text(4)};
        });
    });
}

// Only the row goes, and only for its owner; removing the file it names is not done here.
bool SqlStorage::deleteImage(std::int64_t id, std::int64_t ownerId) {
    return with([&](SqlConnection& db) { return db.run(kDeleteImage, {id, ownerId}) == 1; });
}
