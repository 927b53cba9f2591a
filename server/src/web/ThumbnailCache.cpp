#include "ThumbnailCache.h"

#include "MediaStore.h"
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

ThumbnailCache::ThumbnailCache(std::string ffmpeg, MediaStore& media, std::string workDir, OperatorLog& log,
                               unsigned makers)
    : ffmpeg_(std::move(ffmpeg)), media_(media), workDir_(std::move(workDir)), log_(log),
      makers_(std::max(1u, makers)) {}

std::optional<std::string> ThumbnailCache::pictureFor(const std::string& imageFile) {
    const std::string target = "media/thumbs/" + imageFile;
    if (auto made = media_.read(target)) return made;
    if (!media_.exists("media/images/" + imageFile)) return std::nullopt;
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
    // Made meanwhile by a request for the same frame that went first (on any process).
    if (auto made = media_.read(target)) return made;
    return make(imageFile);
}

std::optional<std::string> ThumbnailCache::make(const std::string& imageFile) {
    std::error_code ec;
    fs::create_directories(workDir_, ec);
    // ffmpeg works on files of this machine under names of this run alone: the frame itself
    // when the store keeps it as a file here, else a copy fetched from the store.
    const std::string run = workDir_ + "/thumb-" + Secrets::randomHex(8);
    const std::string key = "media/images/" + imageFile;
    std::string source = media_.localPath(key).value_or(std::string());
    std::string error;
    if (source.empty()) {
        source = run + ".jpg";
        if (!media_.fetch(key, source, error)) {
            log_.error("thumbnail of " + imageFile + ": " + error);
            return std::nullopt;
        }
    }
    const std::string made = run + ".thumb";
    const std::string output = run + ".log";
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
    fs::remove(run + ".jpg", ec);
    if (!madeIt) return std::nullopt;
    // Two processes making one thumbnail put the same picture: the later one simply replaces it.
    if (media_.put("media/thumbs/" + imageFile, picture, MediaStore::Write::replace, error) !=
        MediaStore::Outcome::stored)
        log_.error("thumbnail of " + imageFile + ": " + error); // served now, made again next time
    return picture;
}
