#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

class MediaStore;
class OperatorLog;

// Small pictures of the frames for the editing strip, made once by ffmpeg in a child process
// (the frames are JPEGs as uploaded, so they are decoded only there) and kept in the media store
// beside the frames (media/thumbs/), each written whole or not at all, so that every process
// serves the one a process made. ffmpeg reads and writes files of this machine only, in the
// process's working folder.
class ThumbnailCache {
public:
    static constexpr int kWidth = 160;

    // At most `makers` ffmpeg runs at once (one a core): a page of a hundred new frames, or
    // requests sent to make them, wait their turn instead of starting a child each.
    ThumbnailCache(std::string ffmpeg, MediaStore& media, std::string workDir, OperatorLog& log,
                   unsigned makers);

    // The thumbnail of the frame stored as images/`imageFile` (a checked relative path), made
    // now when it is not there yet; nothing when the frame is missing or cannot be decoded.
    std::optional<std::string> pictureFor(const std::string& imageFile);

private:
    std::optional<std::string> make(const std::string& imageFile);
    std::string ffmpeg_;
    MediaStore& media_;
    std::string workDir_;
    OperatorLog& log_;
    const unsigned makers_;
    unsigned making_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
};
