#pragma once

#include <nlohmann/json.hpp>

#include <set>
#include <string>
#include <vector>

// Test bodies made on the spot: WAV files by hand, JPEG frames by ffmpeg's test source.
class TestMedia {
public:
    // 16-bit PCM at 44 100 Hz with a quiet tone.
    static std::string wav(double seconds, int channels = 2);
    // `count` numbered JPEG frames of the given size; made once per process and size.
    static std::vector<std::string> jpegs(int count, int width = 1024, int height = 576);
    // ffprobe's view of a film: its streams, with frames counted.
    static nlohmann::json probe(const std::string& path);
    // The video frames (from 0, in the order shown) that are key frames.
    static std::set<int> keyFrames(const std::string& path);
    static std::string readFile(const std::string& path);
    // The MP4's index comes before its media data (fast start): the top-level boxes in order.
    static bool indexFirst(const std::string& path);
};
