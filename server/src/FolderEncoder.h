#pragma once

#include <condition_variable>
#include <cstdint>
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
};

// One render folder's work ahead of its render request: the sound encoded once it is uploaded,
// and one encoder that takes the frames in order as they arrive (frame n waits for n - 1). At
// the render request the pieces become the film by a stream copy. Anything off that path (a
// frame replaced after it was encoded, a failing encoder, a frame count that differs, an idle
// encoder) spoils the pieces, and the caller renders the film in full instead.
//
// The frame encoder and the sound encoder each run on a worker of the render pool, so the
// pool's bound counts them; they start only when a worker is free at once.
class FolderEncoder : public std::enable_shared_from_this<FolderEncoder> {
public:
    FolderEncoder(EncoderSetup setup, OperatorLog& log);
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
    };
    void encodeSound(int generation);
    void encodeFrames();
    // Feeds frames until the order, a stop or the idle limit; false when the stream is spoiled.
    bool feed(PipedProcess& encoder);
    bool feedOne(PipedProcess& encoder, int number);
    bool mux(const Order& order, std::string& why);
    void spoil(const std::string& why); // with mutex_ held
    void deliver(bool made, const std::string& why);
    std::string videoPath() const { return setup_.piecesDir + "/frames.mp4"; }
    std::string soundPiece(int generation) const;

    const EncoderSetup setup_;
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
    int next_ = 1; // the next frame to feed
    int fed_ = 0;
    std::set<int> arrived_; // stored frames not fed yet
    std::shared_ptr<PipedProcess> framesProcess_;
    long framesPeakKilobytes_ = 0;
    // The outcome.
    bool spoiled_ = false;
    std::string why_;
    std::optional<Order> order_;
    std::optional<bool> made_;
};
