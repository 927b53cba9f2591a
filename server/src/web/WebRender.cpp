/*
 * Renders an edited film to MP4 in the background. start() turns the timeline into a list of frame
 * files, enters a job under a random ticket and queues run(), which makes the folder and calls
 * encode() for the frames, the sound and the film. jobs_ is shared by request threads and workers
 * under mutex_, and its changes are also published to the media store. progress() answers from
 * jobs_ when the ticket is known here, else from the published state. Deletion marks a job as
 * forgotten, and run() cleans up after it.
 */
#include "WebRender.h"

#include "ActionReply.h"
#include "Clock.h"
#include "FfmpegArguments.h"
#include "FilmTimeline.h"
#include "InputRules.h"
#include "MediaStore.h"
#include "OperatorLog.h"
#include "ProcessRunner.h"
#include "RenderFolders.h"
#include "RenderQueue.h"
#include "Secrets.h"
#include "ServerConfig.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

using nlohmann::json;
namespace fs = std::filesystem;

namespace {
// Percent-encodes the UTF-8 bytes outside the unreserved set: "ø" is C3 B8 and becomes "%C3%B8".
// The bytes are read as unsigned because a negative char would be invalid for isalnum() and as an
// index into `hex`.
std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
} // namespace

WebRender::WebRender(RenderFolders& folders, RenderQueue& queue, Clock& clock, OperatorLog& log,
                     const ServerConfig& config, MediaStore& media, std::string soundsDir,
                     ProjectStore& storage)
    : folders_(folders), queue_(queue), clock_(clock), log_(log), config_(config), media_(media),
      soundsDir_(std::move(soundsDir)), storage_(storage) {}

// Callers hold mutex_, so the states are stored in the order in which the job changed. A failed
// put is only logged: the render goes on, and polls reaching this process are still answered from
// jobs_.
void WebRender::publish(const std::string& ticket, const Job& job) {
    json state = {{"owner", job.ownerId},       {"project", job.projectId},      {"title", job.title},
                  {"step", job.step},           {"frames", job.frames},          {"folder", job.folder},
                  {"forgotten", job.forgotten}, {"created", clock_.nowSeconds()}};
    std::string error;
    if (media_.put("renderjobs/" + ticket, state.dump(), MediaStore::Write::replace, error) !=
        MediaStore::Outcome::stored)
        log_.warn("web render: state not shared: " + error);
}

std::optional<WebRender::Job> WebRender::published(const std::string& ticket) {
    auto text = media_.read("renderjobs/" + ticket);
    // Absent or broken state ends up as a value that is no object, and is reported as no job.
    json state = text ? json::parse(*text, nullptr, false) : json();
    if (!state.is_object()) return std::nullopt;
    Job job;
    job.ownerId = state.value("owner", std::int64_t(0));
    job.projectId = state.value("project", std::int64_t(0));
    job.title = state.value("title", std::string());
    // State without a step reads as failed, so a page does not wait for a render nobody can
    // describe.
    job.step = state.value("step", std::string("failed"));
    job.frames = state.value("frames", 0);
    job.folder = state.value("folder", std::string());
    job.forgotten = state.value("forgotten", false);
    return job;
}

bool WebRender::place(const std::string& key, const std::string& target, std::string& error) {
    std::error_code ec;
    // A hard link costs no copying but fails across file systems, for instance; then the file is
    // copied, and `ec` holds the result of the copy alone. Media without a local path is fetched
    // instead.
    if (auto path = media_.localPath(key)) {
        fs::create_hard_link(*path, target, ec);
        if (ec) fs::copy_file(*path, target, ec);
        if (ec) error = ec.message();
        return !ec;
    }
    return media_.fetch(key, target, error);
}

// A new job starts at step "frames", so one still waiting in the queue counts as under way. A
// forgotten one stops counting at once.
bool WebRender::isUnderWay(const Job& job) const {
    return !job.forgotten && job.step != "done" && job.step != "failed";
}

json WebRender::start(const UserRecord& user, const ProjectRecord& project) {
    auto timeline = FilmTimeline::parse(project.timeline);
    if (!timeline || timeline->runs().empty()) return ActionReply::failure("no frames", "error_no_frames");
    std::vector<std::string> frames;
    for (const TimelineRun& run : timeline->runs()) {
        auto image = storage_.findImage(run.imageId);
        // The image ids come from the stored timeline, so ownership is checked again here.
        // Somebody else's image gives the same answer as a missing one.
        if (!image || image->ownerId != user.id || !InputRules::isSafeRelativePath(image->file))
            return ActionReply::failure("a frame is missing", "error_no_frames");
        // One entry per frame shown, not per image: runs of 3 and 2 frames give 5 entries, the
        // first path three times.
        for (int i = 0; i < timeline->framesOf(run); ++i)
            frames.push_back("media/images/" + image->file);
    }
    std::string voice;
    if (timeline->voiceId() > 0) {
        auto sound = storage_.findSound(timeline->voiceId());
        // Unlike a missing frame, a voice that cannot be used does not stop the render; the film
        // is made without it.
        if (sound && sound->ownerId == user.id && InputRules::isSafeRelativePath(sound->file))
            voice = "media/sounds/" + sound->file;
    }
    std::string track;
    if (timeline->trackId() > 0) track = soundsDir_ + "/snd" + std::to_string(timeline->trackId()) + ".ogg";
    const int fps = timeline->fps();
    // Two hex digits come from each random byte, hence half the length. The ticket then has the
    // form that progress() demands.
    const std::string ticket = Secrets::randomHex(InputRules::kRenderFolderLength / 2);
    {
        // Counted and entered under one lock: requests sent at once get no more than the share.
        std::lock_guard lock(mutex_);
        auto own = std::count_if(jobs_.begin(), jobs_.end(), [&](const auto& entry) {
            return entry.second.ownerId == user.id && isUnderWay(entry.second);
        });
        if (own >= kRendersPerAccount)
            return ActionReply::failure("this account's films are being made already", "error_render_own");
        // Entered before the queue gets the work, because a worker may begin run() before submit()
        // returns and looks the job up by its ticket.
        Job& job = jobs_[ticket];
        job.ownerId = user.id;
        job.projectId = project.id;
        job.title = project.title;
        job.frames = static_cast<int>(frames.size());
        job.fps = fps;
        publish(ticket, job);
    }
    // The lambda holds copies, since the request is over long before the render. Only `this` is
    // shared, so the object must outlive the queued work.
    bool queued =
        queue_.submit([this, ticket, frames, voice, track, fps] { run(ticket, frames, voice, track, fps); });
    if (!queued) {
        std::lock_guard lock(mutex_);
        // A refused job must not go on using up the account's share.
        jobs_.erase(ticket);
        return ActionReply::failure("all render workers busy", "error_busy");
    }
    json reply = ActionReply::success();
    reply["job"] = ticket;
    return reply;
}

// Takes mutex_ itself, so it must not be called with the lock held: std::mutex is not recursive.
// An unknown ticket is ignored.
void WebRender::setStep(const std::string& ticket, const std::string& step) {
    std::lock_guard lock(mutex_);
    auto at = jobs_.find(ticket);
    if (at == jobs_.end()) return;
    at->second.step = step;
    publish(ticket, at->second);
}

void WebRender::run(const std::string& ticket, std::vector<std::string> frameFiles, std::string voice,
                    std::string track, int fps) {
    {
        std::lock_guard lock(mutex_);
        // No folder exists yet, so there is nothing to remove.
        if (jobs_[ticket].forgotten) return; // its film went while it waited
    }
    std::string error;
    // Made without the lock, so that polls and new renders do not wait for the disk.
    auto folder = folders_.create(clock_.nowSeconds(), error);
    if (!folder) {
        log_.error("web render: " + error);
        return setStep(ticket, "failed");
    }
    std::int64_t ownerId = 0, projectId = 0;
    bool forgotten = false;
    {
        std::lock_guard lock(mutex_);
        Job& job = jobs_[ticket];
        // The folder is entered and `forgotten` read under one lock. A deletion before this point
        // skips the encoding; a later one is noticed in the last block.
        job.folder = *folder;
        publish(ticket, job);
        ownerId = job.ownerId;
        projectId = job.projectId;
        forgotten = job.forgotten;
    }
    // The marker, such as "7 42" for owner 7 and project 42, is stored before encoding begins,
    // because forgetFilms() recognises folders by it. If it cannot be stored, no film is made.
    if (!forgotten &&
        media_.put(folders_.key(*folder, "film"), std::to_string(ownerId) + " " + std::to_string(projectId),
                   MediaStore::Write::replace, error) == MediaStore::Outcome::stored)
        encode(ticket, *folder, frameFiles, voice, track, fps);
    else if (!forgotten)
        log_.error("web render " + *folder + ": " + error);
    // The lock is held through the last check and the removal. A deletion that came earlier is
    // seen here; one that comes later finds the folder by its marker.
    std::lock_guard lock(mutex_);
    // Its film deleted while it was made: nothing of it stays. A failed render keeps its folder
    // (and ffmpeg's log) until the folder expires.
    Job& job = jobs_[ticket];
    if (job.forgotten || job.step != "done") {
        std::error_code ec;
        if (job.forgotten) {
            media_.removeAll(folders_.key(*folder, ""));
            fs::remove_all(folders_.folderPath(*folder), ec);
        }
        // Covers the ways out that set no step of their own, such as a marker that could not be
        // stored, so the page's polling comes to an end.
        if (job.step != "done") job.step = "failed";
        publish(ticket, job);
    }
}

int WebRender::forgetFilms(std::int64_t ownerId, std::int64_t projectId) {
    {
        // The jobs are marked before the folders are searched. A render whose folder appears after
        // the search is then already forgotten, and run() removes it.
        std::lock_guard lock(mutex_);
        for (auto& [ticket, job] : jobs_)
            if (job.ownerId == ownerId && (projectId == 0 || job.projectId == projectId)) {
                job.forgotten = true;
                publish(ticket, job);
            }
    }
    // Folders made by any process, also before a restart: each names its film.
    int removed = 0;
    for (const std::string& folder : folders_.names()) {
        // A folder without a readable marker gives an empty string, the numbers fail to parse, and
        // the folder is left alone.
        std::istringstream in(media_.read(folders_.key(folder, "film")).value_or(std::string()));
        std::int64_t owner = 0, project = 0;
        if (!(in >> owner >> project) || owner != ownerId || (projectId != 0 && project != projectId))
            continue;
        std::error_code ec;
        // When the folders are not local, the working folder on this machine is separate from the
        // stored files, and both have to go.
        if (!folders_.isLocal()) fs::remove_all(folders_.folderPath(folder), ec);
        if (media_.removeAll(folders_.key(folder, "")) > 0) ++removed;
    }
    return removed;
}

// Each failure here logs its cause, sets "failed" and returns; run() reads the outcome from the
// job's step afterwards.
void WebRender::encode(const std::string& ticket, const std::string& folder,
                       const std::vector<std::string>& frameFiles, const std::string& voice,
                       const std::string& track, int fps) {
    std::error_code ec;
    std::string framesDir = folders_.folderPath(folder) + "/frames/";
    fs::create_directories(framesDir, ec);
    // A frame held for several frames is fetched once and linked again.
    std::map<std::string, std::string> placed;
    for (std::size_t i = 0; i < frameFiles.size(); ++i) {
        // The files are numbered from 1 without gaps, in playing order, since ffmpeg reads them as
        // an image sequence.
        std::string target = framesDir + std::to_string(i + 1) + ".jpg", error;
        auto first = placed.find(frameFiles[i]);
        bool ok = false;
        if (first != placed.end()) {
            // An image held for three frames is placed as 1.jpg, and 2.jpg and 3.jpg are linked to
            // that file.
            fs::create_hard_link(first->second, target, ec);
            if (ec) fs::copy_file(first->second, target, ec);
            ok = !ec;
            if (ec) error = ec.message();
        } else {
            ok = place(frameFiles[i], target, error);
            if (ok) placed.emplace(frameFiles[i], target);
        }
        if (!ok) {
            log_.error("web render " + folder + ": frame " + std::to_string(i + 1) + ": " + error);
            return setStep(ticket, "failed");
        }
    }
    std::string voicePath;
    if (!voice.empty()) {
        std::string error;
        voicePath = folders_.folderPath(folder) + "/voice.wav";
        if (!place(voice, voicePath, error)) {
            log_.error("web render " + folder + ": voice: " + error);
            return setStep(ticket, "failed");
        }
    }
    setStep(ticket, "sound");
    // The sound gets the exact length of the pictures: 36 frames at 12 fps make 3 seconds.
    std::string seconds = FfmpegArguments::durationText(static_cast<int>(frameFiles.size()), fps);
    if ((!voicePath.empty() || !track.empty()) && !mixSound(folder, voicePath, track, seconds))
        return setStep(ticket, "failed");
    setStep(ticket, "film");
    RenderInput input;
    input.ffmpeg = config_.ffmpeg;
    input.framePattern = folders_.framePattern(folder);
    input.frameCount = static_cast<int>(frameFiles.size());
    input.fps = fps;
    // With neither voice nor track no sound file was mixed, so the path stays unset and the film
    // is silent.
    if (fs::exists(folders_.soundPath(folder), ec)) input.soundPath = folders_.soundPath(folder);
    // Encoded under another name and renamed only after ffmpeg succeeds, so a half-written file
    // does not appear at the film's path.
    input.output = folders_.filmPath(folder) + ".part";
    std::vector<std::string> args = FfmpegArguments::build(input);
    // Its progress, read by the page's polls.
    args.insert(args.begin() + 1, {"-progress", folders_.folderPath(folder) + "/progress.txt"});
    ProcessResult result =
        ProcessRunner::run(args, {}, folders_.renderLogPath(folder), config_.renderTimeoutSeconds);
    if (!result.started || result.exitCode != 0) {
        log_.error("web render " + folder + ": ffmpeg failed: " + result.error);
        fs::remove(input.output, ec);
        return setStep(ticket, "failed");
    }
    fs::rename(input.output, folders_.filmPath(folder), ec);
    std::string error;
    // storeFilm() runs only if the rename worked, and the log takes its text from whichever of the
    // two failed.
    if (ec || !folders_.storeFilm(folder, error)) {
        log_.error("web render " + folder + ": the film could not be stored: " + (ec ? ec.message() : error));
        return setStep(ticket, "failed");
    }
    log_.info("web render " + folder + ": " + std::to_string(frameFiles.size()) + " frames at " +
              std::to_string(fps) + " fps");
    // Set last, because progress() hands out the film's links as soon as it sees "done".
    setStep(ticket, "done");
}

bool WebRender::mixSound(const std::string& folder, const std::string& voice, const std::string& track,
                         const std::string& seconds) {
    // The voice as recorded, the background track repeated under it, both for the film's length.
    std::vector<std::string> args = {config_.ffmpeg, "-nostdin", "-y", "-v", "error"};
    // The order of the inputs gives them their numbers: with both present the voice is 0 and the
    // track 1, as the filter below expects.
    if (!voice.empty()) args.insert(args.end(), {"-i", voice});
    // The loop option applies to the input that follows it, so it stands before the track's -i. It
    // repeats endlessly; -t below sets the end.
    if (!track.empty()) args.insert(args.end(), {"-stream_loop", "-1", "-i", track});
    std::string format = "aresample=44100,aformat=sample_fmts=s16:channel_layouts=stereo";
    // Both sounds are brought to one format before mixing, and normalize=0 keeps amix from
    // lowering their levels. The endless track already fills the film's length; a single input
    // gets silence appended by apad instead, so a short voice also lasts to the end.
    if (!voice.empty() && !track.empty())
        args.insert(args.end(), {"-filter_complex",
                                 "[0:a]" + format + "[v];[1:a]" + format +
                                     "[b];[v][b]amix=inputs=2:duration=longest:normalize=0[m]",
                                 "-map", "[m]"});
    else
        args.insert(args.end(), {"-af", format + ",apad"});
    args.insert(args.end(), {"-t", seconds, "-c:a", "pcm_s16le", folders_.soundPath(folder)});
    ProcessResult result = ProcessRunner::run(args, {}, folders_.renderLogPath(folder) + ".sound", 120);
    if (!result.started || result.exitCode != 0) {
        log_.error("web render " + folder + ": sound mix failed: " + result.error);
        return false;
    }
    return true;
}

int WebRender::encodedFrames(const std::string& folder) const {
    std::ifstream in(folders_.folderPath(folder) + "/progress.txt");
    std::string line;
    int frames = 0;
    // ffmpeg keeps adding blocks of key=value lines, so the last "frame=" line counts: "frame=48"
    // gives 48. A missing file gives 0.
    while (std::getline(in, line))
        if (line.rfind("frame=", 0) == 0) frames = std::atoi(line.c_str() + 6);
    return frames;
}

json WebRender::progress(const UserRecord& user, const std::string& ticket) {
    Job found;
    bool here = false;
    // Checked before the ticket becomes part of a media store key.
    if (!InputRules::isRenderFolder(ticket)) return ActionReply::failure("no such render", "error_gone");
    {
        std::lock_guard lock(mutex_);
        auto at = jobs_.find(ticket);
        here = at != jobs_.end();
        // Copied, so that the reply is built without holding the lock.
        if (here) found = at->second;
    }
    // A render under way on another process: as it last said.
    if (!here) {
        auto shared = published(ticket);
        if (!shared) return ActionReply::failure("no such render", "error_gone");
        found = *shared;
    }
    // Another account's ticket gets the same answer as an unknown one, so the reply does not tell
    // that it exists.
    if (found.ownerId != user.id || found.forgotten)
        return ActionReply::failure("no such render", "error_gone");
    json reply = ActionReply::success();
    reply["step"] = found.step;
    reply["frames"] = found.frames;
    // The progress file lies in the folder of the process at work, so a poll answered elsewhere
    // reports 0 during "film". A finished render reports all its frames.
    reply["encoded"] = found.step == "done"           ? found.frames
                       : found.step == "film" && here ? encodedFrames(found.folder)
                                                      : 0;
    if (found.step == "done") {
        reply["mp4"] = "/render/" + found.folder + "/film.mp4";
        reply["download"] =
            "/render/" + found.folder + "/film.mp4?download=1&title=" + urlEncode(found.title);
    }
    return reply;
}
