/*
 * Compresses reply text and reads which encodings a client takes. Text is deflated into pieces
 * that each stand alone, carrying their own CRC and length, so a gzip reply can be joined from
 * pieces made at different times without deflating or reading them again. gzip() adds the header,
 * one closing block and a trailer computed from the pieces' values. Brotli has no such joining
 * here and compresses a whole text in one call.
 */
#include "TextCompression.h"

#include <brotli/encode.h>
#include <zlib.h>

#include <cctype>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {
std::string lower(std::string_view text) {
    std::string out(text);
    // The cast keeps bytes above 0x7f from reaching tolower as negative values, which is
    // undefined.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A raw deflate stream of one level, reset for each piece. The per-request level lives per
// thread: setting a stream up costs more than compressing a page's head.
class Deflater {
public:
    explicit Deflater(int level) {
        if (deflateInit2(&stream_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib: deflateInit2 failed");
    }
    ~Deflater() { deflateEnd(&stream_); }
    // A copied z_stream would share zlib's internal state, and both destructors would then free
    // it.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    std::string deflate(std::string_view text) {
        // The reset forgets the previous text but keeps the allocated memory. Without it a piece
        // could refer back to bytes of an earlier one and would decode only right after it.
        deflateReset(&stream_);
        std::string out;
        out.reserve(deflateBound(&stream_, text.size()) + 8);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream_.avail_in = static_cast<uInt>(text.size());
        Bytef chunk[16 * 1024];
        do {
            stream_.next_out = chunk;
            stream_.avail_out = sizeof chunk;
            // A sync flush ends on a byte boundary and sets no final bit: the next piece may follow.
            ::deflate(&stream_, Z_SYNC_FLUSH);
            // A completely filled chunk may mean that zlib holds more output, so the loop runs
            // until a call leaves room to spare.
            out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - stream_.avail_out);
        } while (stream_.avail_out == 0);
        return out;
    }

private:
    z_stream stream_{};
};

// Lowest byte first, as the gzip trailer needs on any host: 300 (0x12c) becomes 2c 01 00 00.
void appendLittleEndian(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}
} // namespace

// The wildcard is applied only after the loop, so its place in the list does not matter and a
// coding named outright wins over it. With "br;q=0, *", brotli stays refused and gzip is accepted.
// An empty header accepts neither.
TextCompression::Accepted TextCompression::accepted(const std::string& acceptEncoding) {
    Accepted accepted;
    bool gzipNamed = false, brotliNamed = false, any = false;
    std::string_view rest = acceptEncoding;
    while (!rest.empty()) {
        std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        std::size_t semicolon = item.find(';');
        std::string name = lower(trim(item.substr(0, semicolon)));
        bool wanted = true;
        if (semicolon != std::string_view::npos) {
            std::string parameter = lower(trim(item.substr(semicolon + 1)));
            // Weights only switch a coding on or off: q=0.1 and q=1 count the same, and q=0
            // refuses.
            if (parameter.rfind("q=", 0) == 0) wanted = std::strtod(parameter.c_str() + 2, nullptr) > 0;
        }
        if (name == "gzip" || name == "x-gzip") {
            gzipNamed = true;
            accepted.gzip = wanted;
        } else if (name == "br") {
            brotliNamed = true;
            accepted.brotli = wanted;
        } else if (name == "*") {
            any = wanted;
        }
    }
    if (!gzipNamed) accepted.gzip = any;
    if (!brotliNamed) accepted.brotli = any;
    return accepted;
}

TextCompression::Piece TextCompression::piece(std::string_view text, int level) {
    Piece made;
    made.size = text.size();
    // Empty text skips the deflater, which would still emit flush bytes.
    if (text.empty()) return made;
    made.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
    if (level == 1) {
        thread_local Deflater fast(1);
        made.deflated = fast.deflate(text);
    } else {
        made.deflated = Deflater(level).deflate(text);
    }
    return made;
}

// Pieces must be given in the order their text is to appear, since both the data and the combined
// CRC depend on it.
std::string TextCompression::gzip(std::initializer_list<const Piece*> pieces) {
    std::size_t size = 10 + 2 + 8;
    for (const Piece* piece : pieces)
        size += piece->deflated.size();
    std::string out;
    out.reserve(size);
    // The explicit length is needed because the header contains NUL bytes.
    out.append("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    uLong crc = crc32(0, nullptr, 0);
    std::size_t length = 0;
    for (const Piece* piece : pieces) {
        out += piece->deflated;
        // Derives the CRC of the joined text from the two CRCs and the second part's uncompressed
        // length.
        crc = crc32_combine(crc, piece->crc, static_cast<z_off_t>(piece->size));
        length += piece->size;
    }
    out.append("\x03\x00", 2); // an empty final block of fixed codes
    appendLittleEndian(out, static_cast<std::uint32_t>(crc));
    // The trailer holds the uncompressed length modulo 2^32, so the narrowing is part of the
    // format.
    appendLittleEndian(out, static_cast<std::uint32_t>(length));
    return out;
}

std::string TextCompression::gzip(std::string_view text, int level) {
    Piece whole = piece(text, level);
    return gzip({&whole});
}

// An empty result means the encoder failed, as even empty text encodes to at least one byte.
std::string TextCompression::brotli(std::string_view text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
    std::string out(size == 0 ? text.size() + 1024 : size, '\0');
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                               reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        return {};
    // The encoder has replaced the capacity in size with the number of bytes written.
    out.resize(size);
    return out;
}

// Parameters count in the exact comparisons: "text/html; charset=utf-8" passes by its prefix,
// "application/json; charset=utf-8" does not.
bool TextCompression::compressible(const std::string& contentType) {
    // Exactly the types the HTTP library would compress itself, so that none is left to it.
    return (contentType.rfind("text/", 0) == 0 && contentType != "text/event-stream") ||
           contentType == "image/svg+xml" || contentType == "application/javascript" ||
           contentType == "application/json" || contentType == "application/xml" ||
           contentType == "application/xhtml+xml";
}
