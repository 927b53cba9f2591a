#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The temporary folders of server rendering under <data>/render: one per run, named by the
// server with 128 random bits, holding the sound, the numbered frames and the film.
class RenderFolders {
public:
    static constexpr int kMaxFrames = 1080; // 90 seconds at 12 frames per second
    // The app's frames; a frame of any other size never reaches an encoder.
    static constexpr int kFrameWidth = 1024;
    static constexpr int kFrameHeight = 576;

    RenderFolders(std::string root, int maxAgeSeconds);

    std::optional<std::string> create(std::int64_t now, std::string& error);
    // True when the name is well formed, the folder exists and has not expired.
    bool isLive(const std::string& name, std::int64_t now) const;
    // Seconds until a live folder expires; empty when it is not live.
    std::optional<std::int64_t> secondsLeft(const std::string& name, std::int64_t now) const;

    std::string folderPath(const std::string& name) const { return root_ + "/" + name; }
    std::string soundPath(const std::string& name) const { return folderPath(name) + "/sound.wav"; }
    std::string framePattern(const std::string& name) const { return folderPath(name) + "/frames/%d.jpg"; }
    std::string framePath(const std::string& name, int number) const;
    std::string filmPath(const std::string& name) const { return folderPath(name) + "/film.mp4"; }
    // What is encoded ahead of the render request: the stream of frames, the sound, their logs.
    std::string piecesPath(const std::string& name) const { return folderPath(name) + "/pieces"; }
    std::string renderLogPath(const std::string& name) const { return folderPath(name) + "/ffmpeg.log"; }

    // The names of the folders there now, live or expired.
    std::vector<std::string> names() const;
    // Frames 1..n present without a gap: n; 0 with a gap or none at all.
    int contiguousFrames(const std::string& name) const;
    // Deletes every folder older than the maximum age; gives how many went.
    int sweep(std::int64_t now) const;

private:
    std::optional<std::int64_t> createdAt(const std::string& name) const;
    std::string root_;
    int maxAge_;
};
