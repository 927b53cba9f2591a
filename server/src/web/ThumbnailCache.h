#pragma once

#include <optional>
#include <string>

class OperatorLog;

// Small pictures of the frames for the editing strip, made once by ffmpeg in a child process
// (the frames are JPEGs as uploaded, so they are decoded only there) and kept in the media folder
// beside the frames, each written whole or not at all.
class ThumbnailCache {
public:
    static constexpr int kWidth = 160;

    ThumbnailCache(std::string ffmpeg, std::string mediaRoot, OperatorLog& log);

    // The thumbnail of the frame stored as images/`imageFile` (a checked relative path), made
    // now when it is not there yet; nothing when the frame is missing or cannot be decoded.
    std::optional<std::string> pathFor(const std::string& imageFile);

private:
    std::string ffmpeg_;
    std::string mediaRoot_;
    OperatorLog& log_;
};
