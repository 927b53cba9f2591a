/*
 * Answers the four requests that make a film: open a folder, upload the sound, upload the frames,
 * render. Each upload is checked, booked against the folder's byte budget, stored, and only then
 * announced to ahead_, which encodes while later uploads still come in. The render request claims
 * the folder in the database, takes the film from ahead_ if its pieces fit, and otherwise runs
 * ffmpeg over all the files on the worker pool. Both ways write a ".part" file that filmReply
 * renames and stores, and a folder with a film takes no further requests. Claims that could not be
 * released are shared between requests through unreleased_, under its own mutex.
 */
#include "RenderActions.h"

#include "ActionReply.h"
#include "AtomicFile.h"
#include "ClientAddress.h"
#include "Clock.h"
#include "ExpirySweep.h"
#include "FfmpegArguments.h"
#include "InputRules.h"
#include "MediaCheck.h"
#include "MediaStore.h"
#include "OperatorLog.h"
#include "ProcessRunner.h"
#include "RenderFolders.h"
#include "RenderQueue.h"
#include "RenderStore.h"
#include "RequestParams.h"
#include "ServerConfig.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>

using nlohmann::json;

RenderActions::RenderActions(RenderFolders& folders, RenderQueue& queue, Clock& clock, OperatorLog& log,
                             const ServerConfig& config, RenderStore& storage, ExpirySweep& sweep)
    : folders_(folders), queue_(queue), clock_(clock), log_(log), config_(config), storage_(storage),
      sweep_(sweep), newFolders_(120, 3600), ahead_(folders, queue, log, config) {}

// The encoders of expired folders are stopped before the working copies they read are swept.
void RenderActions::sweep(std::int64_t now) {
    retryReleases();
    ahead_.sweep(now);
    folders_.sweepWork(now); // this process's own copies, on every process
    sweep_.runIfDue(now);
}

// Books the size change in the database first and writes the file second, so a folder over its
// limit is refused before anything is written. Success means the media store has the file; the
// working copy for the encoder may still be missing.
json RenderActions::store(const std::string& folder, const std::string& key, const std::string& path,
                          const std::string& body) {
    MediaStore& media = folders_.media();
    // The whole body is held against the free space, even when it replaces a file; the budget
    // below counts only the difference.
    if (!media.hasRoom(body.size(), config_.minFreeMegabytes)) {
        log_.error("render " + folder + ": refused an upload, the disk is nearly full");
        return ActionReply::failure("the server's disk is full; try again later");
    }
    std::uint64_t replaced = media.size(key).value_or(0);
    // Signed, because a replacement can be smaller: a frame of 200000 bytes over one of 300000
    // gives -100000 and hands budget back, while a new file counts in full.
    auto delta = static_cast<std::int64_t>(body.size()) - static_cast<std::int64_t>(replaced);
    auto limit = static_cast<std::int64_t>(config_.maxRenderBytes);
    if (!storage_.addRenderBytes(folder, delta, limit, clock_.nowSeconds()))
        return ActionReply::failure("this film has grown too large (at most " +
                                    std::to_string(config_.maxRenderBytes) + " bytes of sound and frames)");
    std::string error;
    MediaStore::Outcome outcome = media.put(key, body, MediaStore::Write::replace, error);
    if (outcome != MediaStore::Outcome::stored) {
        log_.error("render " + folder + ": " + error);
        // Nothing was stored, so the booking is taken back by the same amount with the opposite
        // sign.
        storage_.addRenderBytes(folder, -delta, limit, clock_.nowSeconds());
        return ActionReply::failure(
            outcome == MediaStore::Outcome::full ? "the server's disk is full; try again later" : error);
    }
    // A store of another machine: this process keeps a copy for its encoder, which reads files.
    if (!folders_.isLocal()) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
        // A failed copy is only logged: the upload is already in the store, and a full render
        // fetches its inputs from there.
        if (!AtomicFile::write(path, body, error))
            log_.warn("render " + folder + ": no working copy: " + error);
    }
    return ActionReply::success();
}

// Called from a destructor in render, where an escaping exception would end the process. A
// StorageError is therefore caught here and turned into an entry in unreleased_.
void RenderActions::releaseClaim(const std::string& folder) {
    try {
        storage_.releaseRender(folder);
        std::lock_guard lock(unreleasedMutex_);
        unreleased_.erase(folder);
    } catch (const StorageError& error) {
        // The render is over: this process drops the claim again later and may take it over at
        // once; another process takes it over once it is stale.
        log_.warn("render " + folder + ": claim not released: " + error.what());
        std::lock_guard lock(unreleasedMutex_);
        unreleased_.insert(folder);
    }
}

// Works on a copy of the set, so the mutex is not held during the database calls. A name leaves
// the set only after its release went through, so a failure on one folder neither loses it nor
// keeps the others from being tried.
void RenderActions::retryReleases() {
    std::set<std::string> pending;
    {
        std::lock_guard lock(unreleasedMutex_);
        pending = unreleased_;
    }
    for (const std::string& folder : pending) {
        try {
            storage_.releaseRender(folder);
        } catch (const StorageError&) {
            continue; // still no room; the next request tries again
        }
        std::lock_guard lock(unreleasedMutex_);
        unreleased_.erase(folder);
    }
}

// True when this request now holds the folder. The claim time is compared with staleBefore: with a
// timeout of 900 s and now = 10000 the bound is 8200, so a claim from 8000 can be taken over and
// one from 9000 still blocks. For a claim this process left behind the bound is now itself.
bool RenderActions::claim(const std::string& folder, std::int64_t now) {
    retryReleases();
    bool ours = false;
    {
        // A claim left by a render of this process that has ended: taken over at once, by one
        // request only.
        std::lock_guard lock(unreleasedMutex_);
        // erase returns 1 to just one of several simultaneous requests; the others go on with the
        // ordinary stale bound.
        ours = unreleased_.erase(folder) > 0;
    }
    // A claim older than two ffmpeg timeouts was left by a process that died mid-render.
    std::int64_t staleBefore = ours ? now : now - 2 * std::int64_t(config_.renderTimeoutSeconds);
    try {
        return storage_.claimRender(folder, now, staleBefore);
    } catch (const StorageError&) {
        // The entry was taken out above, so it has to go back before the exception leaves.
        // Otherwise this process would forget the claim is its own, and the folder would stay
        // blocked until the claim is stale.
        if (ours) {
            std::lock_guard lock(unreleasedMutex_);
            unreleased_.insert(folder);
        }
        throw;
    }
}

std::string RenderActions::filmUrl(const std::string& folder) const {
    return config_.baseUrl() + "/render/" + folder + "/film.mp4";
}

// The common gate of sound, image and render: on true `folder` is usable, on false `failure` is
// the finished reply. The name's form is checked first, so later steps build keys and paths only
// from a name that passed.
bool RenderActions::liveFolder(const httplib::Request& request, std::string& folder, json& failure) {
    folder = requestParam(request, "folder");
    if (!InputRules::isRenderFolder(folder)) {
        failure = ActionReply::failure("\"folder\" is not a render folder of this server");
        return false;
    }
    if (!folders_.isLive(folder, clock_.nowSeconds())) {
        failure = ActionReply::failure("render folder unknown or expired");
        return false;
    }
    // The film's shared address names the folder, so a made film closes it: nobody who has the
    // link can put other frames or sound into it or render it again.
    if (folders_.hasFilm(folder)) {
        failure = ActionReply::failure("this film is finished; a new film needs a new render folder");
        return false;
    }
    return true;
}

json RenderActions::project(const httplib::Request& request) {
    std::int64_t now = clock_.nowSeconds();
    // The limit comes before the sweep, so a refused request causes no cleaning work. An accepted
    // one stays counted even if the folder then cannot be created.
    if (!newFolders_.record(ClientAddress::limitKey(request.remote_addr), now))
        return ActionReply::failure("too many renders started from this address; try again in an hour");
    sweep(now);
    std::string error;
    auto folder = folders_.create(now, error);
    if (!folder) {
        log_.error("render: " + error);
        return ActionReply::failure(error);
    }
    json reply = ActionReply::success();
    reply["folder"] = *folder;
    return reply;
}

json RenderActions::sound(const httplib::Request& request) {
    std::string folder;
    json failure;
    if (!liveFolder(request, folder, failure)) return failure;
    if (request.body.size() > config_.maxWavBytes)
        return ActionReply::failure("sound too large (at most " + std::to_string(config_.maxWavBytes) +
                                    " bytes)");
    auto facts = MediaCheck::wavFacts(request.body);
    if (!facts) return ActionReply::failure("the body is no PCM WAV file");
    json reply = store(folder, folders_.soundKey(folder), folders_.soundPath(folder), request.body);
    if (!ActionReply::isSuccess(reply)) return reply;
    // Only after the store succeeded, since the encoder reads the sound from its file and not from
    // this request.
    ahead_.soundStored(folder, facts->seconds);
    reply["seconds"] = facts->seconds;
    return reply;
}

// Frames may arrive in any order and may be sent again under the same number; gaps are not looked
// for here but at the render request.
json RenderActions::image(const httplib::Request& request) {
    std::string folder;
    json failure;
    if (!liveFolder(request, folder, failure)) return failure;
    // The upper bound also keeps the later casts to int from losing anything.
    auto number = InputRules::positiveId(requestParam(request, "imgNum"), RenderFolders::kMaxFrames);
    if (!number)
        return ActionReply::failure("\"imgNum\" must be a whole number from 1 to " +
                                    std::to_string(RenderFolders::kMaxFrames));
    if (request.body.size() > config_.maxFrameBytes)
        return ActionReply::failure("frame too large (at most " + std::to_string(config_.maxFrameBytes) +
                                    " bytes)");
    if (!MediaCheck::isJpeg(request.body)) return ActionReply::failure("the body is no JPEG picture");
    std::string sizeProblem =
        MediaCheck::frameSizeProblem(request.body, {RenderFolders::kFrameWidth, RenderFolders::kFrameHeight});
    if (!sizeProblem.empty()) return ActionReply::failure(sizeProblem);
    json reply = store(folder, folders_.frameKey(folder, static_cast<int>(*number)),
                       folders_.framePath(folder, static_cast<int>(*number)), request.body);
    if (!ActionReply::isSuccess(reply)) return reply;
    ahead_.frameStored(folder, static_cast<int>(*number));
    reply["imgNum"] = *number;
    return reply;
}

// Holds the request open until the film is stored or has failed. The checks that need no claim
// come first, so their early returns leave nothing to release.
json RenderActions::render(const httplib::Request& request) {
    std::string folder;
    json failure;
    if (!liveFolder(request, folder, failure)) return failure;
    auto fps = InputRules::positiveId(requestParam(request, "fps"), 60);
    if (!fps) return ActionReply::failure("\"fps\" must be a whole number from 1 to 60");
    int frames = folders_.contiguousFrames(folder);
    if (frames == 0) return ActionReply::failure("no frames, or frames missing between 1 and the last one");
    if (!claim(folder, clock_.nowSeconds()))
        return ActionReply::failure("this film is being rendered already");
    // Released when the render ends, however it ends.
    struct Release {
        // Declared after the claim succeeded, so a refused request cannot release another one's
        // claim. It is destroyed before `folder`, which it refers to, and also runs when an
        // exception passes through.
        RenderActions& actions;
        const std::string& folder;
        ~Release() { actions.releaseClaim(folder); }
    } release{*this, folder};
    auto started = std::chrono::steady_clock::now();
    // Both ways of rendering write to this name, so an unfinished film never stands under the
    // final one.
    std::string part = folders_.filmPath(folder) + ".part";
    std::string why;
    json reply;
    if (ahead_.finish(folder, frames, static_cast<int>(*fps), part, why)) {
        auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        reply = filmReply(folder, part, frames, static_cast<int>(*fps),
                          "from the pieces encoded ahead in " + std::to_string(ms.count()) + " ms");
    } else {
        log_.info("render " + folder + ": full render (" + why + ")");
        reply = fullRender(folder, frames, static_cast<int>(*fps));
    }
    return reply;
}

// Makes the film from the stored files alone, without any piece encoded ahead. The caller must
// hold the claim, as the output name is the same for every render of a folder.
json RenderActions::fullRender(const std::string& folder, int frames, int fps) {
    std::string fetchError;
    if (!folders_.fetchInputs(folder, frames, fetchError)) {
        log_.error("render " + folder + ": " + fetchError);
        return ActionReply::failure("the film could not be made");
    }
    RenderInput input;
    input.ffmpeg = config_.ffmpeg;
    input.framePattern = folders_.framePattern(folder);
    input.frameCount = frames;
    input.fps = fps;
    std::error_code ec;
    // The sound is optional: if its file is missing or cannot be looked up, soundPath stays unset.
    if (std::filesystem::exists(folders_.soundPath(folder), ec)) input.soundPath = folders_.soundPath(folder);
    input.output = folders_.filmPath(folder) + ".part";
    std::string logPath = folders_.renderLogPath(folder);
    int timeout = config_.renderTimeoutSeconds;

    // A promise can only be moved; behind a shared_ptr the job that captures it can be copied.
    auto done = std::make_shared<std::promise<ProcessResult>>();
    std::future<ProcessResult> result = done->get_future();
    // Taken before the job is queued, so the logged time includes the wait for a worker.
    auto started = std::chrono::steady_clock::now();
    bool queued = queue_.submit([done, input, logPath, timeout] {
        done->set_value(ProcessRunner::run(FfmpegArguments::build(input), {}, logPath, timeout));
    });
    if (!queued) {
        log_.warn("render " + folder + ": refused, all workers busy and the queue is full");
        return ActionReply::failure("the server is busy rendering other films; try again in a few minutes");
    }
    ProcessResult outcome = result.get();
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (!outcome.started || outcome.exitCode != 0) {
        log_.error("render " + folder + ": ffmpeg failed: " + outcome.error);
        // Drops whatever ffmpeg had written before it failed.
        std::filesystem::remove(input.output, ec);
        return ActionReply::failure("the film could not be made");
    }
    return filmReply(folder, input.output, frames, fps,
                     "in " + std::to_string(ms.count()) + " ms, ffmpeg peak " +
                         std::to_string(outcome.peakKilobytes / 1024) + " MB");
}

json RenderActions::filmReply(const std::string& folder, const std::string& part, int frames, int fps,
                              const std::string& how) {
    std::error_code ec;
    std::filesystem::rename(part, folders_.filmPath(folder), ec);
    std::string error = ec ? ec.message() : std::string();
    // storeFilm runs only if the rename worked; `error` holds the message of whichever step
    // failed.
    if (ec || !folders_.storeFilm(folder, error)) {
        log_.error("render " + folder + ": " + error);
        // A film the store did not take must not stay under the final name.
        std::filesystem::remove(folders_.filmPath(folder), ec);
        return ActionReply::failure("the film could not be stored");
    }
    log_.info("render " + folder + ": " + std::to_string(frames) + " frames at " + std::to_string(fps) +
              " fps " + how);
    json reply = ActionReply::success();
    reply["mp4"] = filmUrl(folder);
    reply["frames"] = frames;
    reply["fps"] = fps;
    // Divided as doubles: 90 frames at 60 fps give 1.5 seconds, where whole numbers would give 1.
    reply["duration"] = double(frames) / double(fps);
    return reply;
}
