/*
 * Changes a user's film and answers with JSON describing it afterwards. An edit or an undo reads
 * the stored record, works out the new one in memory and hands both to the undo store; when the
 * store declines, the round starts over from a fresh read, at most 20 times, before the busy
 * reply. After a save the listing summary is brought up to date, and the reply is built from the
 * record just saved. Binning, restoring and deleting go to the stores in a single call without
 * such rounds.
 */
#include "WebFilmActions.h"

#include "ActionReply.h"
#include "Clock.h"
#include "FilmTimeline.h"
#include "InputRules.h"
#include "MediaStore.h"
#include "OperatorLog.h"

using nlohmann::json;

namespace {
// A missing field and one that is not an integer both give -1, which fails the > 0 and >= 0 tests
// in apply, so such a change ends as error_bad_request.
std::int64_t idField(const json& change, const char* key) {
    auto found = change.find(key);
    return found != change.end() && found->is_number_integer() ? found->get<std::int64_t>() : -1;
}

// Strips spaces only; tabs and line breaks stay for the plain text check. A title of nothing but
// spaces comes back empty and is refused.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// Applies one change to the project; an error key when it is refused.
std::optional<std::string> apply(ProjectRecord& project, FilmTimeline& timeline, const json& change) {
    std::string op = change.value("op", "");
    if (op == "title") {
        const json& value = change.value("title", json());
        std::string title = value.is_string() ? trimmed(value.get<std::string>()) : std::string();
        if (title.empty() || !InputRules::isPlainText(title, WebFilmActions::kMaxTitleChars))
            return std::string("error_title");
        project.title = title;
        return std::nullopt;
    }
    std::int64_t image = idField(change, "image");
    if (op == "delete" && image > 0) return timeline.deleteFrame(image);
    // `before` may be 0, while the moved image must be positive.
    if (op == "move" && image > 0 && idField(change, "before") >= 0)
        return timeline.moveFrame(image, idField(change, "before"));
    // Clamped while still 64 bits wide: 5000000000 becomes 100000 instead of losing its high bits
    // in the cast to int.
    if (op == "hold" && image > 0 && idField(change, "frames") > 0)
        return timeline.holdFrame(
            image, static_cast<int>(std::min<std::int64_t>(idField(change, "frames"), 100000)));
    if (op == "fps" && idField(change, "fps") > 0)
        return timeline.setFps(static_cast<int>(idField(change, "fps")));
    if (op == "track" && idField(change, "track") >= 0) return timeline.setTrack(idField(change, "track"));
    return std::string("error_bad_request");
}
} // namespace

WebFilmActions::WebFilmActions(Stores stores, Clock& clock, OperatorLog& log, MediaStore& media)
    : stores_(stores), clock_(clock), log_(log), media_(media) {}

// A malformed number, an unknown film, another user's film and a binned one all give the same
// empty result, so a caller cannot tell them apart.
std::optional<ProjectRecord> WebFilmActions::own(const UserRecord& user, const std::string& idText) {
    auto id = InputRules::positiveId(idText, 1'000'000'000'000LL);
    if (!id) return std::nullopt;
    auto project = stores_.projects.findProject(*id);
    if (!project || project->ownerId != user.id || project->binned != 0) return std::nullopt;
    return project;
}

// An unreadable timeline is shown as an empty one here, whereas edit refuses it. Each run goes out
// as a pair: image 7 held for 3 entries is [7, 3].
json WebFilmActions::state(const ProjectRecord& project) {
    auto timeline = FilmTimeline::parse(project.timeline).value_or(*FilmTimeline::parse(""));
    json runs = json::array();
    for (const TimelineRun& run : timeline.runs())
        runs.push_back({run.imageId, run.entries});
    return {{"ID", project.id},
            {"title", project.title},
            {"fps", timeline.fps()},
            {"track", timeline.trackId()},
            {"voice", timeline.voiceId()},
            {"runs", std::move(runs)},
            {"entries", timeline.entries()}};
}

json WebFilmActions::stateWithUndo(const ProjectRecord& project) {
    json film = state(project);
    film["undo"] = stores_.undo.undoSteps(project.id);
    return film;
}

// The timeline text goes along with the figures worked out from it. Text that cannot be parsed
// leaves the kept summary as it was.
void WebFilmActions::keepSummary(const ProjectRecord& project) {
    auto timeline = FilmTimeline::parse(project.timeline);
    if (!timeline) return;
    stores_.projects.keepSummary(
        project.id, project.timeline,
        {timeline->firstImage(), static_cast<std::int64_t>(timeline->runs().size()), timeline->seconds()});
}

// False means nothing was saved and the caller has to read the film again before another try.
bool WebFilmActions::saveEdit(const ProjectRecord& after, const ProjectRecord& before) {
    return stores_.undo.saveProjectKeepingUndo(after, before, clock_.nowSeconds(), kUndoSteps);
}

json WebFilmActions::edit(const UserRecord& user, std::int64_t projectId, const json& change) {
    if (!change.is_object()) return ActionReply::failure("no change", "error_bad_request");
    // Another save between the read and the write is rare; a few rounds settle it.
    for (int attempt = 0; attempt < 20; ++attempt) {
        // Read anew in each round, so ownership and the bin are checked again too: a film binned
        // between two tries ends as error_gone.
        auto before = stores_.projects.findProject(projectId);
        if (!before || before->ownerId != user.id || before->binned != 0)
            return ActionReply::failure("no such film", "error_gone");
        auto timeline = FilmTimeline::parse(before->timeline);
        if (!timeline) return ActionReply::failure("the stored timeline cannot be read", "error_bad_request");
        // The change goes into a copy, because the untouched record is needed for the comparison
        // below and for saveEdit.
        ProjectRecord after = *before;
        if (auto refused = apply(after, *timeline, change)) return ActionReply::failure("refused", *refused);
        after.timeline = timeline->text();
        // An edit that changes nothing (a frame deleted already) is no step to undo.
        const bool changed = after.title != before->title || after.timeline != before->timeline;
        // An unchanged film skips the save but still gets the success reply with its present
        // state.
        if (!changed || saveEdit(after, *before)) {
            if (changed) keepSummary(after);
            json reply = ActionReply::success();
            reply["film"] = stateWithUndo(after);
            return reply;
        }
    }
    log_.warn("web: film " + std::to_string(projectId) + " changed too often to save an edit");
    return ActionReply::failure("busy", "error_busy");
}

json WebFilmActions::undo(const UserRecord& user, std::int64_t projectId) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto before = stores_.projects.findProject(projectId);
        if (!before || before->ownerId != user.id || before->binned != 0)
            return ActionReply::failure("no such film", "error_gone");
        // Looked up after the film in each round, so a retry takes whichever step is last by then.
        auto step = stores_.undo.lastUndoStep(projectId);
        if (!step) return ActionReply::failure("nothing to undo", "error_nothing_to_undo");
        // Starts from the present record, so fields other than title, mixer and timeline keep
        // their current values.
        ProjectRecord restored = *before;
        restored.title = step->title;
        restored.mixer = step->mixer;
        restored.timeline = step->timeline;
        // The browser studio's count of the frames each take has stored stays as it is now, so
        // that a frame sent again after an undo is still known as sent.
        auto current = FilmTimeline::parse(before->timeline);
        auto back = FilmTimeline::parse(step->timeline);
        // If the step counted 5 frames of a take and the film now counts 8, the restored timeline
        // says 8. Without a present count, or when either text cannot be parsed, the step's text
        // goes back as it was stored.
        if (current && back && !current->kept("capture").is_null()) {
            back->keep("capture", current->kept("capture"));
            restored.timeline = back->text();
        }
        // The step's id goes with the save, tying it to the step that was read above.
        if (stores_.undo.takeUndoStep(restored, *before, step->id, clock_.nowSeconds())) {
            keepSummary(restored);
            json reply = ActionReply::success();
            reply["film"] = stateWithUndo(restored);
            return reply;
        }
    }
    log_.warn("web: film " + std::to_string(projectId) + " changed too often to undo an edit");
    return ActionReply::failure("busy", "error_busy");
}

bool WebFilmActions::bin(const UserRecord& user, std::int64_t projectId) {
    return stores_.bin.binProject(projectId, user.id, clock_.nowSeconds());
}

bool WebFilmActions::restore(std::int64_t ownerId, std::int64_t projectId) {
    return stores_.bin.restoreProject(projectId, ownerId);
}

bool WebFilmActions::remove(std::int64_t ownerId, std::int64_t projectId) {
    // The record goes first, since its deletion returns the file names; a stop in between leaves
    // spare files rather than a film without its pictures. No result means no file is touched.
    auto files = stores_.projects.deleteProject(projectId, ownerId);
    if (!files) return false;
    // Names are joined to a folder path, so one that fails the check is skipped and the others are
    // still removed.
    for (const std::string& file : *files)
        if (InputRules::isSafeRelativePath(file)) {
            media_.remove("media/images/" + file);
            media_.remove("media/thumbs/" + file); // its thumbnail, if one was made
        }
    return true;
}
