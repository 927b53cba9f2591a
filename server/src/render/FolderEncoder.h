#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class OperatorLog;
class PipedProcess;
class RenderQueue;

// What one folder's encoder needs to know; the paths are the server's own.
struct EncoderSetup {
    std::string ffmpeg = "ffmpeg";
    std::string folder;    // the folder's name, for the log
    std::string framesDir; // holds N.jpg
    std::string soundPath; // the uploaded WAV
    std::string piecesDir; // where the encoded pieces go
    int idleSeconds = 30;  // no new frame for this long: the encoder is stopped
    int timeoutSeconds = 900;
    std::uint64_t minFreeMegabytes = 256;
    std::uint64_t maxStreamBytes = 512u * 1024 * 1024;
    int segmentFrames = 96; // frames per segment, a multiple of the piece rate
    int threads = 0;        // x264's threads per segment; 0: its own count
};

// One render folder's work ahead of its render request: the sound encoded once it is uploaded,
// and the frames encoded in consecutive segments as they arrive, one ffmpeg per segment (each
// starts with a key frame; within a segment frame n waits for n - 1). The folder's own encoder
// takes segment after segment; while it is busy, a helper encoder (from a pool shared by all
// folders) takes the next segment whose first frame is there, so the decoding and encoding keep
// up with frames that come faster than one ffmpeg takes them. At the render request the segments
// become the film by a stream copy, one after the other. Anything off that path (a frame replaced
// after it was encoded, a failing encoder, a frame count that differs, an idle encoder) spoils the
// pieces, and the caller renders the film in full instead.
//
// The folder's own encoder and the sound encoder each run on a worker of the render pool, the
// segment encoders beside it on the helper pool; both pools bound their processes, and all start
// only when a worker is free at once.
class FolderEncoder : public std::enable_shared_from_this<FolderEncoder> {
public:
    FolderEncoder(EncoderSetup setup, RenderQueue& helpers, OperatorLog& log);
    ~FolderEncoder();

    // A new sound was stored: encodes it when a worker is free.
    void soundStored(double seconds, RenderQueue& queue);
    // Frame 1 was stored: starts the frame encoder when a worker is free.
    bool startFrames(RenderQueue& queue);
    // A frame was stored (after startFrames, frame 1 too).
    void frameStored(int number);
    // The render request: waits for the encoder, then makes the film at `output`. False (with
    // the reason) when the pieces cannot make it; the folder then needs a full render.
    bool finish(int frames, int fps, const std::string& output, std::string& why);
    // Spoils the pieces and ends the encoders at once.
    void stop(const std::string& why);
    // Spoiled, or its film was asked for: nothing more will come of it.
    bool over() const;

private:
    struct Order {
        int frames = 0;
        int fps = 0;
        std::string output;
        std::chrono::steady_clock::time_point at; // when it came
    };
    // A segment: frames first..first + segmentFrames - 1, encoded by one ffmpeg into its own file.
    struct Segment {
        int first = 1;
        int next = 1; // the next frame to feed it
        std::shared_ptr<PipedProcess> process;
    };
    void encodeSound(int generation);
    void encodeFrames();
    void runHelper();
    // Encodes segments as long as there is one to take; the folder's own encoder waits for the next.
    void runSegments(bool own);
    bool takeSegment(std::unique_lock<std::mutex>& lock, bool own, std::size_t& index);
    bool nextSegmentReady() const; // with mutex_ held
    // Waits until `done`; false once the folder has had no new frame for the idle limit.
    bool waitWhileFramesCome(std::unique_lock<std::mutex>& lock, const std::function<bool()>& done);
    void startHelpers(); // with mutex_ held
    void encodeSegment(std::size_t index);
    // Feeds the segment until it is full, the order, a stop or the idle limit; false when spoiled.
    bool feed(PipedProcess& encoder, std::size_t index);
    bool feedOne(PipedProcess& encoder, int number);
    bool segmentsMakeFilm(); // with mutex_ held: every frame asked for, once, in order
    std::uint64_t streamBytes() const;
    bool mux(const Order& order, std::string& why);
    void spoil(const std::string& why); // with mutex_ held
    void deliver(bool made, const std::string& why);
    std::string segmentName(std::size_t index) const { return "frames-" + std::to_string(index) + ".mp4"; }
    std::string segmentPath(std::size_t index) const { return setup_.piecesDir + "/" + segmentName(index); }
    std::string soundPiece(int generation) const;

    const EncoderSetup setup_;
    RenderQueue& helpers_;
    OperatorLog& log_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    // The sound.
    int soundGeneration_ = 0; // counts uploads of the sound
    int soundReady_ = 0;      // the generation whose piece is complete
    int soundsRunning_ = 0;
    double soundSeconds_ = 0;
    std::shared_ptr<PipedProcess> soundProcess_;
    long soundPeakKilobytes_ = 0;
    // The frames.
    bool framesStarted_ = false;
    bool muxing_ = false;          // no more segments are taken or helpers started
    std::deque<Segment> segments_; // taken so far, in order
    std::set<int> arrived_;        // stored frames not fed yet
    int pendingHelpers_ = 0;       // helpers started that have not looked for a segment yet
    bool ownWaiting_ = false;      // the folder's encoder waits for the next segment
    int encoding_ = 0;             // segments being encoded
    int mostAtOnce_ = 0;
    std::chrono::steady_clock::time_point lastArrival_; // of the newest frame

    long framesPeakKilobytes_ = 0;
    // The outcome.
    bool spoiled_ = false;
    std::string why_;
    std::optional<Order> order_;
    std::optional<bool> made_;
    // After the order: until the last segment was encoded, and the putting together (ms).
    long long lastFramesMs_ = 0;
    long long muxMs_ = 0;
};
