#include "Wave.h"

#include "model/WaveSamples.h"

#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

// The format half of the toolkit (header writing, parsing, offsets). It depends on Qt Core only,
// so that the parser's fuzzing harness builds it alone.

namespace {

void put32(char* p, quint32 v) {
    qToLittleEndian<quint32>(v, p);
}
void put16(char* p, quint16 v) {
    qToLittleEndian<quint16>(v, p);
}

struct Chunk {
    qsizetype offset = -1;
    qsizetype size = 0;
};

[[noreturn]] void fail(const std::string& text) {
    throw WaveError("extractFromWave: " + text);
}

} // namespace

Wave::Wave(int channels, int bits, int rate, SoundOutput* output)
    : _chn(channels), _bits(bits), _rate(rate), m_output(output) {}

QByteArray Wave::encode(const QByteArray& data, int channels, int bits, int rate) {
    QByteArray out(44 + data.size(), Qt::Uninitialized);
    char* h = out.data();
    const quint32 dataSize = quint32(data.size());
    std::memcpy(h, "RIFF", 4);
    put32(h + 4, dataSize + 36);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    put32(h + 16, 16);
    put16(h + 20, 1);
    put16(h + 22, quint16(channels));
    put32(h + 24, quint32(rate));
    put32(h + 28, quint32(rate) * quint32(channels) * quint32(bits / 8));
    put16(h + 32, quint16(channels * (bits / 8)));
    put16(h + 34, quint16(bits));
    std::memcpy(h + 36, "data", 4);
    put32(h + 40, dataSize);
    if (!data.isEmpty()) std::memcpy(h + 44, data.constData(), size_t(data.size()));
    return out;
}

DecodedWave Wave::extractFromWave(const QByteArray& buffer) {
    const char* b = buffer.constData();
    const qsizetype n = buffer.size();
    if (n < 4) fail("buffer of " + std::to_string(n) + " bytes is too short");

    // A RIFF header is skipped unread; a bare sequence of chunks is accepted as well.
    qsizetype pos = std::memcmp(b, "RIFF", 4) == 0 ? 12 : 0;
    Chunk fmt, data;
    while (pos < n) {
        if (n - pos < 8) fail("chunk header at " + std::to_string(pos) + " runs past the end");
        char id[4];
        std::memcpy(id, b + pos, 4);
        qint64 size = qFromLittleEndian<qint32>(b + pos + 4);
        pos += 8;
        if (std::memcmp(id, "LIST", 4) == 0) {
            // A list is stored whole under its list type; its sub-chunks are not walked.
            if (n - pos < 4) fail("list type at " + std::to_string(pos) + " runs past the end");
            std::memcpy(id, b + pos, 4);
            pos += 4;
            size -= 4;
        }
        if (size < 0) fail("negative chunk size " + std::to_string(size) + " at " + std::to_string(pos));
        if (size > n - pos) fail("chunk at " + std::to_string(pos) + " runs past the end");
        const Chunk chunk{pos, qsizetype(size)};
        pos += size;
        if (size % 2 == 1) {
            if (pos >= n) fail("pad byte after chunk at " + std::to_string(chunk.offset) + " is missing");
            ++pos;
        }
        if (std::memcmp(id, "fmt ", 4) == 0)
            fmt = chunk;
        else if (std::memcmp(id, "data", 4) == 0)
            data = chunk;
    }
    if (fmt.offset < 0) fail("no fmt chunk");
    if (data.offset < 0) fail("no data chunk");
    if (fmt.size < 16) fail("fmt chunk of " + std::to_string(fmt.size) + " bytes is too short");

    const char* f = b + fmt.offset;
    DecodedWave record;
    record.chn = qFromLittleEndian<qint16>(f + 2);
    record.rate = qFromLittleEndian<qint32>(f + 4);
    record.bit = qFromLittleEndian<qint16>(f + 14);
    decodeData(QByteArray::fromRawData(b + data.offset, data.size), record);
    return record;
}

void Wave::decodeData(const QByteArray& bytes, DecodedWave& record) {
    const double bytesPerSample = record.bit / 8.0;
    const double divisor = bytesPerSample * record.chn;
    // Zero channels or bits give no frames rather than an infinite count.
    record.length = divisor != 0 ? double(bytes.size()) / bytesPerSample / record.chn : 0.0;
    if (record.bit == 16 && bytes.size() % 2 == 1)
        throw WaveError("decodeData: incomplete 16-bit sample at byte " + std::to_string(bytes.size() - 1));
    // The samples are copied unchanged; fromRawData callers get an owned copy here.
    record.data = QByteArray(bytes.constData(), bytes.size());
}

quint32 Wave::getNumFramesAtTime(double seconds) const {
    const double exact = seconds * _chn * _rate * _bits / 8;
    // Halves round upward. Negative or unreadable times give 0 and huge ones the largest offset,
    // so that no operation is asked to grow a buffer past 4 GB.
    const double rounded = std::floor(exact + 0.5);
    quint32 offset = 0;
    if (rounded >= double(std::numeric_limits<quint32>::max()))
        offset = std::numeric_limits<quint32>::max();
    else if (rounded > 0)
        offset = quint32(rounded);
    const quint32 chn = _chn > 0 ? quint32(_chn) : 1;
    return offset - offset % chn;
}
