/*
 * Builds the argument list for a single ffmpeg run: the numbered frames as input 0, a sound or
 * generated silence as input 1, then the output settings.
 */
#include "FfmpegArguments.h"

#include <cstdio>

// Six decimals keep the rounding far below one frame: 25 frames at 12 fps give "2.083333".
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
    // Input 1 exists in both branches, because the fixed "1:a:0" mapping below needs an audio
    // stream there.
    if (input.soundPath.empty()) {
        args.insert(args.end(), {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=stereo"});
    } else {
        args.insert(args.end(), {"-i", input.soundPath});
    }
    // apad has no end of its own, so -t is what stops the sound.
    args.insert(args.end(),
                {"-map", "0:v:0", "-map", "1:a:0",
                 // Odd frame sizes cannot be yuv420p; round down to even.
                 "-vf", "scale=trunc(iw/2)*2:trunc(ih/2)*2,format=yuv420p", "-c:v", "libx264", "-preset",
                 "veryfast", "-crf", "23", "-pix_fmt", "yuv420p", "-r", fps, "-c:a", "aac", "-b:a", "128k",
                 "-ar", "44100", "-af", "apad", "-t", durationText(input.frameCount, input.fps), "-movflags",
                 "+faststart", "-f", "mp4", input.output});
    return args;
}
