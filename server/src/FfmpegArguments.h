#pragma once

#include <string>
#include <vector>

// What one film render needs to know.
struct RenderInput {
    std::string ffmpeg = "ffmpeg";
    std::string framePattern; // ".../frames/%d.jpg", numbered from 1
    int frameCount = 0;
    int fps = 12;
    std::string soundPath; // empty: a silent track is made
    std::string output;    // written as MP4 whatever its extension
};

// The ffmpeg argument vector for a render: H.264 in yuv420p and AAC in an MP4 with the index up
// front (+faststart) so that browsers start playing before the whole file is there. The film is
// exactly frameCount frames long; a shorter sound is padded with silence, a longer one cut.
class FfmpegArguments {
public:
    static std::vector<std::string> build(const RenderInput& input);
    static std::string durationText(int frameCount, int fps);
};
