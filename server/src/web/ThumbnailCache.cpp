#include "ThumbnailCache.h"

#include "AtomicFile.h"
#include "OperatorLog.h"
#include "ProcessRunner.h"
#include "Secrets.h"
#include "WebReplies.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {
constexpr int kTimeoutSeconds = 30;

} // namespace

ThumbnailCache::ThumbnailCache(std::string ffmpeg, std::string mediaRoot, OperatorLog& log, unsigned makers)
    : ffmpeg_(std::move(ffmpeg)), mediaRoot_(std::move(mediaRoot)), log_(log), makers_(std::max(1u, makers)) {
}

std::optional<std::string> ThumbnailCache::pathFor(const std::string& imageFile) {
    const std::string source = mediaRoot_ + "/images/" + imageFile;
    const std::string target = mediaRoot_ + "/thumbs/" + imageFile;
    std::error_code ec;
    if (fs::is_regular_file(target, ec)) return target;
    if (!fs::is_regular_file(source, ec)) return std::nullopt;
    fs::create_directories(fs::path(target).parent_path(), ec);
    if (ec) {
        log_.error("thumbnail of " + imageFile + ": " + ec.message());
        return std::nullopt;
    }
    struct Slot { // one of the makers, given back however the run ends
        ThumbnailCache& cache;
        explicit Slot(ThumbnailCache& owner) : cache(owner) {
            std::unique_lock lock(cache.mutex_);
            cache.freed_.wait(lock, [this] { return cache.making_ < cache.makers_; });
            ++cache.making_;
        }
        ~Slot() {
            {
                std::lock_guard lock(cache.mutex_);
                --cache.making_;
            }
            cache.freed_.notify_one();
        }
    } slot(*this);
    // Made meanwhile by a request for the same frame that went first.
    if (fs::is_regular_file(target, ec)) return target;
    return make(source, target, imageFile);
}

std::optional<std::string> ThumbnailCache::make(const std::string& source, const std::string& target,
                                                const std::string& imageFile) {
    std::error_code ec;
    // ffmpeg writes beside the target under a name of its own, so that two requests for one
    // frame never share a half-written file; the finished picture is then put in place whole.
    const std::string made = target + ".making-" + Secrets::randomHex(6);
    const std::string output = made + ".log";
    // The input is read as a JPEG from a plain file, whatever its name or contents claim.
    const std::vector<std::string> args = {ffmpeg_,       "-hide_banner",
                                           "-nostdin",    "-loglevel",
                                           "error",       "-y",
                                           "-f",          "jpeg_pipe",
                                           "-i",          "file:" + source,
                                           "-frames:v",   "1",
                                           "-vf",         "scale=" + std::to_string(kWidth) + ":-2",
                                           "-q:v",        "4",
                                           "-f",          "mjpeg",
                                           "file:" + made};
    ProcessResult result = ProcessRunner::run(args, {}, output, kTimeoutSeconds);
    std::string picture;
    const bool madeIt =
        result.started && result.exitCode == 0 && WebReplies::readFile(made, picture) && !picture.empty();
    if (!madeIt) log_.error("thumbnail of " + imageFile + ": ffmpeg failed: " + result.error);
    fs::remove(made, ec);
    fs::remove(output, ec);
    if (!madeIt) return std::nullopt;
    std::string error;
    if (!AtomicFile::write(target, picture, error)) {
        log_.error("thumbnail of " + imageFile + ": " + error);
        return std::nullopt;
    }
    return target;
}
