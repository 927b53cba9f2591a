/*
 * Builds argument vectors for ffmpeg, in two ways of making a film. build() does everything in one
 * run from numbered frame files. The other way encodes pieces first, with framesEncoder() and
 * soundEncoder(), and mux() then joins them using the list from segmentList(). Pieces are encoded
 * at kPieceRate, and mux() rescales their timestamps to the film's rate without encoding the video
 * again.
 */
#include "FfmpegArguments.h"

#include <algorithm>
#include <cstdio>

// Six decimals keep the rounding far below one frame: 100 frames at 12 fps give "8.333333". fps
// must not be 0.
std::string FfmpegArguments::durationText(int frameCount, int fps) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", double(frameCount) / double(fps));
    return text;
}

std::vector<std::string> FfmpegArguments::build(const RenderInput& input) {
    std::string fps = std::to_string(input.fps);
    std::vector<std::string> args = {input.ffmpeg, "-hide_banner",    "-nostdin", "-loglevel",     "error",
                                     "-y",         "-framerate",      fps,        "-start_number", "1",
                                     "-i",         input.framePattern};
    if (input.soundPath.empty()) {
        args.insert(args.end(), {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo"});
    } else {
        args.insert(args.end(), {"-i", input.soundPath});
    }
    // Input 0 is the frames and input 1 the sound, so the maps rely on the order above. apad adds
    // silence without end; -t is what stops the output.
    args.insert(args.end(),
                {"-map", "0:v:0", "-map", "1:a:0",
                 // Odd frame sizes cannot be yuv420p; round down to even.
                 "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p", "-c:v", "libx264", "-preset",
                 "veryfast", "-crf", "23", "-pix_fmt", "yuv420p", "-r", fps, "-c:a", "aac", "-b:a", "128k",
                 "-ar", "44100", "-af", "apad", "-t", durationText(input.frameCount, input.fps), "-movflags",
                 "+faststart", "-f", "mp4", input.output});
    return args;
}

namespace {
// Same filter as in build(): a 641x481 frame becomes 640x480.
const char* kScale = "scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p";
}

std::vector<std::string> FfmpegArguments::framesEncoder(const std::string& ffmpeg, const std::string& output,
                                                        int threads) {
    std::vector<std::string> args = {
        ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
        // Start on the first frame instead of reading megabytes ahead to learn the input.
        "-probesize", "32", "-analyzeduration", "0", "-fpsprobesize", "0", "-f", "image2pipe", "-framerate",
        std::to_string(kPieceRate), "-c:v", "mjpeg", "-i", "pipe:0", "-vf", kScale, "-c:v", "libx264",
        "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p"};
    if (threads > 0) args.insert(args.end(), {"-threads", std::to_string(threads)});
    // Passthrough keeps one output frame for each input frame. At 12 fps a frame lasts 60060 ticks
    // of the time scale; scaled by 12/7 for a film at 7 fps it lasts 102960, still a whole number.
    args.insert(args.end(),
                {"-fps_mode", "passthrough", "-video_track_timescale", std::to_string(kPieceTimeScale),
                 "-movflags", "frag_keyframe+empty_moov+default_base_moof", "-flush_packets", "1", "-f",
                 "mp4", output});
    return args;
}

// 1 core gives 1 thread, 4 give 6, and 16 would give 24 but are held at 8. A core count of 0 gives
// 1.
int FfmpegArguments::segmentThreads(unsigned cores) {
    return static_cast<int>(std::clamp(cores * 3 / 2, 1u, 8u));
}

std::string FfmpegArguments::segmentList(const std::vector<std::string>& files, int segmentFrames) {
    // The demuxer places each segment after the ones before by their stated length: whole seconds
    // of the piece rate, exact on the stream's time scale.
    std::string list = "ffconcat version 1.0\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        list += "file " + files[i] + "\n";
        // Whole-number division, so segmentFrames has to be a multiple of kPieceRate: 24 frames
        // give "duration 2". The last segment needs no length, as nothing is placed after it.
        if (i + 1 < files.size()) list += "duration " + std::to_string(segmentFrames / kPieceRate) + "\n";
    }
    return list;
}

std::vector<std::string> FfmpegArguments::soundEncoder(const std::string& ffmpeg, const std::string& wav,
                                                       const std::string& output) {
    return {ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",    "-i", wav,   "-vn",
            "-c:a", "aac",          "-b:a",     "128k",      "-ar",   "44100", "-f", "mp4", output};
}

std::vector<std::string> FfmpegArguments::mux(const MuxInput& input) {
    std::string duration = durationText(input.frameCount, input.fps);
    // Frame 24 of the stream stands at 2 s; for a film at 8 fps the factor 12/8 moves it to 3 s,
    // which is 24/8.
    std::string scale = std::to_string(kPieceRate) + "/" + std::to_string(input.fps);
    std::vector<std::string> args = {input.ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error",
                                     "-y",         "-f",           "concat",   "-i",        input.video};
    // Options before -i apply to that input, so -t here cuts the sound and leaves the video alone.
    if (input.sound.empty())
        args.insert(args.end(), {"-f", "lavfi", "-t", duration, "-i", "anullsrc=r=44100:cl=stereo"});
    else
        args.insert(args.end(), {"-t", duration, "-i", input.sound});
    // H.264 counts two ticks a frame, hence twice the fps as tick rate.
    args.insert(args.end(), {"-map", "0:v:0", "-map", "1:a:0", "-c:v", "copy",
                             // The stream's timestamps count frames at the piece rate; the film's rate scales
                             // them, and the stream's own timing information is set to match.
                             "-bsf:v",
                             "setts=pts=PTS*" + scale + ":dts=DTS*" + scale + ":duration=DURATION*" + scale +
                                 ",h264_metadata=tick_rate=" + std::to_string(2 * input.fps)});
    // A copied sound passes no filter, so it cannot be padded; the caller must give an encoded one
    // only when it is long enough.
    if (input.soundIsEncoded)
        args.insert(args.end(), {"-c:a", "copy"});
    else
        args.insert(args.end(),
                    {"-c:a", "aac", "-b:a", "128k", "-ar", "44100", "-af", "apad=whole_dur=" + duration});
    args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4", input.output});
    return args;
}
