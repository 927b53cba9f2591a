/*
 * Encodes a folder's frames and sound while they are still being uploaded, so that little is left
 * to do when the film is asked for. frameStored() records arrivals; the folder's own encoder and
 * its helpers each take the next segment and feed its frames to an ffmpeg process. finish() places
 * the order and blocks until encodeFrames() has let the encoders end, checked the segments and
 * joined them with the sound. mutex_ guards the shared state and changed_ announces its changes.
 * The first problem spoils the whole attempt, which kills the processes and makes finish() return
 * false.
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
#include <functional>

namespace fs = std::filesystem;

namespace {
// An empty file counts as unreadable too, so no empty frame reaches the encoder.
bool readWhole(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return !out.empty();
}

long long msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}
} // namespace

FolderEncoder::FolderEncoder(EncoderSetup setup, RenderQueue& helpers, OperatorLog& log)
    : setup_(std::move(setup)), helpers_(helpers), log_(log) {}

FolderEncoder::~FolderEncoder() = default;

// Each generation has its own file, so an encoder of an older sound that is still ending cannot
// write into the newer piece.
std::string FolderEncoder::soundPiece(int generation) const {
    return setup_.piecesDir + "/sound-" + std::to_string(generation) + ".m4a";
}

// True from the order on, not only once the film is made: from then on new frames and sounds are
// ignored.
bool FolderEncoder::over() const {
    std::lock_guard lock(mutex_);
    return spoiled_ || order_.has_value();
}

// Call with mutex_ held. Only the first reason is kept, because killing the processes makes other
// steps fail too and their messages would hide the cause.
void FolderEncoder::spoil(const std::string& why) {
    if (spoiled_) return;
    spoiled_ = true;
    why_ = why;
    for (Segment& segment : segments_)
        if (segment.process) segment.process->kill();
    if (soundProcess_) soundProcess_->kill();
    log_.info("render " + setup_.folder + ": encoding ahead stopped: " + why);
    // Wakes the threads that wait for frames, so they see spoiled_ and leave.
    changed_.notify_all();
}

void FolderEncoder::stop(const std::string& why) {
    std::lock_guard lock(mutex_);
    spoil(why);
}

// Failing to start here does not spoil the film: the generation has moved on, so mux() finds no
// matching piece and encodes the stored sound itself.
void FolderEncoder::soundStored(double seconds, RenderQueue& queue) {
    int generation;
    {
        std::lock_guard lock(mutex_);
        if (spoiled_ || order_) return;
        generation = ++soundGeneration_;
        soundSeconds_ = seconds;
        if (soundProcess_) soundProcess_->kill(); // an older sound is of no use now
    }
    if (!DiskSpace::enough(setup_.piecesDir, 0, setup_.minFreeMegabytes)) return;
    // The queued job holds a reference, so the encoder outlives its callers while the job waits or
    // runs.
    auto self = shared_from_this();
    if (!queue.startNow([self, generation] { self->encodeSound(generation); }))
        log_.info("render " + setup_.folder + ": no free worker to encode the sound ahead");
}

// Runs on a worker. The process is published in soundProcess_ before it starts, so a kill that
// comes in between keeps it from starting.
void FolderEncoder::encodeSound(int generation) {
    auto process = std::make_shared<PipedProcess>();
    {
        std::lock_guard lock(mutex_);
        // The job may have waited in the queue while a newer sound came or the attempt was
        // spoiled.
        if (spoiled_ || generation != soundGeneration_) return;
        // encodeFrames() waits for this count to reach 0 before joining, so each path from here
        // has to lower it again.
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
    // A newer sound may have put its own process here already; that one must stay.
    if (soundProcess_ == process) soundProcess_.reset();
    // exitCode starts at -1, so a process that never started counts as failed. A result of an
    // older generation is dropped without a word.
    if (result.exitCode == 0 && generation == soundGeneration_) {
        soundReady_ = generation;
        soundPeakKilobytes_ = result.peakKilobytes;
    } else if (result.exitCode != 0 && generation == soundGeneration_)
        log_.info("render " + setup_.folder + ": the sound was not encoded ahead: " + result.error);
    changed_.notify_all();
}

// Starts the folder's own encoder at most once; later calls return false. Frames reported before
// this are not recorded by frameStored().
bool FolderEncoder::startFrames(RenderQueue& queue) {
    {
        std::lock_guard lock(mutex_);
        if (framesStarted_ || spoiled_ || order_) return false;
        if (!DiskSpace::enough(setup_.piecesDir, 0, setup_.minFreeMegabytes)) return false;
        framesStarted_ = true;
        // The idle limit runs from here until the first frame comes.
        lastArrival_ = std::chrono::steady_clock::now();
    }
    auto self = shared_from_this();
    if (queue.startNow([self] { self->encodeFrames(); })) return true;
    std::lock_guard lock(mutex_);
    spoil("no free worker for an encoder");
    return false;
}

// Frames may come in any order; they stay in arrived_ until their segment reaches them. One sent
// again before it was fed does no harm, as the file is read only when its turn comes.
void FolderEncoder::frameStored(int number) {
    std::lock_guard lock(mutex_);
    if (spoiled_ || order_ || !framesStarted_) return;
    // Frames count from 1 and segments from 0: with 24 frames a segment, frame 24 falls in segment
    // 0 and frame 49 in segment 2.
    std::size_t index = static_cast<std::size_t>((number - 1) / setup_.segmentFrames);
    if (index < segments_.size() && number < segments_[index].next) {
        spoil("frame " + std::to_string(number) + " was replaced after it was encoded");
        return;
    }
    arrived_.insert(number);
    lastArrival_ = std::chrono::steady_clock::now();
    changed_.notify_all();
    startHelpers();
}

// Returns false only when no frame of the folder came for idleSeconds. Expects the lock held and
// holds it again on return.
bool FolderEncoder::waitWhileFramesCome(std::unique_lock<std::mutex>& lock,
                                        const std::function<bool()>& done) {
    // Any of the folder's frames counts: an encoder may wait for a segment while another is fed.
    auto idle = std::chrono::seconds(setup_.idleSeconds);
    // The limit is fixed when the wait begins, so it is worked out anew each round. With 30 s idle
    // and a frame at 20 s, the wait ends at 30 s, finds the limit moved to 50 s and goes on.
    while (!changed_.wait_until(lock, lastArrival_ + idle, done))
        if (std::chrono::steady_clock::now() >= lastArrival_ + idle) return false;
    return true;
}

// Only the segment's first frame has to be there; the encoder waits for the others. With two
// segments of 24 taken, this looks for frame 49. Call with mutex_ held.
bool FolderEncoder::nextSegmentReady() const {
    return arrived_.count(static_cast<int>(segments_.size()) * setup_.segmentFrames + 1) > 0;
}

// Call with mutex_ held. startNow must not run the job on this thread, because runHelper() takes
// the same mutex.
void FolderEncoder::startHelpers() {
    if (spoiled_ || muxing_) return;
    // The segments ready to take, in order, that no encoder is about to take.
    int ready = 0;
    int first = static_cast<int>(segments_.size()) * setup_.segmentFrames + 1;
    // Stops at the first gap, since segments are taken strictly in order. With one segment of 24
    // taken and frames 25, 49 and 73 there, ready is 3; if the own encoder waits and no helper is
    // pending, two helpers start.
    while (arrived_.count(first + ready * setup_.segmentFrames) > 0)
        ++ready;
    auto self = shared_from_this();
    // The folder's own encoder takes the first segment, and the next one while it waits.
    int coming = pendingHelpers_ + (ownWaiting_ || segments_.empty() ? 1 : 0);
    // The count goes up under the lock, so a helper cannot lower it first. Without a free worker
    // the segments stay for the encoders already running.
    while (ready > coming && helpers_.startNow([self] { self->runHelper(); }))
        ++pendingHelpers_, ++coming;
}

// Runs on one worker for the whole life of the attempt, and ends by calling deliver(), which
// finish() waits for.
void FolderEncoder::encodeFrames() {
    log_.info("render " + setup_.folder + ": encoding frames as they arrive");
    runSegments(true);
    std::optional<Order> order;
    {
        std::unique_lock lock(mutex_);
        // Helpers that were started look for a segment and end; the ones encoding finish theirs.
        changed_.wait(lock, [this] { return encoding_ == 0 && pendingHelpers_ == 0; });
        // From now on no segment can be taken. This also turns away a helper that has lowered
        // pendingHelpers_ but not yet asked for its segment.
        muxing_ = true;
        if (!spoiled_ && order_ && !segmentsMakeFilm()) {
            int fed = 0;
            for (const Segment& segment : segments_)
                fed += segment.next - segment.first;
            spoil(std::to_string(fed) + " frames encoded, " + std::to_string(order_->frames) + " asked for");
        }
        if (!spoiled_ && order_ && !FfmpegArguments::exactRate(order_->fps))
            spoil(std::to_string(order_->fps) + " fps is not a whole part of the stream's time scale");
        // The sound piece is seconds away at most; its process has the same deadline.
        changed_.wait(lock, [this] { return soundsRunning_ == 0; });
        if (spoiled_) {
            // deliver() locks the mutex itself. why_ no longer changes after the first spoil, so
            // it can be passed without the lock.
            lock.unlock();
            deliver(false, why_);
            return;
        }
        // Set for certain here: unless spoiled, the own encoder leaves runSegments() only once
        // there is an order.
        order = order_;
        lastFramesMs_ = msSince(order->at);
    }
    std::string why;
    auto muxStart = std::chrono::steady_clock::now();
    // Runs without the lock, as mux() takes it for short moments and waits long for ffmpeg.
    bool made = mux(*order, why);
    {
        std::lock_guard lock(mutex_);
        muxMs_ = msSince(muxStart);
    }
    deliver(made, why);
}

void FolderEncoder::runHelper() {
    {
        std::lock_guard lock(mutex_);
        --pendingHelpers_;
        changed_.notify_all();
    }
    runSegments(false);
}

// The own encoder waits for segments still to come; a helper takes only what is ready and leaves
// otherwise.
void FolderEncoder::runSegments(bool own) {
    for (;;) {
        std::size_t index;
        {
            std::unique_lock lock(mutex_);
            if (!takeSegment(lock, own, index)) return;
            // A segment taken makes room for the next one to be taken by a helper.
            startHelpers();
        }
        encodeSegment(index);
    }
}

// Claims the next segment and gives its index; false means the caller should end. Taking it under
// the lock means no two encoders get the same one.
bool FolderEncoder::takeSegment(std::unique_lock<std::mutex>& lock, bool own, std::size_t& index) {
    bool ready = true;
    if (own) { // the folder's encoder waits for the next segment, as long as frames keep coming
        // While set, startHelpers() leaves one ready segment to this thread.
        ownWaiting_ = true;
        ready = waitWhileFramesCome(lock,
                                    [this] { return spoiled_ || order_.has_value() || nextSegmentReady(); });
        ownWaiting_ = false;
    }
    if (spoiled_ || muxing_) return false;
    if (!ready) {
        spoil("no new frame for " + std::to_string(setup_.idleSeconds) + " s");
        return false;
    }
    if (!nextSegmentReady()) return false; // a helper leaves; after the order, all is taken
    index = segments_.size();
    Segment segment;
    // Index 2 with 24 frames a segment starts at frame 49. next equal to first means nothing has
    // been fed yet.
    segment.first = static_cast<int>(index) * setup_.segmentFrames + 1;
    segment.next = segment.first;
    segments_.push_back(segment);
    // Raised under the same lock as the claim, so encodeFrames() cannot find a count of 0 while a
    // segment is taken but not encoded.
    ++encoding_;
    mostAtOnce_ = std::max(mostAtOnce_, encoding_);
    return true;
}

// Encodes one claimed segment in its own process, from start to exit. Whatever goes wrong,
// encoding_ is lowered at the end, or encodeFrames() would wait forever.
void FolderEncoder::encodeSegment(std::size_t index) {
    auto encoder = std::make_shared<PipedProcess>();
    std::string error;
    bool started =
        encoder->start(FfmpegArguments::framesEncoder(setup_.ffmpeg, segmentPath(index), setup_.threads),
                       setup_.piecesDir + "/frames-" + std::to_string(index) + ".log", error);
    {
        std::lock_guard lock(mutex_);
        if (!started) spoil("the encoder did not start: " + error);
        segments_[index].process = encoder;
        // A spoil before this point could not see the process, so it is killed here.
        if (spoiled_) encoder->kill();
    }
    ProcessResult result;
    bool fedAll = false;
    if (started) {
        fedAll = feed(*encoder, index);
        // End of input makes ffmpeg encode the frames it still holds and finish the file.
        encoder->closeInput();
        result = encoder->wait(setup_.timeoutSeconds);
    }
    std::lock_guard lock(mutex_);
    framesPeakKilobytes_ = std::max(framesPeakKilobytes_, result.peakKilobytes);
    // When feeding broke off, the attempt is spoiled already with the real reason; only a failure
    // after all frames went in is news.
    if (fedAll && result.exitCode != 0) spoil("the encoder failed: " + result.error);
    segments_[index].process.reset();
    --encoding_;
    changed_.notify_all();
}

// True when the segment is complete: full, or cut short by the order. In a film of 50 frames with
// 24 a segment, the third takes 49 and 50, then finds 51 missing and ends. Frames that arrived
// before the order are still fed after it.
bool FolderEncoder::feed(PipedProcess& encoder, std::size_t index) {
    for (;;) {
        int number;
        {
            std::unique_lock lock(mutex_);
            const Segment& segment = segments_[index]; // a deque: it stays where it is
            if (segment.next == segment.first + setup_.segmentFrames) return true; // full
            bool woken = waitWhileFramesCome(
                lock, [&] { return spoiled_ || order_.has_value() || arrived_.count(segment.next) > 0; });
            if (spoiled_) return false;
            if (!woken) {
                spoil("no new frame for " + std::to_string(setup_.idleSeconds) + " s");
                return false;
            }
            if (arrived_.count(segment.next) == 0) return true; // the order came: the film's last segment
            number = segments_[index].next++; // a frame sent again from now on spoils the stream
            arrived_.erase(number);
        }
        if (!feedOne(encoder, number)) return false;
    }
}

// Adds up what the segments take on disk so far. Takes the lock itself, so call it without; a file
// not there yet counts as 0.
std::uint64_t FolderEncoder::streamBytes() const {
    std::size_t count;
    {
        std::lock_guard lock(mutex_);
        count = segments_.size();
    }
    std::uint64_t bytes = 0;
    std::error_code ec;
    for (std::size_t i = 0; i < count; ++i) {
        auto size = fs::file_size(segmentPath(i), ec);
        if (!ec) bytes += size;
    }
    return bytes;
}

// Reads and writes without the lock: the write can block while the encoder is busy, and spoil()
// needs the mutex to kill that encoder, which is what ends the write.
bool FolderEncoder::feedOne(PipedProcess& encoder, int number) {
    std::string problem;
    std::string jpeg;
    if (!DiskSpace::enough(setup_.piecesDir, 0, setup_.minFreeMegabytes))
        problem = "the disk is nearly full";
    else if (streamBytes() > setup_.maxStreamBytes)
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
    return true;
}

// Checks that the segments hold frames 1 to the ordered count without a gap. Three of 24, 24 and 2
// move expected from 1 to 25, 49 and 51, which fits an order of 50. Needs mutex_ held and an
// order.
bool FolderEncoder::segmentsMakeFilm() {
    // Each segment holds a run of its frames from its first; all but the last are full.
    int expected = 1;
    for (const Segment& segment : segments_) {
        if (segment.first != expected || segment.next == segment.first) return false;
        expected = segment.next;
        if (&segment != &segments_.back() && segment.next != segment.first + setup_.segmentFrames)
            return false;
    }
    return !segments_.empty() && expected - 1 == order_->frames;
}

// Joins the finished segments and the sound into the ordered output. Without a stored sound file
// input.sound stays empty and the film gets a silent track.
bool FolderEncoder::mux(const Order& order, std::string& why) {
    MuxInput input;
    input.ffmpeg = setup_.ffmpeg;
    input.video = setup_.piecesDir + "/frames.ffconcat";
    std::vector<std::string> names;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < segments_.size(); ++i)
            names.push_back(segmentName(i));
    }
    {
        std::ofstream list(input.video, std::ios::trunc);
        list << FfmpegArguments::segmentList(names, setup_.segmentFrames);
        // Writing is buffered, so a full disk may show only at the flush.
        if (!list.flush()) {
            why = "the list of segments could not be written";
            return false;
        }
    }
    input.frameCount = order.frames;
    input.fps = order.fps;
    input.output = order.output;
    std::error_code ec;
    if (fs::exists(setup_.soundPath, ec)) {
        std::lock_guard lock(mutex_);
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
        // Leaves no half-written film behind.
        fs::remove(order.output, ec);
        return false;
    }
    return true;
}

// Spoils before setting made_, so finish() finds the reason in why_ when it wakes.
void FolderEncoder::deliver(bool made, const std::string& why) {
    std::lock_guard lock(mutex_);
    if (!made && !spoiled_) spoil(why);
    made_ = made;
    changed_.notify_all();
}

// Orders the film and blocks until it is made or has failed; only one order is taken. All frames
// must be reported before, because the encoders stop at the first one missing and the count then
// fails.
bool FolderEncoder::finish(int frames, int fps, const std::string& output, std::string& why) {
    std::unique_lock lock(mutex_);
    if (!framesStarted_ || spoiled_ || order_) {
        why = spoiled_ ? why_ : (order_ ? "its film was asked for already" : "no encoder ran for it");
        return false;
    }
    order_ = Order{frames, fps, output, std::chrono::steady_clock::now()};
    // Wakes encoders waiting for frames; with the order there they stop waiting for more.
    changed_.notify_all();
    // The encoder has only its last frames to finish; every process in it has its deadline.
    changed_.wait(lock, [this] { return made_.has_value(); });
    why = why_;
    if (*made_)
        log_.info("render " + setup_.folder + ": " + std::to_string(segments_.size()) + " segments, " +
                  std::to_string(mostAtOnce_) + " at once; frame encoder peak " +
                  std::to_string(framesPeakKilobytes_ / 1024) + " MB, sound encoder peak " +
                  std::to_string(soundPeakKilobytes_ / 1024) +
                  " MB; after the request the last frames took " + std::to_string(lastFramesMs_) +
                  " ms, putting them together " + std::to_string(muxMs_) + " ms");
    return *made_;
}
