/*
 * Answers the export actions of a logged-in user by checking the input, storing media and records,
 * and building a JSON reply. dispatch authenticates first and hands the user to one handler, and
 * the handlers that work on an existing project fetch it through ownProject, which also checks the
 * owner. Uploads pass their size and content checks before storeMedia writes a file, and only then
 * is a record created with that file's name. A saved timeline may refer only to the user's own
 * images and sounds, so these have to be uploaded before it.
 */
#include "ExportActions.h"

#include "AccountService.h"
#include "ActionReply.h"
#include "Clock.h"
#include "InputRules.h"
#include "ListingSummaries.h"
#include "MediaCheck.h"
#include "OperatorLog.h"
#include "RequestParams.h"
#include "ServerConfig.h"

#include <set>

using nlohmann::json;

namespace {
const std::int64_t kMaxId = 1'000'000'000'000LL;
const std::size_t kMaxTitleChars = 200;

// An absent and an empty title both give the fallback. The result is still unchecked, so callers
// test it with isPlainText before storing it.
std::string titleOf(const httplib::Request& request, const char* fallback) {
    std::string title = requestParam(request, "title");
    return title.empty() ? fallback : title;
}
} // namespace

ExportActions::ExportActions(ProjectStore& storage, AccountService& accounts, Clock& clock, OperatorLog& log,
                             const ServerConfig& config, MediaStore& media)
    : storage_(storage), accounts_(accounts), clock_(clock), log_(log), config_(config), media_(media) {}

json ExportActions::dispatch(const std::string& action, const httplib::Request& request, std::string& text) {
    AccountOutcome who = accounts_.authenticate(requestParam(request, "name"),
                                                requestParam(request, "password"), request.remote_addr);
    // Busy is tested before ok so that an overloaded server is not reported to the app as a failed
    // login.
    if (who.busy) return ActionReply::busy();
    if (!who.ok) return ActionReply::failure("not logged in: " + who.error, who.msg);
    if (action == "projectnew") return projectNew(who.user, request);
    if (action == "scenenew") return sceneNew(who.user, request);
    if (action == "soundsave") return soundSave(who.user, request);
    if (action == "imagesave") return imageSave(who.user, request);
    if (action == "projectsave") return projectSave(who.user, request);
    if (action == "projectload") return projectLoad(who.user, request, text);
    return ActionReply::failure("unknown action");
}

// Gives the project only when the id is well formed and the record exists, belongs to the user and
// is not binned. The handlers answer an empty result with one and the same message, so a reply
// does not tell which test failed.
std::optional<ProjectRecord> ExportActions::ownProject(const UserRecord& user, const std::string& idText) {
    auto id = InputRules::positiveId(idText, kMaxId);
    if (!id) return std::nullopt;
    auto project = storage_.findProject(*id);
    // Somebody else's project looks exactly like a missing one, and so does one in the recycle bin.
    if (!project || project->ownerId != user.id || project->binned != 0) return std::nullopt;
    return project;
}

bool ExportActions::storeMedia(const std::string& kind, const std::string& extension, const std::string& body,
                               std::string& file, std::string& error) {
    // Room is checked before writing, but the disk can still fill up in between, so putNew reports
    // that case through the same flag. A full disk replaces whatever error text putNew left, and
    // the file name counts only when neither check found the disk full.
    bool full = !media_.hasRoom(body.size(), config_.minFreeMegabytes);
    if (!full) file = media_.putNew("media/" + kind + "/", extension, body, error, &full);
    if (full) error = "the server's disk is full; try again later";
    return !full && !file.empty();
}

json ExportActions::projectNew(const UserRecord& user, const httplib::Request& request) {
    std::string title = titleOf(request, "Uden titel");
    std::string format = requestParam(request, "format");
    if (!InputRules::isPlainText(title, kMaxTitleChars) || !InputRules::isPlainText(format, 20))
        return ActionReply::failure(
            "title (at most 200 characters) or format not accepted: UTF-8 text without control characters");
    // The id exists only once the row is created, so the reply is built afterwards; the app needs
    // it for the scenes and images that follow.
    std::int64_t id = storage_.createProject(user.id, title, format, clock_.nowSeconds());
    json reply = ActionReply::success();
    reply["project"] = {{"ID", id}, {"title", title}, {"format", format}, {"userID", user.id}};
    return reply;
}

json ExportActions::sceneNew(const UserRecord& user, const httplib::Request& request) {
    auto project = ownProject(user, requestParam(request, "projectID"));
    if (!project) return ActionReply::failure("no such project of yours");
    std::string title = titleOf(request, "Scene");
    if (!InputRules::isPlainText(title, kMaxTitleChars))
        return ActionReply::failure(
            "title not accepted: at most 200 characters of UTF-8 text without control characters");
    std::int64_t id = storage_.createScene(project->id, title);
    json reply = ActionReply::success();
    reply["scene"] = {{"ID", id}, {"projectID", project->id}, {"title", title}};
    return reply;
}

json ExportActions::soundSave(const UserRecord& user, const httplib::Request& request) {
    // The size is compared before the content is looked at, so an oversized body costs no parsing.
    if (request.body.size() > config_.maxWavBytes)
        return ActionReply::failure("sound too large (at most " + std::to_string(config_.maxWavBytes) +
                                    " bytes)");
    if (!MediaCheck::wavFacts(request.body)) return ActionReply::failure("the body is no PCM WAV file");
    std::string catText = requestParam(request, "catID");
    // No "catID" means category 0, while a given one has to pass positiveId with 1000 as its
    // limit. Text that fails there leaves the optional empty and is refused below, not turned into
    // 0.
    auto category = catText.empty() ? std::optional<std::int64_t>(0) : InputRules::positiveId(catText, 1000);
    std::string title = titleOf(request, "Lyd");
    if (!category || !InputRules::isPlainText(title, kMaxTitleChars))
        return ActionReply::failure(
            "\"catID\" or title not accepted (the title: UTF-8 text without control characters)");
    std::string file, error;
    // The file is written before the row because the row stores the name that putNew chose. When
    // writing fails, the handler returns here and no row points to a missing file.
    if (!storeMedia("sounds", ".wav", request.body, file, error)) {
        log_.error("soundsave: " + error);
        return ActionReply::failure(error);
    }
    std::int64_t id = storage_.createSound(user.id, static_cast<int>(*category), title, file);
    json reply = ActionReply::success();
    reply["snd"] = {{"ID", id}, {"title", title}, {"catID", *category}};
    return reply;
}

json ExportActions::imageSave(const UserRecord& user, const httplib::Request& request) {
    auto project = ownProject(user, requestParam(request, "projectID"));
    if (!project) return ActionReply::failure("no such project of yours");
    auto sceneId = InputRules::positiveId(requestParam(request, "sceneID"), kMaxId);
    // A bad id and an unknown scene both end up as an empty optional. The project comparison below
    // matters as well: without it, a picture could be filed under a scene of another project, even
    // one of another user.
    auto scene = sceneId ? storage_.findScene(*sceneId) : std::nullopt;
    if (!scene || scene->projectId != project->id)
        return ActionReply::failure("no such scene in this project");
    if (request.body.size() > config_.maxFrameBytes)
        return ActionReply::failure("frame too large (at most " + std::to_string(config_.maxFrameBytes) +
                                    " bytes)");
    if (!MediaCheck::isJpeg(request.body)) return ActionReply::failure("the body is no JPEG picture");
    // The format names the frame size of the films it makes; the app's "ipad" is 1024 x 576.
    std::string format = requestParam(request, "format");
    if (format != "ipad") return ActionReply::failure("format not accepted");
    // The problem text is empty when the picture fits; otherwise it goes to the app as the reason
    // for the refusal.
    std::string sizeProblem = MediaCheck::frameSizeProblem(request.body, {1024, 576});
    if (!sizeProblem.empty()) return ActionReply::failure(sizeProblem);
    std::string file, error;
    if (!storeMedia("images", ".jpg", request.body, file, error)) {
        log_.error("imagesave: " + error);
        return ActionReply::failure(error);
    }
    std::int64_t id = storage_.createImage(user.id, project->id, scene->id, format, file);
    json reply = ActionReply::success();
    reply["img"] = {{"ID", id}, {"projectID", project->id}, {"sceneID", scene->id}};
    return reply;
}

bool ExportActions::timelineIsOwn(const json& timeline, const UserRecord& user, std::string& error) {
    // Sets make each id cost one lookup: a timeline that shows image 7 in 300 places asks the
    // database for it once.
    std::set<std::int64_t> images, sounds;
    for (const auto& [key, track] : timeline.items()) {
        // Values that are not arrays, and entries without an "ID", name no media and are passed
        // over without an error.
        if (!track.is_array()) continue;
        for (const auto& entry : track) {
            if (!entry.is_object() || !entry.contains("ID")) continue;
            const json& id = entry["ID"];
            // The type is tested before the value is read as a number; 12 passes, while "12" and
            // 12.0 are refused. This holds in every track, also for entries whose id is not looked
            // up afterwards.
            if (!id.is_number_integer()) {
                error = "an \"ID\" in the timeline is no whole number";
                return false;
            }
            // In the "img" track each id counts as an image whatever its type says. In other
            // tracks only entries of type "usr_sound" are checked for an owner; other entries are
            // accepted without a lookup.
            if (key == "img")
                images.insert(id.get<std::int64_t>());
            else if (entry.value("type", "") == "usr_sound")
                sounds.insert(id.get<std::int64_t>());
        }
    }
    for (std::int64_t id : images) {
        auto image = storage_.findImage(id);
        // A missing image and somebody else's give the same message, so ids cannot be probed for
        // existence.
        if (!image || image->ownerId != user.id) {
            error = "the timeline names an image that is not yours: " + std::to_string(id);
            return false;
        }
    }
    for (std::int64_t id : sounds) {
        auto sound = storage_.findSound(id);
        if (!sound || sound->ownerId != user.id) {
            error = "the timeline names a sound that is not yours: " + std::to_string(id);
            return false;
        }
    }
    return true;
}

json ExportActions::projectSave(const UserRecord& user, const httplib::Request& request) {
    auto project = ownProject(user, requestParam(request, "ID"));
    if (!project) return ActionReply::failure("no such project of yours");
    std::string userId = requestParam(request, "userID");
    // The user comes from the login alone; this field may be left out, but it may not contradict
    // the login.
    if (!userId.empty() && userId != std::to_string(user.id))
        return ActionReply::failure("\"userID\" is not the logged-in user");
    std::string timelineText = requestParam(request, "timeline");
    std::string mixer = requestParam(request, "mixer");
    // The limits come before the parsing below, which would otherwise build a JSON tree from text
    // of any length.
    if (timelineText.size() > kMaxTimelineBytes || mixer.size() > 65536)
        return ActionReply::failure("timeline or mixer too large");
    if (!InputRules::isUtf8(timelineText) || !InputRules::isUtf8(mixer))
        return ActionReply::failure("timeline or mixer is no UTF-8 text or holds NUL");
    // With exceptions turned off, broken text gives a discarded value, which is no object either.
    // The one test below therefore refuses both broken JSON and valid JSON of another kind, such
    // as an array.
    json timeline = json::parse(timelineText, nullptr, false);
    if (!timeline.is_object()) return ActionReply::failure("\"timeline\" is no JSON object");
    // Unlike the timeline, the mixer may be any kind of JSON value; only text that does not parse
    // is refused.
    if (!mixer.empty() && json::parse(mixer, nullptr, false).is_discarded())
        return ActionReply::failure("\"mixer\" is no JSON");
    std::string error;
    if (!timelineIsOwn(timeline, user, error)) return ActionReply::failure(error);
    std::string title = requestParam(request, "title");
    std::string format = requestParam(request, "format");
    std::string groups = requestParam(request, "groups");
    std::string publicText = requestParam(request, "public");
    if (!InputRules::isPlainText(title, kMaxTitleChars) || !InputRules::isPlainText(format, 20) ||
        !InputRules::isPlainText(groups, 1000) ||
        !(publicText.empty() || publicText == "0" || publicText == "1"))
        return ActionReply::failure(
            "title, format, groups or public not accepted (texts: UTF-8 without control characters)");
    // An empty title or format keeps the stored one. The other fields are replaced on every save:
    // without "mixer" it becomes "[]", without "public" the project becomes private, and without
    // "groups" they are cleared.
    if (!title.empty()) project->title = title;
    if (!format.empty()) project->format = format;
    project->mixer = mixer.empty() ? "[]" : mixer;
    project->timeline = timelineText; // kept exactly as sent
    project->isPublic = publicText == "1" ? 1 : 0;
    project->groups = groups;
    storage_.saveProject(*project, clock_.nowSeconds());
    // The summary is made from the timeline just saved and is handed over together with that text.
    // It has to follow each save, or listings would go on describing the earlier timeline.
    storage_.keepSummary(project->id, project->timeline, ListingSummaries::summarise(project->timeline));
    json reply = ActionReply::success();
    reply["project"] = {{"ID", project->id}};
    return reply;
}

json ExportActions::projectLoad(const UserRecord& user, const httplib::Request& request, std::string& text) {
    auto project = ownProject(user, requestParam(request, "ID"));
    if (!project) return ActionReply::failure("no such project of yours");
    // The finished reply goes out through text, already serialised, so that the long timeline is
    // not escaped anew on each load. The JSON returned here only marks success.
    text = loadReplies_.text(*project);
    return ActionReply::success();
}
