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

// Putting together a film from pieces encoded while its frames and sound were uploaded.
struct MuxInput {
    std::string ffmpeg = "ffmpeg";
    std::string video; // the list of the frames' segments, from segmentList
    int frameCount = 0;
    int fps = 12;
    std::string sound; // a WAV, an encoded sound piece (soundIsEncoded), or empty for silence
    bool soundIsEncoded = false;
    std::string output; // written as MP4 whatever its extension
};

// The ffmpeg argument vector for a render: H.264 in yuv420p and AAC in an MP4 with the index up
// front (+faststart) so that browsers start playing before the whole file is there. The film is
// exactly frameCount frames long; a shorter sound is padded with silence, a longer one cut.
class FfmpegArguments {
public:
    static std::vector<std::string> build(const RenderInput& input);
    static std::string durationText(int frameCount, int fps);

    // The frame rate a stream of frames is encoded at before the film's own rate is known; its
    // time scale lets every rate that divides it be set later without a rounded timestamp.
    static constexpr int kPieceRate = 12;
    static constexpr int kPieceTimeScale = 720720; // 1..16 and many more divide it
    static bool exactRate(int fps) { return fps > 0 && kPieceTimeScale % fps == 0; }
    // JPEG frames one after another on standard input, encoded as the film's video would be, into
    // a fragmented MP4 that stays readable up to the last fragment while it grows.
    // `threads` 0 leaves x264 its own count (1.5 a core).
    static std::vector<std::string> framesEncoder(const std::string& ffmpeg, const std::string& output,
                                                  int threads = 0);
    // x264's threads for one segment on a machine of `cores`: its own count, at most 8. Each
    // frame thread holds a frame back, so on a large machine a short segment spends its time
    // filling and draining x264's pipeline, and the last frames wait for it after the request.
    static int segmentThreads(unsigned cores);
    // The concat list of consecutive segments from framesEncoder, each holding `segmentFrames`
    // frames but the last: file names relative to the list's folder.
    static std::string segmentList(const std::vector<std::string>& files, int segmentFrames);
    // A WAV encoded as the film's sound (AAC), into an M4A.
    static std::vector<std::string> soundEncoder(const std::string& ffmpeg, const std::string& wav,
                                                 const std::string& output);
    // The segments and the sound into the film at its rate: the video is copied, the segments one
    // after the other, with its timestamps scaled; the sound copied when encoded already (cut to
    // the film's length), else encoded.
    static std::vector<std::string> mux(const MuxInput& input);
};
