#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class FolderMediaStore;
class MediaStore;

// The temporary folders of server rendering, kept in the media store under render/: one per
// run, named by the server with 128 random bits, holding its stamp, the sound, the numbered
// frames and the film, so that any process serves any of them. ffmpeg works on files of this
// machine: with a folder store the folder itself, else a working folder of this process
// (render/NAME in its scratch folder) into which the frames are fetched and from which the film
// is stored.
class RenderFolders {
public:
    static constexpr int kMaxFrames = 1080; // 90 seconds at 12 frames per second
    // The app's frames; a frame of any other size never reaches an encoder.
    static constexpr int kFrameWidth = 1024;
    static constexpr int kFrameHeight = 576;

    RenderFolders(MediaStore& media, std::string workRoot, int maxAgeSeconds);
    // Folders in a folder of their own (a store of that folder's parent), for tools and tests.
    RenderFolders(std::string root, int maxAgeSeconds);
    ~RenderFolders();

    std::optional<std::string> create(std::int64_t now, std::string& error);
    // True when the name is well formed, the folder exists and has not expired.
    bool isLive(const std::string& name, std::int64_t now) const;
    // Seconds until a live folder expires; empty when it is not live.
    std::optional<std::int64_t> secondsLeft(const std::string& name, std::int64_t now) const;

    MediaStore& media() const { return media_; }
    // The keys of a folder's objects in the store.
    std::string key(const std::string& name, std::string_view object) const;
    std::string frameKey(const std::string& name, int number) const;
    std::string soundKey(const std::string& name) const { return key(name, "sound.wav"); }
    std::string filmKey(const std::string& name) const { return key(name, "film.mp4"); }
    // True when the store keeps the folders as files of this machine (ffmpeg reads them there).
    bool isLocal() const { return local_; }

    // The folder's files on this machine, for ffmpeg.
    std::string folderPath(const std::string& name) const;
    std::string soundPath(const std::string& name) const { return folderPath(name) + "/sound.wav"; }
    std::string framePattern(const std::string& name) const { return folderPath(name) + "/frames/%d.jpg"; }
    std::string framePath(const std::string& name, int number) const;
    std::string filmPath(const std::string& name) const { return folderPath(name) + "/film.mp4"; }
    // What is encoded ahead of the render request: the stream of frames, the sound, their logs.
    std::string piecesPath(const std::string& name) const { return folderPath(name) + "/pieces"; }
    std::string renderLogPath(const std::string& name) const { return folderPath(name) + "/ffmpeg.log"; }

    // Frames 1..frames and the sound (when stored) as files of this machine: nothing to do with a
    // local store; else fetched from the store into the working folder, those there already kept.
    bool fetchInputs(const std::string& name, int frames, std::string& error) const;
    // The film made at filmPath() put into the store (a no-op with a local store).
    bool storeFilm(const std::string& name, std::string& error) const;
    bool hasFilm(const std::string& name) const;

    // The names of the folders there now, live or expired.
    std::vector<std::string> names() const;
    // Frames 1..n present without a gap: n; 0 with a gap or none at all.
    int contiguousFrames(const std::string& name) const;
    // Deletes every folder older than the maximum age; gives how many went.
    int sweep(std::int64_t now) const;
    // Deletes the working folders of this process whose folder is no longer live.
    void sweepWork(std::int64_t now) const;

private:
    std::optional<std::int64_t> createdAt(const std::string& name) const;
    std::unique_ptr<FolderMediaStore> owned_;
    MediaStore& media_;
    std::string prefix_; // "render/"
    std::string workRoot_;
    bool local_;
    int maxAge_;
};
