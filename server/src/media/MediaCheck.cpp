/*
 * Inspects uploaded bytes in memory without decoding them: the two ends of a JPEG, the size in its
 * frame header, and the format and duration of a WAV. The size and WAV readers walk from one
 * length-prefixed block to the next and check the bounds before reading. No state is kept between
 * calls, and frameSizeProblem builds on jpegSize.
 */
#include "MediaCheck.h"

#include <cstdint>

namespace {
// Assembles the bytes by shifting, so the result does not depend on the machine's byte order. The
// caller must make sure that four bytes exist at this position.
std::uint32_t le32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}
} // namespace

bool MediaCheck::isJpeg(std::string_view body) {
    if (body.size() < 64) return false;
    if (static_cast<unsigned char>(body[0]) != 0xFF || static_cast<unsigned char>(body[1]) != 0xD8 ||
        static_cast<unsigned char>(body[2]) != 0xFF)
        return false;
    std::size_t end = body.size();
    // At most 64 trailing zero or newline bytes are skipped, so a long run of padding is refused
    // rather than searched through.
    std::size_t stop = end > 64 ? end - 64 : 0;
    while (end > stop && (body[end - 1] == '\0' || body[end - 1] == '\n'))
        --end;
    return end >= 2 && static_cast<unsigned char>(body[end - 2]) == 0xFF &&
           static_cast<unsigned char>(body[end - 1]) == 0xD9;
}

std::optional<PictureSize> MediaCheck::jpegSize(std::string_view body) {
    auto byte = [&](std::size_t at) { return static_cast<unsigned char>(body[at]); };
    if (body.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return std::nullopt;
    std::size_t at = 2;
    // Four bytes are needed for a marker and its length, so the reads below stay inside the body.
    while (at + 4 <= body.size()) {
        if (byte(at) != 0xFF) return std::nullopt;
        unsigned char marker = byte(at + 1);
        if (marker == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a segment
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return std::nullopt; // end or scan before any frame
        // The big-endian length counts its own two bytes but not the marker. A segment at 2 with
        // length 16 therefore ends at 20, where the next marker is expected; a length under 2
        // would be impossible.
        std::size_t length = std::size_t(byte(at + 2)) << 8 | byte(at + 3);
        if (length < 2 || at + 2 + length > body.size()) return std::nullopt;
        // C4, C8 and CC lie within the frame range but do not start a frame, so they are passed
        // over like other segments.
        bool startOfFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (startOfFrame) {
            if (length < 8) return std::nullopt;
            PictureSize size;
            // Height comes before width, each big-endian: 04 38 07 80 gives 1080 high and 1920
            // wide.
            size.height = int(byte(at + 5)) << 8 | byte(at + 6);
            size.width = int(byte(at + 7)) << 8 | byte(at + 8);
            return size;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

std::string MediaCheck::frameSizeProblem(std::string_view body, PictureSize expected) {
    auto size = jpegSize(body);
    auto text = [](PictureSize s) { return std::to_string(s.width) + " x " + std::to_string(s.height); };
    if (!size) return "the JPEG picture has no readable frame header";
    if (*size == expected) return {};
    return "the picture is " + text(*size) + " pixels; the film's frames are " + text(expected);
}

std::optional<WavFacts> MediaCheck::wavFacts(std::string_view body) {
    if (body.size() < 44 || body.substr(0, 4) != "RIFF" || body.substr(8, 4) != "WAVE") return std::nullopt;
    WavFacts facts;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= body.size()) {
        std::string_view id = body.substr(at, 4);
        std::uint64_t size = le32(body, at + 4);
        std::size_t content = at + 8;
        if (id == "fmt ") {
            if (size < 16 || content + 16 > body.size()) return std::nullopt;
            std::uint16_t format = le16(body, content);
            facts.channels = le16(body, content + 2);
            facts.sampleRate = static_cast<int>(le32(body, content + 4));
            facts.bitsPerSample = le16(body, content + 14);
            // Format 1 is plain PCM and 0xFFFE the extensible form. The lower limits also keep the
            // division for the duration from having a zero divisor.
            if ((format != 1 && format != 0xFFFE) || facts.channels < 1 || facts.channels > 8 ||
                facts.sampleRate < 8000 || facts.sampleRate > 192000 ||
                (facts.bitsPerSample != 8 && facts.bitsPerSample != 16 && facts.bitsPerSample != 24 &&
                 facts.bitsPerSample != 32))
                return std::nullopt;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return std::nullopt;
            // Streaming writers leave the size open; count what is there.
            std::uint64_t present = body.size() - content;
            if (size > present) size = present;
            // For 48000 Hz, 2 channels and 16 bits this is 192000 bytes per second, so 384000
            // bytes of data last 2 seconds.
            double bytesPerSecond = double(facts.sampleRate) * facts.channels * (facts.bitsPerSample / 8);
            facts.seconds = double(size) / bytesPerSecond;
            return facts;
        }
        // Chunks are padded to an even length that their size field leaves out: a chunk of 5 bytes
        // is followed by one pad byte, so the walk moves on by 6.
        at = content + size + (size & 1);
    }
    return std::nullopt;
}
