/*
 * Serves the browser studio: the pages for starting and editing a film, the requests that store a
 * recorded frame or voice, and the files that make the studio installable. mount() ties the paths
 * to handlers, which check the session first. frame and voice then hand over to storeFrame and
 * storeVoice, which store the media and enter it in the film's timeline. Both read the film,
 * change a copy and give saveEdit the version they read, starting over when another save came
 * between. Frames also take a lock chosen by film, and what was made for an unplaced frame is
 * discarded.
 */
#include "BrowserStudio.h"

#include "ActionReply.h"
#include "Clock.h"
#include "FilmTimeline.h"
#include "InputRules.h"
#include "MediaCheck.h"
#include "MediaStore.h"
#include "OperatorLog.h"
#include "RequestParams.h"
#include "ServerConfig.h"
#include "WebFilmActions.h"
#include "WebPages.h"
#include "WebReplies.h"
#include "WebSessions.h"

using nlohmann::json;
using WebReplies::html;
using WebReplies::redirect;
using WebReplies::replyJson;

namespace {
// Upper bound for the film ids and frame numbers in a path, since the routes accept any count of
// digits.
const std::int64_t kMaxId = 1'000'000'000'000LL;
// The scene every frame of a film goes into, named as the app's export names it.
const char* const kSceneTitle = "Scene 1";

// Trims spaces only, not tabs. "  My film " becomes "My film", and a text of nothing but spaces
// becomes empty, which newFilm refuses.
std::string trimmedTitle(std::string text) {
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    std::size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// Sets the HTTP status through the reference and returns the body, so that a refusal fits in one
// return statement.
json failure(const std::string& error, const std::string& key, int code, int& status) {
    status = code;
    return ActionReply::failure(error, key);
}
} // namespace

BrowserStudio::BrowserStudio(Services services) : services_(std::move(services)) {}

// The handlers capture this, so the object must outlive the server's use of them.
void BrowserStudio::mount(httplib::Server& http) {
    http.Get("/vidora/ny",
             [this](const Request& request, Response& response) { newFilmPage(request, response); });
    http.Post("/vidora/ny",
              [this](const Request& request, Response& response) { newFilm(request, response); });
    http.Get(R"(/vidora/studio/(\d+))",
             [this](const Request& request, Response& response) { studioPage(request, response); });
    // The pattern admits only a take of 32 lower-case hexadecimal digits. placeFrame uses that
    // text as a key in the film's timeline.
    http.Post(R"(/vidora/api/films/(\d+)/takes/([0-9a-f]{32})/frames/(\d+))",
              [this](const Request& request, Response& response) { frame(request, response); });
    http.Post(R"(/vidora/api/films/(\d+)/voice)",
              [this](const Request& request, Response& response) { voice(request, response); });
    // Installable: the manifest, and the worker that keeps the studio's files (served from
    // /vidora so that it may look after the studio's pages).
    http.Get("/vidora/studio.webmanifest", [this](const Request&, Response& response) {
        const WebPages& pages = services_.pages;
        json manifest = {
            {"name", pages.text("site_name")},
            {"short_name", pages.text("site_name")},
            {"lang", "da"},
            {"start_url", "/vidora/mine"},
            {"scope", "/vidora/"},
            {"display", "standalone"},
            {"background_color", "#1d2b3a"},
            {"theme_color", "#1d2b3a"},
            {"icons", {{{"src", "/vidora/static/icon.svg"}, {"sizes", "any"}, {"type", "image/svg+xml"}}}}};
        WebReplies::securityHeaders(response);
        // With no-cache a browser may keep its copy but has to ask the server before using it
        // again.
        response.set_header("Cache-Control", "no-cache");
        response.set_content(manifest.dump(), "application/manifest+json");
    });
    http.Get("/vidora/studio-sw.js", [this](const Request&, Response& response) {
        auto path = services_.pages.staticFile("studio-sw.js");
        if (!path) return replyJson(response, ActionReply::failure("no such file"), 404);
        WebReplies::sendFile(response, *path, WebPages::contentType(*path), "no-cache");
    });
}

// Shows the form both the first time and after a refusal. An empty errorKey gives status 200, any
// other gives 400 with the typed title still in place.
void BrowserStudio::titlePage(Response& response, const std::string& csrf, const std::string& title,
                              const std::string& errorKey) {
    const WebPages& pages = services_.pages;
    Markup body = pages.render("studio-new",
                               {{"csrf", csrf}, {"title", title}, {"error", pages.message(errorKey, true)}});
    html(response, pages.page("studio_new_title", body, "", json::object(), true, csrf),
         errorKey.empty() ? 200 : 400);
}

void BrowserStudio::newFilmPage(const Request& request, Response& response) {
    auto session = services_.sessions.current(request);
    if (!session) return redirect(response, "/vidora/login");
    titlePage(response, session->csrfToken, "", "");
}

void BrowserStudio::newFilm(const Request& request, Response& response) {
    auto session = services_.sessions.current(request);
    if (!session) return redirect(response, "/vidora/login");
    // The title is read before the checks, so that a refused form comes back with what was typed.
    std::string title = trimmedTitle(requestParam(request, "title"));
    // The form shown again carries the session's present token, so sending it once more can
    // succeed.
    if (!WebSessions::carriesCsrf(request, session->csrfToken))
        return titlePage(response, session->csrfToken, title, "error_session");
    if (title.empty() || !InputRules::isPlainText(title, WebFilmActions::kMaxTitleChars))
        return titlePage(response, session->csrfToken, title, "error_title");
    ProjectStore& storage = services_.storage;
    std::int64_t now = services_.clock.nowSeconds();
    ProjectRecord project;
    // The order is fixed by the ids: the scene needs the project's id and the timeline needs the
    // scene's. The project is therefore created first and saved a second time once its timeline is
    // complete.
    project.id = storage.createProject(session->user.id, title, "ipad", now);
    project.ownerId = session->user.id;
    project.title = title;
    project.format = "ipad";
    project.mixer = "[]";
    FilmTimeline timeline = *FilmTimeline::parse("");
    // The capture entry is the studio's own bookkeeping inside the timeline: the scene that frames
    // go into and, for each take, the number of its last stored frame. placeFrame reads and
    // updates it.
    timeline.keep("capture",
                  {{"scene", storage.createScene(project.id, kSceneTitle)}, {"takes", json::object()}});
    project.timeline = timeline.text();
    storage.saveProject(project, now);
    // This has to follow saveProject, because a summary is kept only for the timeline text that is
    // stored. A new film has no first image, no frames and no length.
    storage.keepSummary(project.id, project.timeline, {0, 0, 0});
    redirect(response, "/vidora/studio/" + std::to_string(project.id));
}

void BrowserStudio::studioPage(const Request& request, Response& response) {
    auto session = services_.sessions.current(request);
    if (!session) return redirect(response, "/vidora/login");
    const WebPages& pages = services_.pages;
    auto project = services_.films.own(session->user, request.matches[1]);
    if (!project) return WebReplies::missing(response, pages, true, session->csrfToken);
    // The page carries what the script starts from. The tracks, rates and entry limit come from
    // FilmTimeline, so browser and server work with the same values.
    json data = {{"film", services_.films.stateWithUndo(*project)},
                 {"csrf", session->csrfToken},
                 {"texts", pages.texts()},
                 {"tracks", FilmTimeline::trackGroups()},
                 {"rates", FilmTimeline::frameRates()},
                 {"maxEntries", FilmTimeline::kMaxEntries}};
    Markup body = pages.render("studio", {{"id", project->id}});
    html(response, pages.page("studio_title", body, "studio.js", data, true, session->csrfToken));
}

void BrowserStudio::frame(const Request& request, Response& response) {
    auto session = services_.sessions.forRequest(request, response, true);
    if (!session) return;
    int status = 200;
    auto projectId = InputRules::positiveId(request.matches[1], kMaxId);
    // Not bounded by the film's length: frames deleted meanwhile make room for more of the take.
    auto number = InputRules::positiveId(request.matches[3], kMaxId);
    // The film's id is judged before the frame's number, and storeFrame runs only when both are
    // valid. Building the reply may change status through the reference, so it must be finished
    // before replyJson reads it.
    json reply =
        !projectId ? failure("no such film", "error_gone", 404, status)
        : !number  ? failure("no such frame number", "error_bad_request", 400, status)
                   : storeFrame(session->user, *projectId, request.matches[2], *number, request.body, status);
    replyJson(response, reply, status);
}

void BrowserStudio::voice(const Request& request, Response& response) {
    auto session = services_.sessions.forRequest(request, response, true);
    if (!session) return;
    int status = 200;
    auto projectId = InputRules::positiveId(request.matches[1], kMaxId);
    json reply = projectId ? storeVoice(session->user, *projectId, request.body, status)
                           : failure("no such film", "error_gone", 404, status);
    replyJson(response, reply, status);
}

json BrowserStudio::storeVoice(const UserRecord& user, std::int64_t projectId, const std::string& wav,
                               int& status) {
    ProjectStore& storage = services_.storage;
    auto owned = storage.findProject(projectId);
    // A missing film, somebody else's film and a binned one get the same answer, so the reply does
    // not tell which it was.
    if (!owned || owned->ownerId != user.id || owned->binned != 0)
        return failure("no such film", "error_gone", 404, status);
    // What the app stores: 16-bit PCM at 44 100 Hz, two channels.
    auto facts = wav.size() <= services_.config.maxWavBytes ? MediaCheck::wavFacts(wav) : std::nullopt;
    // A body above maxWavBytes is not parsed at all: it has no facts and gets the same refusal as
    // a wrong format.
    if (!facts || facts->channels != 2 || facts->sampleRate != 44100 || facts->bitsPerSample != 16)
        return failure("the body is no 16-bit stereo WAV at 44 100 Hz", "error_voice_bad", 400, status);
    MediaStore& media = services_.media;
    if (!media.hasRoom(wav.size(), services_.config.minFreeMegabytes))
        return failure("the server's disk is full", "error_server_full", 507, status);
    std::string error;
    // An empty name means that the file could not be written, and error then holds the reason.
    std::string file = media.putNew("media/sounds/", ".wav", wav, error);
    if (file.empty()) {
        services_.log.error("studio voice: " + error);
        return failure(error, "error_server_full", 507, status);
    }
    // File and sound record are made once, before the rounds, and each round enters the same
    // soundId.
    std::int64_t soundId = storage.createSound(user.id, 4, "app animation rec", file);
    json entry = {{"type", "usr_sound"}, {"volume", 1}, {"node", json::object()}, {"ID", soundId}};
    // Each round reads the film afresh, because it may have been edited, binned or deleted since
    // the last one. saveEdit returns false when the film no longer matches before, and the next
    // round puts the sound on the newer version. After 20 failed rounds the reply is 503.
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto before = storage.findProject(projectId);
        if (!before || before->ownerId != user.id || before->binned != 0)
            return failure("no such film", "error_gone", 404, status);
        auto timeline = FilmTimeline::parse(before->timeline);
        if (!timeline) return failure("the stored timeline cannot be read", "error_bad_request", 409, status);
        // The whole snd0 entry is set to a list of this one sound, so a new recording takes the
        // place of what was there.
        timeline->keep("snd0", json::array({entry}));
        ProjectRecord after = *before;
        after.timeline = timeline->text();
        if (services_.films.saveEdit(after, *before)) {
            // This comes only after the save, since keepSummary looks for the new timeline text in
            // the stored film.
            storage.keepSummary(after.id, after.timeline,
                                {timeline->firstImage(), static_cast<std::int64_t>(timeline->runs().size()),
                                 timeline->seconds()});
            json reply = ActionReply::success();
            reply["film"] = services_.films.stateWithUndo(after);
            return reply;
        }
    }
    return failure("busy", "error_busy", 503, status);
}

// The noted scene is used only if it exists and belongs to this film. An id of 0, a deleted scene
// or a scene of another film leads to a new one.
std::int64_t BrowserStudio::sceneFor(const ProjectRecord& project, const json& capture) {
    // A film exported from the app has a scene of its own but names none here: it gets one.
    std::int64_t id = capture.value("scene", std::int64_t{0});
    auto scene = id > 0 ? services_.storage.findScene(id) : std::nullopt;
    if (scene && scene->projectId == project.id) return id;
    return services_.storage.createScene(project.id, kSceneTitle);
}

json BrowserStudio::storeFrame(const UserRecord& user, std::int64_t projectId, const std::string& take,
                               std::int64_t number, const std::string& jpeg, int& status) {
    // The size is compared first, so an oversized body is refused without a look at its content.
    // These checks need no film and come before the lock.
    if (jpeg.size() > services_.config.maxFrameBytes || !MediaCheck::isJpeg(jpeg))
        return failure("the body is no JPEG picture of its size", "error_frame_bad", 400, status);
    std::string sizeProblem = MediaCheck::frameSizeProblem(jpeg, {1024, 576});
    if (!sizeProblem.empty()) return failure(sizeProblem, "error_frame_bad", 400, status);

    // Films whose ids leave the same remainder share a lock. If there were 16 locks, films 5 and
    // 21 would wait for each other, at the cost of a short delay. Two frames of one film cannot be
    // placed at the same time within this process.
    std::lock_guard lock(filmLocks_[static_cast<std::size_t>(projectId) % filmLocks_.size()]);
    // The frame's record and object, made once for every round; when the frame does not become
    // the film's (a copy of it on another process came first, the film is gone or full), they
    // are removed again so that nothing unused stays behind.
    NewImage made;
    // placeFrame fills in made as it goes, so it is known here what exists even when an exception
    // cuts it short. For a refusal before anything was stored, discard finds an id of 0 and no
    // file name and does nothing.
    try {
        json reply = placeFrame(user, projectId, take, number, jpeg, made, status);
        if (!made.placed) discard(user, made);
        return reply;
    } catch (...) {
        discard(user, made);
        throw;
    }
}

// Errors are logged and not passed on, so that the reply or exception that storeFrame has in hand
// still gets out.
void BrowserStudio::discard(const UserRecord& user, const NewImage& image) noexcept {
    try {
        // The record goes before the file, so that no record points to a file already removed. The
        // two are tested apart because the file may exist without a record, when createImage
        // threw.
        if (image.id != 0) services_.storage.deleteImage(image.id, user.id);
        if (!image.file.empty()) services_.media.remove("media/images/" + image.file);
    } catch (const std::exception& error) {
        services_.log.error(std::string("studio: an unused frame stays: ") + error.what());
    }
}

// Accepts the frames of a take strictly in order. With 4 stored, number 3 or 4 counts as a repeat
// and succeeds without storing anything, 5 is placed, and 7 is refused with 409 and a next of 5.
json BrowserStudio::placeFrame(const UserRecord& user, std::int64_t projectId, const std::string& take,
                               std::int64_t number, const std::string& jpeg, NewImage& made, int& status) {
    ProjectStore& storage = services_.storage;
    // Declared outside the loop because later rounds skip the block that sets it, yet still write
    // it into the capture entry.
    std::int64_t sceneId = 0;
    // Another save between the read and the write (an edit in another tab) is rare; a few rounds
    // settle it, and the frame's record made in the first round serves every later one.
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto before = storage.findProject(projectId);
        if (!before || before->ownerId != user.id || before->binned != 0)
            return failure("no such film", "error_gone", 404, status);
        auto timeline = FilmTimeline::parse(before->timeline);
        if (!timeline) return failure("the stored timeline cannot be read", "error_bad_request", 409, status);
        json capture = timeline->kept("capture");
        // A film without this bookkeeping, or with something other than an object in its place,
        // starts with an empty one. takes refers into capture, so the count written through it
        // below is saved along with capture.
        if (!capture.is_object()) capture = json::object();
        if (!capture["takes"].is_object()) capture["takes"] = json::object();
        json& takes = capture["takes"];
        // A take not seen before counts as 0 stored, so its first frame must be number 1.
        std::int64_t stored = takes.value(take, std::int64_t{0});
        if (number <= stored) { // sent again: its reply was lost on the way
            json reply = ActionReply::success();
            reply["stored"] = false;
            reply["film"] = services_.films.stateWithUndo(*before);
            return reply;
        }
        if (number > stored + 1) {
            json reply = failure("frame " + std::to_string(stored + 1) + " of this take comes first",
                                 "error_frame_waits", 409, status);
            reply["next"] = stored + 1;
            return reply;
        }
        // The limit concerns new takes only, and one that already has frames can go on growing.
        if (stored == 0 && takes.size() >= kMaxTakes)
            return failure("too many takes on this film", "error_bad_request", 409, status);
        FilmTimeline probe = *timeline; // refused before anything is stored
        // In the first round made.id is still 0. Only the yes or no matters here, as the probe is
        // thrown away and the real id is appended further down.
        if (auto refused = probe.appendFrame(made.id))
            return failure("the film is 90 seconds long", *refused, 409, status);
        if (made.id == 0) {
            MediaStore& media = services_.media;
            if (!media.hasRoom(jpeg.size(), services_.config.minFreeMegabytes))
                return failure("the server's disk is full", "error_server_full", 507, status);
            std::string error;
            // The name goes into made before the record is created, so that storeFrame can remove
            // the file if createImage fails.
            made.file = media.putNew("media/images/", ".jpg", jpeg, error);
            if (made.file.empty()) {
                services_.log.error("studio frame: " + error);
                return failure(error, "error_server_full", 507, status);
            }
            sceneId = sceneFor(*before, capture);
            made.id = storage.createImage(user.id, projectId, sceneId, "ipad", made.file);
        }
        timeline->appendFrame(made.id);
        // Frame, scene and the take's new count all go into one timeline text, so a single save
        // stores them together. A frame cannot be on the film without being counted, which is what
        // makes sending it again harmless.
        capture["scene"] = sceneId;
        takes[take] = number;
        timeline->keep("capture", capture);
        ProjectRecord after = *before;
        after.timeline = timeline->text();
        if (services_.films.saveEdit(after, *before)) {
            // This is set right after the save and before the summary. If keepSummary threw first,
            // storeFrame would discard an image that the film already uses.
            made.placed = true;
            storage.keepSummary(after.id, after.timeline,
                                {timeline->firstImage(), static_cast<std::int64_t>(timeline->runs().size()),
                                 timeline->seconds()});
            json reply = ActionReply::success();
            reply["stored"] = true;
            reply["image"] = made.id;
            reply["film"] = services_.films.stateWithUndo(after);
            return reply;
        }
    }
    // made.placed is still false here, so storeFrame removes the image's record and file, and the
    // frame can be sent again.
    services_.log.warn("studio: film " + std::to_string(projectId) + " changed too often to store a frame");
    return failure("busy", "error_busy", 503, status);
}
