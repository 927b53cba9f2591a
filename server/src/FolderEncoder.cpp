/*
 * Encodes a folder's sound and frames on queue workers while uploads still arrive, then joins the
 * pieces on request. frameStored fills arrived_, and feed drains it in number order into the
 * encoder's pipe. finish places order_, which ends the feed; encodeFrames then runs mux and hands
 * the result back through deliver, which wakes finish. The state shared by these threads is
 * guarded by mutex_, and changed_ signals its changes. startFrames has to come before frameStored,
 * which otherwise ignores the frame.
 */
#include "FolderEncoder.h"

#include "DiskSpace.h"
#include "FfmpegArguments.h"
#include "OperatorLog.h"
#include "PipedProcess.h"
#include "ProcessRunner.h"
#include "RenderQueue.h"

#include <chrono>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
// An empty file counts as a failure too, so the encoder is not handed a frame of zero bytes.
bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !out.empty();
}
} // namespace

FolderEncoder::FolderEncoder(EncoderSetup setup, OperatorLog& log) : setup_(std::move(setup)), log_(log) {}

FolderEncoder::~FolderEncoder() = default;

// A file name of its own for each generation keeps a superseded encoder from writing into the
// piece of a newer sound.
std::string FolderEncoder::soundPiece(int generation) const {
    return setup_.piecesDir + "/sound-" + std::to_string(generation) + ".m4a";
}

bool FolderEncoder::over() const {
    std::lock_guard lock(mutex_);
    return spoiled_ || order_.has_value();
}

// The first reason is the one kept; later calls change nothing. The notification wakes feed, which
// gives up when it sees spoiled_.
void FolderEncoder::spoil(const std::string& why) {
    if (spoiled_) return;
    spoiled_ = true;
    why_ = why;
    if (framesProcess_) framesProcess_->kill();
    if (soundProcess_) soundProcess_->kill();
    log_.info("render " + setup_.folder + ": encoding ahead stopped: " + why);
    changed_.notify_all();
}

void FolderEncoder::stop(const std::string& why) {
    std::lock_guard lock(mutex_);
    spoil(why);
}

void FolderEncoder::soundStored(double seconds, RenderQueue& queue) {
    int generation;
    {
        std::lock_guard lock(mutex_);
        if (spoiled_ || order_) return;
        // A worker compares its own number with this counter to learn whether it was superseded:
        // after a second upload the counter is 2, and the result of worker 1 is dropped.
        generation = ++soundGeneration_;
        soundSeconds_ = seconds;
        if (soundProcess_) soundProcess_->kill(); // an older sound is of no use now
    }
    // Giving up here does not spoil the folder: soundReady_ stays behind soundGeneration_, and mux
    // then works from the uploaded sound file.
    if (!DiskSpace::enough(setup_.piecesDir, 0, setup_.minFreeMegabytes)) return;
    // The captured pointer keeps this object alive for as long as the worker needs it.
    auto self = shared_from_this();
    if (!queue.startNow([self, generation] { self->encodeSound(generation); }))
        log_.info("render " + setup_.folder + ": no free worker to encode the sound ahead");
}

void FolderEncoder::encodeSound(int generation) {
    auto process = std::make_shared<PipedProcess>();
    {
        std::lock_guard lock(mutex_);
        // A newer upload or a stop may have come between queueing and this point.
        if (spoiled_ || generation != soundGeneration_) return;
        // Counted under the same lock as the check, so that encodeFrames can wait until no sound
        // worker is still writing a piece.
        ++soundsRunning_;
        soundProcess_ = process;
    }
    std::string error;
    ProcessResult result;
    if (process->start(FfmpegArguments::soundEncoder(setup_.ffmpeg, setup_.soundPath, soundPiece(generation)),
                       setup_.piecesDir + "/sound.log", error)) {
        process->closeInput();
        result = process->wait(setup_.timeoutSeconds);
    } else {
        result.error = error;
    }
    std::lock_guard lock(mutex_);
    --soundsRunning_;
    // A newer generation may have put its own process here already; that one must stay reachable
    // for kill.
    if (soundProcess_ == process) soundProcess_.reset();
    if (result.exitCode == 0 && generation == soundGeneration_) {
        soundReady_ = generation;
        soundPeakKilobytes_ = result.peakKilobytes;
    } else if (result.exitCode != 0 && generation == soundGeneration_)
        log_.info("render " + setup_.folder + ": the sound was not encoded ahead: " + result.error);
    changed_.notify_all();
}

bool FolderEncoder::startFrames(RenderQueue& queue) {
    {
        std::lock_guard lock(mutex_);
        if (framesStarted_ || spoiled_ || order_) return false;
        if (!DiskSpace::enough(setup_.piecesDir, 0, setup_.minFreeMegabytes)) return false;
        // Set before the lock is released, so a second call cannot start another encoder and
        // frameStored begins to accept frames.
        framesStarted_ = true;
    }
    auto self = shared_from_this();
    if (queue.startNow([self] { self->encodeFrames(); })) return true;
    // framesStarted_ stays set although no worker runs; with the folder spoiled, a later finish
    // refuses at once and passes on this reason.
    std::lock_guard lock(mutex_);
    spoil("no free worker for an encoder");
    return false;
}

void FolderEncoder::frameStored(int number) {
    std::lock_guard lock(mutex_);
    if (spoiled_ || order_ || !framesStarted_) return;
    // next_ is the first frame not yet taken. With next_ at 5, a new frame 3 is already in the
    // stream and spoils it, while a new frame 5 or 7 only joins the set, because its file is read
    // when its turn comes.
    if (number < next_) {
        spoil("frame " + std::to_string(number) + " was replaced after it was encoded");
        return;
    }
    arrived_.insert(number);
    changed_.notify_all();
}

void FolderEncoder::encodeFrames() {
    auto encoder = std::make_shared<PipedProcess>();
    std::string error;
    bool started = encoder->start(FfmpegArguments::framesEncoder(setup_.ffmpeg, videoPath()),
                                  setup_.piecesDir + "/frames.log", error);
    {
        std::lock_guard lock(mutex_);
        if (!started) spoil("the encoder did not start: " + error);
        framesProcess_ = encoder;
        // A stop that came while the process was starting found framesProcess_ empty and had
        // nothing to kill, so it is made up for here.
        if (spoiled_) encoder->kill();
    }
    if (started) {
        log_.info("render " + setup_.folder + ": encoding frames as they arrive");
        bool fedAll = feed(*encoder);
        // End of input tells the encoder that no frame follows; without it, the wait below would
        // last until its timeout.
        encoder->closeInput();
        ProcessResult result = encoder->wait(setup_.timeoutSeconds);
        std::lock_guard lock(mutex_);
        framesPeakKilobytes_ = result.peakKilobytes;
        // When feed returned false the folder is spoiled already, and the exit code is only a
        // consequence of that.
        if (fedAll && result.exitCode != 0) spoil("the encoder failed: " + result.error);
    }
    std::optional<Order> order;
    {
        std::unique_lock lock(mutex_);
        // Catches gaps as well as surplus frames: with 1, 2 and 4 stored and 4 ordered, feed stops
        // after 2, and 2 differs from 4.
        if (!spoiled_ && order_ && fed_ != order_->frames)
            spoil(std::to_string(fed_) + " frames encoded, " + std::to_string(order_->frames) + " asked for");
        if (!spoiled_ && order_ && !FfmpegArguments::exactRate(order_->fps))
            spoil(std::to_string(order_->fps) + " fps is not a whole part of the stream's time scale");
        // The sound piece is seconds away at most; its process has the same deadline.
        changed_.wait(lock, [this] { return soundsRunning_ == 0; });
        if (spoiled_) {
            // deliver locks mutex_ itself, so holding it here would deadlock. why_ no longer
            // changes once spoiled_ is set.
            lock.unlock();
            deliver(false, why_);
            return;
        }
        // Unspoiled at this point means that feed ended on an order, so order_ has a value. The
        // copy lets mux run without the lock.
        order = order_;
    }
    std::string why;
    bool made = mux(*order, why);
    deliver(made, why);
}

bool FolderEncoder::feed(PipedProcess& encoder) {
    for (;;) {
        int number;
        {
            std::unique_lock lock(mutex_);
            // False means the idle time ran out with the condition still unmet. The time restarts
            // for each frame fed, not for each arrival: while 5 is missing, frame 7 wakes the wait
            // without extending it.
            bool woken = changed_.wait_for(lock, std::chrono::seconds(setup_.idleSeconds), [this] {
                return spoiled_ || order_.has_value() || arrived_.count(next_) > 0;
            });
            if (spoiled_) return false;
            if (!woken) {
                spoil("no new frame for " + std::to_string(setup_.idleSeconds) + " s");
                return false;
            }
            if (arrived_.count(next_) == 0) return true; // the order came, and all that is there is fed
            arrived_.erase(next_);
            // Advanced before the file is read, so a replacement stored during the read already
            // counts as late and spoils the stream.
            number = next_++;
        }
        if (!feedOne(encoder, number)) return false;
    }
}

// The checks, the read and the write run without the lock, so a slow encoder does not hold up
// frameStored. The first check that fails supplies the reason.
bool FolderEncoder::feedOne(PipedProcess& encoder, int number) {
    std::string problem;
    std::string jpeg;
    std::error_code ec;
    if (!DiskSpace::enough(setup_.piecesDir, 0, setup_.minFreeMegabytes))
        problem = "the disk is nearly full";
    else if (fs::exists(videoPath(), ec) && fs::file_size(videoPath(), ec) > setup_.maxStreamBytes)
        problem = "the stream has grown beyond the folder's size";
    else if (!readWhole(setup_.framesDir + "/" + std::to_string(number) + ".jpg", jpeg))
        problem = "frame " + std::to_string(number) + " could not be read";
    else if (!encoder.write(jpeg))
        problem = "the encoder stopped taking frames";
    std::lock_guard lock(mutex_);
    if (!problem.empty()) {
        spoil(problem);
        return false;
    }
    // Moves only after a successful write, so it can trail next_ - 1 and gives the true count for
    // the comparison with the order.
    fed_ = number;
    return true;
}

bool FolderEncoder::mux(const Order& order, std::string& why) {
    MuxInput input;
    input.ffmpeg = setup_.ffmpeg;
    input.video = videoPath();
    input.frameCount = order.frames;
    input.fps = order.fps;
    input.output = order.output;
    std::error_code ec;
    if (fs::exists(setup_.soundPath, ec)) {
        std::lock_guard lock(mutex_);
        // The ready piece is used only if it belongs to the latest upload and lasts as long as the
        // film, within half a millisecond. 30 frames at 12 fps need 2.5 s: a sound of 2.4996 s is
        // copied, one of 2.4 s is encoded again from the upload.
        double seconds = double(order.frames) / double(order.fps);
        // A sound shorter than the film is padded with silence: encoded here, not copied.
        input.soundIsEncoded =
            soundReady_ > 0 && soundReady_ == soundGeneration_ && soundSeconds_ + 0.0005 >= seconds;
        input.sound = input.soundIsEncoded ? soundPiece(soundReady_) : setup_.soundPath;
    }
    ProcessResult result = ProcessRunner::run(FfmpegArguments::mux(input), {}, setup_.piecesDir + "/mux.log",
                                              setup_.timeoutSeconds);
    if (result.exitCode != 0) {
        why = "the pieces could not be put together: " + result.error;
        // A failed run can leave a partial film behind, which must not be taken for a finished
        // one.
        fs::remove(order.output, ec);
        return false;
    }
    return true;
}

// Both ways out of encodeFrames end here, because finish sleeps until made_ has a value. A failed
// mux becomes a spoiled folder, so that why_ holds its reason.
void FolderEncoder::deliver(bool made, const std::string& why) {
    std::lock_guard lock(mutex_);
    if (!made && !spoiled_) spoil(why);
    made_ = made;
    changed_.notify_all();
}

bool FolderEncoder::finish(int frames, int fps, const std::string& output, std::string& why) {
    std::unique_lock lock(mutex_);
    if (!framesStarted_ || spoiled_ || order_) {
        why = spoiled_ ? why_ : (order_ ? "its film was asked for already" : "no encoder ran for it");
        return false;
    }
    // One order per folder: it wakes feed, which first uses up the frames that are there in
    // unbroken order, and it makes any further finish call fail.
    order_ = Order{frames, fps, output};
    changed_.notify_all();
    // The encoder has only its last frames to finish; every process in it has its deadline.
    changed_.wait(lock, [this] { return made_.has_value(); });
    why = why_;
    if (*made_)
        log_.info("render " + setup_.folder + ": frame encoder peak " +
                  std::to_string(framesPeakKilobytes_ / 1024) + " MB, sound encoder peak " +
                  std::to_string(soundPeakKilobytes_ / 1024) + " MB");
    return *made_;
}
