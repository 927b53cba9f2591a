#pragma once

#include "ProjectStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Films in an owner's recycle bin: out of every list and every action, kept whole until they are
// brought back or deleted for good (ProjectStore::deleteProject).
class RecycleBinStore {
public:
    virtual ~RecycleBinStore() = default;

    // How long a film stays in the bin before the daily sweep deletes it for good.
    static constexpr std::int64_t kKeptDays = 30;
    static constexpr std::int64_t kKeptSeconds = kKeptDays * 24 * 3600;

    // Puts the owner's film into the bin at `now`; false when there is no such film of theirs
    // in the list.
    virtual bool binProject(std::int64_t projectId, std::int64_t ownerId, std::int64_t now) = 0;
    // Brings the owner's film back from the bin into the list; false when it is not in their bin.
    virtual bool restoreProject(std::int64_t projectId, std::int64_t ownerId) = 0;
    // The owner's films in the bin, the latest binned first (project.binned says when).
    virtual std::vector<ProjectListing> binnedOf(std::int64_t ownerId) = 0;
    // Films binned before `before`, oldest first, at most `limit` of them.
    virtual std::vector<ProjectRecord> binnedBefore(std::int64_t before, std::size_t limit) = 0;
    // deleteProject, provided the film is still in its bin since before `before` (not brought
    // back meanwhile); nothing when it is not.
    virtual std::optional<std::vector<std::string>> deleteBinned(std::int64_t projectId,
                                                                 std::int64_t before) = 0;
};
