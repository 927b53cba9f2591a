#pragma once

#include "AccountStore.h"
#include "FilmUndoStore.h"
#include "ProjectStore.h"
#include "RecycleBinStore.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <type_traits>

class Clock;
class MediaStore;
class OperatorLog;

// A film of the web version: what the page shows of it, the edits it sends, their undo, and the
// recycle bin. Each edit is applied to the project as stored at that moment and saved only if
// nobody saved in between (otherwise read again and redone), so two tabs never undo each other's
// other changes; the save keeps what the film was before as its newest undo step, and an undo
// takes that step back under the same check.
class WebFilmActions {
public:
    // The parts of the database it uses; one database that has them all gives each.
    struct Stores {
        ProjectStore& projects;
        FilmUndoStore& undo;
        RecycleBinStore& bin;
        template <typename Database>
        requires(!std::is_same_v<Database, Stores>) Stores(Database& all)
            : projects(all), undo(all), bin(all) {}
    };

    WebFilmActions(Stores stores, Clock& clock, OperatorLog& log, MediaStore& media);

    // The user's own project with this id, not in the bin; somebody else's looks exactly like a
    // missing one.
    std::optional<ProjectRecord> own(const UserRecord& user, const std::string& idText);
    // What the film page plays and edits.
    static nlohmann::json state(const ProjectRecord& project);
    // The same with how many edits can be undone ("undo").
    nlohmann::json stateWithUndo(const ProjectRecord& project);
    // One edit: {"op": "title"|"delete"|"move"|"hold"|"fps"|"track", ...}. Gives the film's new
    // state, or a failure whose "msg" is a key of the web version's texts.
    nlohmann::json edit(const UserRecord& user, std::int64_t projectId, const nlohmann::json& change);
    // Saves `after` if the film is still `before`, keeping `before` as an undo step; for every
    // change of a film made in the web version or the browser studio.
    bool saveEdit(const ProjectRecord& after, const ProjectRecord& before);
    // Takes the film's last edit back; "error_nothing_to_undo" when there is none.
    nlohmann::json undo(const UserRecord& user, std::int64_t projectId);
    // Puts the film into the recycle bin, or brings it back; false when it is not there to move.
    bool bin(const UserRecord& user, std::int64_t projectId);
    bool restore(std::int64_t ownerId, std::int64_t projectId);
    // Deletes the film (in the list or the bin) for good, with its frames; false when there is
    // no such film of the owner's.
    bool remove(std::int64_t ownerId, std::int64_t projectId);
    bool remove(const UserRecord& user, std::int64_t projectId) { return remove(user.id, projectId); }

    static constexpr std::size_t kMaxTitleChars = 200;
    static constexpr std::size_t kUndoSteps = 30;

private:
    void keepSummary(const ProjectRecord& project);
    Stores stores_;
    Clock& clock_;
    OperatorLog& log_;
    MediaStore& media_;
};
