#pragma once

#include "StorageError.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Records of the films. Media bodies live in the media store; records hold the generated file name.
struct ProjectRecord {
    std::int64_t id = 0;
    std::int64_t ownerId = 0;
    std::string title;
    std::string format;
    std::string mixer;
    std::string timeline;
    int isPublic = 0;
    std::string groups;
    std::int64_t binned = 0; // when it went into the recycle bin; 0 for a film in the list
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

// Projects with their scenes, and the sounds and images (frames) of their owners.
class ProjectStore {
public:
    virtual ~ProjectStore() = default;

    virtual std::int64_t createProject(std::int64_t ownerId, const std::string& title,
                                       const std::string& format, std::int64_t now) = 0;
    virtual std::optional<ProjectRecord> findProject(std::int64_t id) = 0;
    // Saves the whole project and forgets its undo steps (FilmUndoStore).
    virtual void saveProject(const ProjectRecord& project, std::int64_t now) = 0;

    // The owner's projects, newest first (none in the recycle bin, nor in the next two).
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
    // Deletes the owner's project (in the list or in the bin) with its scenes, images and undo
    // steps in one transaction; gives the image files for the caller to remove, or nothing when
    // there is no such project of theirs.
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
    // Deletes an image record of the owner's that no timeline holds (a copy of a frame that
    // another copy came before); true when there was one. The caller removes its file.
    virtual bool deleteImage(std::int64_t id, std::int64_t ownerId) = 0;
};
