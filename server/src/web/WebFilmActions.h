#pragma once

#include "AccountStore.h"
#include "ProjectStore.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

class Clock;
class MediaStore;
class OperatorLog;

// A film of the web version: what the page shows of it, and the edits it sends. Each edit is
// applied to the project as stored at that moment and saved only if nobody saved in between
// (otherwise read again and redone), so two tabs never undo each other's other changes.
class WebFilmActions {
public:
    WebFilmActions(ProjectStore& storage, Clock& clock, OperatorLog& log, MediaStore& media);

    // The user's own project with this id; somebody else's looks exactly like a missing one.
    std::optional<ProjectRecord> own(const UserRecord& user, const std::string& idText);
    // What the film page plays and edits.
    static nlohmann::json state(const ProjectRecord& project);
    // One edit: {"op": "title"|"delete"|"move"|"hold"|"fps"|"track", ...}. Gives the film's new
    // state, or a failure whose "msg" is a key of the web version's texts.
    nlohmann::json edit(const UserRecord& user, std::int64_t projectId, const nlohmann::json& change);
    // Deletes the film with its frames; false when there is no such film of the user's.
    bool remove(const UserRecord& user, std::int64_t projectId);

    static constexpr std::size_t kMaxTitleChars = 200;

private:
    ProjectStore& storage_;
    Clock& clock_;
    OperatorLog& log_;
    MediaStore& media_;
};
