/*
 * Makes small media for the tests and looks into finished files. wav() computes its bytes here,
 * jpegs() has ffmpeg draw frames and keeps them for later calls, and probe() and keyFrames() parse
 * what ffprobe wrote to a file in the scratch folder. indexFirst() walks the file's bytes itself
 * and runs no program. The scratch folder is made on first use, shared by the methods that run a
 * program, and removed when the process exits normally.
 */
#include "TestMedia.h"

#include "ProcessRunner.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace {
// Lowest byte first, as WAV wants it: 44100 is 0xAC44 and is written as 44 AC 00 00.
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
// One scratch folder per process, removed at exit.
struct Scratch {
    std::string dir;
    Scratch() {
        dir = (std::filesystem::temp_directory_path() / "vidora-media-XXXXXX").string();
        if (!mkdtemp(dir.data())) throw std::runtime_error("mkdtemp failed");
    }
    ~Scratch() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};
const std::string& scratchDir() {
    static Scratch scratch;
    return scratch.dir;
}
} // namespace

std::string TestMedia::wav(double seconds, int channels) {
    const int rate = 44100;
    auto frames = static_cast<std::uint32_t>(seconds * rate);
    std::uint32_t dataBytes = frames * static_cast<std::uint32_t>(channels) * 2;
    std::string out = "RIFF";
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data header make the 36. One second of mono is 44100 frames or 88200 bytes of
    // samples, so the field says 88236 in a file of 88244.
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, static_cast<std::uint16_t>(channels));
    put32(out, rate);
    put32(out, static_cast<std::uint32_t>(rate * channels * 2));
    put16(out, static_cast<std::uint16_t>(channels * 2));
    put16(out, 16);
    out += "data";
    put32(out, dataBytes);
    out.reserve(out.size() + dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i) {
        auto sample = static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 440.0 * i / rate));
        for (int c = 0; c < channels; ++c)
            put16(out, static_cast<std::uint16_t>(sample));
    }
    return out;
}

std::vector<std::string> TestMedia::jpegs(int count, int width, int height) {
    static std::mutex mutex;
    static std::map<std::string, std::vector<std::string>> made;
    // Held while ffmpeg runs, so two threads asking for the same frames do not write the same
    // folder at once; the second finds them in made.
    std::lock_guard lock(mutex);
    std::string key = std::to_string(count) + "x" + std::to_string(width) + "x" + std::to_string(height);
    if (auto found = made.find(key); found != made.end()) return found->second;
    std::string dir = scratchDir() + "/" + key;
    std::filesystem::create_directories(dir);
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    ProcessResult result =
        ProcessRunner::run({"ffmpeg", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=" + size + ":rate=12", "-frames:v", std::to_string(count), "-q:v",
                            "6", dir + "/%d.jpg"},
                           {}, dir + "/ffmpeg.log", 300);
    if (result.exitCode != 0) throw std::runtime_error("ffmpeg could not make test frames: " + result.error);
    std::vector<std::string> frames;
    for (int i = 1; i <= count; ++i)
        frames.push_back(readFile(dir + "/" + std::to_string(i) + ".jpg"));
    made[key] = frames;
    return frames;
}

nlohmann::json TestMedia::probe(const std::string& path) {
    std::string out = scratchDir() + "/probe-" + std::filesystem::path(path).filename().string() + ".json";
    ProcessResult result = ProcessRunner::run(
        {"ffprobe", "-v", "error", "-count_frames", "-show_streams", "-show_format", "-of", "json", path}, {},
        out, 120);
    if (result.exitCode != 0) throw std::runtime_error("ffprobe failed: " + result.error);
    return nlohmann::json::parse(readFile(out));
}

std::set<int> TestMedia::keyFrames(const std::string& path) {
    std::string out = scratchDir() + "/keys-" + std::filesystem::path(path).filename().string() + ".csv";
    ProcessResult result = ProcessRunner::run({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                               "-show_entries", "packet=pts,flags", "-of", "csv=p=0", path},
                                              {}, out, 120);
    if (result.exitCode != 0) throw std::runtime_error("ffprobe failed: " + result.error);
    // Packets come in decoding order; their presentation times give the order shown.
    std::map<long long, bool> shown;
    std::istringstream lines(readFile(out));
    std::string line;
    while (std::getline(lines, line)) {
        auto comma = line.find(',');
        if (comma == std::string::npos || comma == 0) continue;
        shown[std::stoll(line.substr(0, comma))] = line.compare(comma + 1, 1, "K") == 0;
    }
    std::set<int> keys;
    int frame = 0;
    // Packets with times 0, 1024, 512 and 1536, the first and last flagged K, are sorted to 0,
    // 512, 1024, 1536 and give the key frames 0 and 3: places in the order shown, not times.
    for (const auto& [pts, key] : shown) {
        if (key) keys.insert(frame);
        ++frame;
    }
    return keys;
}

std::string TestMedia::readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Each box of an MP4 begins with a big-endian size, which counts the header too, and a four-letter
// type. A 32-byte ftyp moves at from 0 to 32; a moov there gives true, an mdat there gives false.
bool TestMedia::indexFirst(const std::string& path) {
    std::string file = readFile(path);
    std::size_t at = 0;
    while (at + 8 <= file.size()) {
        std::uint64_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = size << 8 | static_cast<unsigned char>(file[at + i]);
        std::string type = file.substr(at + 4, 4);
        // A size of 1 says that the real size follows the type as 64 bits.
        if (size == 1 && at + 16 <= file.size()) {
            size = 0;
            for (int i = 8; i < 16; ++i)
                size = size << 8 | static_cast<unsigned char>(file[at + i]);
        }
        if (type == "moov") return true;
        // A size below 8 cannot cover its own header, and a 0 would keep at in the same place for
        // ever.
        if (type == "mdat" || size < 8) return false;
        at += size;
    }
    return false;
}
