#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// Compressed copies of the text the server sends. A body that many replies share is compressed
// once and kept; what differs per reply (a page's CSRF token) is compressed on its own and the
// pieces are joined into one gzip stream: each piece is raw deflate that ends on a byte boundary
// without the final bit and never refers back past its own start, so pieces made apart follow
// one another as they are, and the stream's CRC is combined from theirs.
class TextCompression {
public:
    // What a client's Accept-Encoding allows besides identity.
    struct Accepted {
        bool gzip = false;
        bool brotli = false;
    };
    static Accepted accepted(const std::string& acceptEncoding);

    struct Piece {
        std::string deflated;
        std::uint32_t crc = 0;
        std::size_t size = 0; // of the text
    };
    // Level 1 for what is compressed at every request, 9 for what is kept.
    static Piece piece(std::string_view text, int level);
    // The gzip stream of the pieces' texts one after the other.
    static std::string gzip(std::initializer_list<const Piece*> pieces);
    static std::string gzip(std::string_view text, int level);
    static std::string brotli(std::string_view text);

    // Below this a reply goes as it is: the bytes saved do not pay for the work.
    static constexpr std::size_t kMinBytes = 1024;
    // Whether a reply of this type is text the server compresses (the library's own rule: JSON
    // with a charset, as the app's replies go, stays as it is).
    static bool compressible(const std::string& contentType);
};

// A body kept for many replies with its compressed piece beside it.
struct CompressedText {
    explicit CompressedText(std::string body)
        : text(std::move(body)), gzip(TextCompression::piece(text, 9)) {}
    std::string text;
    TextCompression::Piece gzip;
};
