// The records of films: projects with their scenes, listings and kept summaries, sounds and images.
#include "SqlStorage.h"

namespace {
const SqlStatement kCreateProject{
    "create_project",
    "INSERT INTO projects(owner_id, title, format, created) VALUES(?, ?, ?, ?) RETURNING id"};
const SqlStatement kFindProject{
    "find_project", "SELECT id, owner_id, title, format, mixer, timeline, \"public\", groups_text "
                    "FROM projects WHERE id = ?"};
// A save of the timeline forgets its kept summary.
const SqlStatement kSaveProject{
    "save_project",
    "UPDATE projects SET title = ?, format = ?, mixer = ?, timeline = ?, \"public\" = ?, groups_text = ?, "
    "saved = ?, summary_first_image = NULL, summary_frames = NULL, summary_seconds = NULL "
    "WHERE id = ? AND owner_id = ?"};
const SqlStatement kProjectsOf{
    "projects_of", "SELECT id, owner_id, title, format, mixer, timeline, \"public\", groups_text, "
                   "created, saved FROM projects WHERE owner_id = ? ORDER BY created DESC, id DESC"};
const SqlStatement kProjectListOf{
    "project_list_of",
    "SELECT id, title, CASE WHEN summary_frames IS NULL THEN timeline ELSE '' END, created, saved, "
    "summary_first_image, summary_frames, summary_seconds FROM projects WHERE owner_id = ? "
    "ORDER BY created DESC, id DESC"};
const SqlStatement kKeepSummary{"keep_summary",
                                "UPDATE projects SET summary_first_image = ?, summary_frames = ?, "
                                "summary_seconds = ? WHERE id = ? AND timeline = ?"};
const SqlStatement kSaveProjectIfUnchanged{
    "save_project_if_unchanged",
    "UPDATE projects SET title = ?, mixer = ?, timeline = ?, saved = ?, summary_first_image = NULL, "
    "summary_frames = NULL, summary_seconds = NULL WHERE id = ? AND owner_id = ? AND title = ? AND mixer = ? "
    "AND timeline = ?"};
const SqlStatement kLockOwnProject{"lock_own_project",
                                   "SELECT id FROM projects WHERE id = ? AND owner_id = ? {for_update}"};
const SqlStatement kProjectImages{"project_images", "SELECT file FROM images WHERE project_id = ?"};
const SqlStatement kDropProjectImages{"drop_project_images", "DELETE FROM images WHERE project_id = ?"};
const SqlStatement kDropProjectScenes{"drop_project_scenes", "DELETE FROM scenes WHERE project_id = ?"};
const SqlStatement kDropProjectInGalleries{"drop_project_in_galleries",
                                           "DELETE FROM gallery_films WHERE project_id = ?"};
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

ProjectRecord projectFrom(const SqlRow& row) {
    return ProjectRecord{row.integer(0),
                         row.integer(1),
                         row.text(2),
                         row.text(3),
                         row.text(4),
                         row.text(5),
                         static_cast<int>(row.integer(6)),
                         row.text(7)};
}

std::int64_t integerOf(const SqlRow& row) {
    return row.integer(0);
}
} // namespace

std::int64_t SqlStorage::createProject(std::int64_t ownerId, const std::string& title,
                                       const std::string& format, std::int64_t now) {
    return with([&](SqlConnection& db) {
        return firstRow(db, kCreateProject, {ownerId, title, format, now}, integerOf).value_or(0);
    });
}

std::optional<ProjectRecord> SqlStorage::findProject(std::int64_t id) {
    return with([&](SqlConnection& db) { return firstRow(db, kFindProject, {id}, projectFrom); });
}

void SqlStorage::saveProject(const ProjectRecord& project, std::int64_t now) {
    with([&](SqlConnection& db) {
        db.run(kSaveProject, {project.title, project.format, project.mixer, project.timeline,
                              project.isPublic, project.groups, now, project.id, project.ownerId});
    });
}

std::vector<ProjectListing> SqlStorage::projectsOf(std::int64_t ownerId) {
    return with([&](SqlConnection& db) {
        return allRows(db, kProjectsOf, {ownerId}, [](const SqlRow& row) {
            return ProjectListing{projectFrom(row), row.integer(8), row.integer(9), std::nullopt};
        });
    });
}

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
            if (!row.isNull(6)) listing.summary = ProjectSummary{row.integer(5), row.integer(6), row.real(7)};
            return listing;
        });
    });
}

void SqlStorage::keepSummary(std::int64_t projectId, const std::string& timeline,
                             const ProjectSummary& summary) {
    with([&](SqlConnection& db) {
        db.run(kKeepSummary, {summary.firstImage, summary.frames, summary.seconds, projectId, timeline});
    });
}

bool SqlStorage::saveProjectIfUnchanged(const ProjectRecord& project, const ProjectRecord& readBefore,
                                        std::int64_t now) {
    return with([&](SqlConnection& db) {
        return db.run(kSaveProjectIfUnchanged,
                      {project.title, project.mixer, project.timeline, now, project.id, project.ownerId,
                       readBefore.title, readBefore.mixer, readBefore.timeline}) == 1;
    });
}

std::optional<std::vector<std::string>> SqlStorage::deleteProject(std::int64_t projectId,
                                                                  std::int64_t ownerId) {
    return transaction([&](SqlConnection& db) -> std::optional<std::vector<std::string>> {
        if (!firstRow(db, kLockOwnProject, {projectId, ownerId}, integerOf)) return std::nullopt;
        auto files = allRows(db, kProjectImages, {projectId}, [](const SqlRow& row) { return row.text(0); });
        for (const SqlStatement* statement :
             {&kDropProjectImages, &kDropProjectScenes, &kDropProjectInGalleries, &kDropProject})
            db.run(*statement, {projectId});
        return files;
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

bool SqlStorage::deleteImage(std::int64_t id, std::int64_t ownerId) {
    return with([&](SqlConnection& db) { return db.run(kDeleteImage, {id, ownerId}) == 1; });
}
