/*
 * Keeps at most one FolderEncoder per render folder in encoders_, guarded by mutex_, and passes
 * uploads and the render request on to it. A sound or frame 1 creates the encoder; it leaves the
 * map when its film is asked for, when a sweep finds it over or its folder expired, or when the
 * server stops. Where there is no encoder, uploads pass without effect and finish returns false,
 * so the caller renders in full.
 */
#include "RenderAhead.h"

#include "FfmpegArguments.h"
#include "FolderEncoder.h"
#include "OperatorLog.h"
#include "RenderFolders.h"
#include "RenderQueue.h"
#include "Secrets.h"
#include "ServerConfig.h"

#include <filesystem>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

RenderAhead::RenderAhead(RenderFolders& folders, RenderQueue& queue, OperatorLog& log,
                         const ServerConfig& config)
    : helpers_(std::make_unique<RenderQueue>(config.encoderHelpers, 0)), folders_(folders), queue_(queue),
      log_(log), config_(config), process_(Secrets::randomHex(8)) {}

// The random process_ part keeps processes that share the folder from writing over each other's
// pieces.
std::string RenderAhead::piecesPath(const std::string& folder) const {
    return folders_.piecesPath(folder) + "/" + process_;
}

RenderAhead::~RenderAhead() {
    stopAll();
    helpers_.reset(); // its encoders were stopped: waits for their threads
}

// A finish still running keeps its encoder alive through its own shared_ptr, even after the map is
// cleared.
void RenderAhead::stopAll() {
    std::lock_guard lock(mutex_);
    for (auto& [name, encoder] : encoders_)
        encoder->stop("the server stops");
    encoders_.clear();
}

// An encoder already in the map is returned even if it is spoiled. Null means none exists and none
// may be made, or its directory could not be created.
std::shared_ptr<FolderEncoder> RenderAhead::find(const std::string& folder, bool create) {
    std::lock_guard lock(mutex_);
    auto found = encoders_.find(folder);
    if (found != encoders_.end()) return found->second;
    // An idle limit of 0 switches encoding ahead off.
    if (!create || encoders_.size() >= kMaxFolders || config_.encoderIdleSeconds == 0) return nullptr;
    EncoderSetup setup;
    setup.ffmpeg = config_.ffmpeg;
    setup.folder = folder;
    setup.framesDir = folders_.folderPath(folder) + "/frames";
    setup.soundPath = folders_.soundPath(folder);
    setup.piecesDir = piecesPath(folder);
    setup.idleSeconds = config_.encoderIdleSeconds;
    setup.timeoutSeconds = config_.renderTimeoutSeconds;
    setup.minFreeMegabytes = config_.minFreeMegabytes;
    setup.maxStreamBytes = config_.maxRenderBytes;
    setup.segmentFrames = config_.encoderSegment;
    setup.threads = FfmpegArguments::segmentThreads(std::thread::hardware_concurrency());
    std::error_code ec;
    fs::create_directories(setup.piecesDir, ec);
    if (ec) {
        log_.error("render " + folder + ": cannot make the pieces folder: " + ec.message());
        return nullptr;
    }
    auto encoder = std::make_shared<FolderEncoder>(std::move(setup), *helpers_, log_);
    // Entered only once its directory exists, so after a failure a later upload can try again.
    encoders_[folder] = encoder;
    return encoder;
}

void RenderAhead::soundStored(const std::string& folder, double seconds) {
    if (auto encoder = find(folder, true)) encoder->soundStored(seconds, queue_);
}

void RenderAhead::frameStored(const std::string& folder, int number) {
    // An encoder starts only with frame 1: after a restart, a folder part uploaded is rendered in full.
    auto encoder = find(folder, number == 1);
    if (!encoder) return;
    if (number == 1) encoder->startFrames(queue_);
    encoder->frameStored(number);
}

bool RenderAhead::finish(const std::string& folder, int frames, int fps, const std::string& output,
                         std::string& why) {
    auto encoder = find(folder, false);
    if (!encoder) {
        why = "no encoder ran for it";
        return false;
    }
    // Called without mutex_, so a long wait here does not hold up the uploads of other folders.
    bool made = encoder->finish(frames, fps, output, why);
    {
        std::lock_guard lock(mutex_);
        auto found = encoders_.find(folder);
        // A sweep or stopAll may have dropped the entry meanwhile, and a new encoder may have
        // taken its place. That one would use the same pieces directory, so it must not be removed
        // here.
        if (found == encoders_.end() || found->second != encoder) return made;
        encoders_.erase(found);
    }
    // Its processes have ended: the pieces are of no more use once the film is asked for.
    std::error_code ec;
    fs::remove_all(piecesPath(folder), ec);
    fs::remove(folders_.piecesPath(folder), ec); // when no other process has pieces there
    return made;
}

void RenderAhead::sweep(std::int64_t now) {
    std::vector<std::shared_ptr<FolderEncoder>> gone;
    {
        std::lock_guard lock(mutex_);
        for (auto it = encoders_.begin(); it != encoders_.end();) {
            bool live = folders_.isLive(it->first, now);
            if (live && !it->second->over()) {
                ++it;
                continue;
            }
            // One that is over but whose folder still lives is dropped without a stop.
            if (!live) gone.push_back(it->second);
            it = encoders_.erase(it);
        }
    }
    // Stopped after the lock is released; `gone` keeps the encoders alive until then.
    for (auto& encoder : gone)
        encoder->stop("its folder expired");
}
