#pragma once

#include <optional>
#include <string>
#include <string_view>

// Checks that an upload is what it claims to be before it is kept.
struct WavFacts {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    double seconds = 0;
};

struct PictureSize {
    int width = 0;
    int height = 0;
    bool operator==(const PictureSize&) const = default;
};

class MediaCheck {
public:
    // A JPEG starts with a start-of-image marker and ends with end-of-image (padding allowed).
    static bool isJpeg(std::string_view body);
    // The width and height a JPEG's start-of-frame header gives; empty when the markers before
    // it are broken or there is none before the scan.
    static std::optional<PictureSize> jpegSize(std::string_view body);
    // Why a JPEG frame cannot go into a film of frames of `expected` size; empty when it can.
    static std::string frameSizeProblem(std::string_view body, PictureSize expected);
    // A PCM WAV with a "fmt " chunk before its "data" chunk; empty when it is none.
    static std::optional<WavFacts> wavFacts(std::string_view body);
};
