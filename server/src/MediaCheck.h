#pragma once

#include <optional>
#include <string_view>

// Checks that an upload is what it claims to be before it is kept.
struct WavFacts {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    double seconds = 0;
};

class MediaCheck {
public:
    // A JPEG starts with a start-of-image marker and ends with end-of-image (padding allowed).
    static bool isJpeg(std::string_view body);
    // A PCM WAV with a "fmt " chunk before its "data" chunk; empty when it is none.
    static std::optional<WavFacts> wavFacts(std::string_view body);
};
