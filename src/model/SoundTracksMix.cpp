/*
 * Two routes lead to one mix: mixParts works on decoded samples through Wave, while mixEncoded
 * fills a single output buffer and gives nullopt for a layout it can't take. Both fade each track,
 * sum, then fade the sum, so a change to a step or its order in one has to be made in the other
 * too.
 */
#include "SoundTracksMix.h"

#include "model/Wave.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr int CHANNELS = 2;
constexpr int BITS = 16;
constexpr int RATE = 44100;
constexpr qsizetype HEADER = 44;

// Reads up to byte 35 without a size check, so isEncodedLayout must have accepted the buffer
// first.
bool isStereo16(const QByteArray& wav) {
    const char* p = wav.constData();
    return qFromLittleEndian<qint16>(p + 22) == CHANNELS && qFromLittleEndian<qint32>(p + 24) == RATE &&
           qFromLittleEndian<qint16>(p + 34) == BITS;
}

// Fades [0, length) of p down to its end over count bytes, as fadeDownAtFrame does: only the last
// count bytes change, so only they go through the toolkit.
void fadeDownEnd(const Wave& wave, char* p, qsizetype length, qsizetype count) {
    // With length 10000 and count 1764 the tail starts at 8236; a count of length or more fades
    // the whole range.
    const qsizetype from = count >= length ? 0 : length - count;
    QByteArray tail(p + from, length - from);
    wave.fadeDownAtFrame(tail, tail.size(), count);
    std::memcpy(p + from, tail.constData(), size_t(tail.size()));
}

} // namespace

bool SoundTracksMix::isEncodedLayout(const QByteArray& b) {
    if (b.size() < HEADER) return false;
    const char* p = b.constData();
    // The data size must cover everything after the header: a 1044-byte buffer has to state 1000.
    // A further chunk behind the data is therefore refused.
    return std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WAVEfmt ", 8) == 0 &&
           qFromLittleEndian<qint32>(p + 16) == 16 && std::memcmp(p + 36, "data", 4) == 0 &&
           qFromLittleEndian<quint32>(p + 40) == quint32(b.size() - HEADER) && (b.size() - HEADER) % 2 == 0;
}

QByteArray SoundTracksMix::mixParts(const Wave& wave, std::optional<QByteArray> background,
                                    std::optional<QByteArray> recording, double sec) {
    QByteArray back;
    if (background) {
        back = wave.loopToTime(*background, sec);
        wave.fadeDownAtTime(back, sec, 0.01);
    } else {
        wave.silenceAtTime(back, 0, sec);
    }
    QByteArray voice;
    if (recording) {
        voice = wave.sectionFromTime(*recording, 0, sec);
        wave.fadeDownAtTime(voice, sec, 0.01);
    } else {
        wave.silenceAtTime(voice, 0, sec);
    }
    QByteArray mixed = Wave::merge(back, voice);
    wave.fadeDownAtTime(mixed, sec, 1.0);
    return Wave::encode(mixed, CHANNELS, BITS, RATE);
}

std::optional<QByteArray> SoundTracksMix::mixEncoded(const Wave& wave, const QByteArray* background,
                                                     const QByteArray* recording, double sec) {
    // A header without data is refused because a block of 0 would keep the copy loop below from
    // ever advancing.
    if (background && (!isEncodedLayout(*background) || (background->size() - HEADER) % 4 != 0 ||
                       background->size() == HEADER))
        return std::nullopt;
    if (recording && (!isEncodedLayout(*recording) || !isStereo16(*recording))) return std::nullopt;

    const qsizetype length = wave.getNumFramesAtTime(sec);
    const qsizetype fade = wave.getNumFramesAtTime(0.01);
    QByteArray out = Wave::encode(QByteArray(), CHANNELS, BITS, RATE);
    out.resize(HEADER + length);
    // The header was encoded for no data, so both sizes are set here; the RIFF size leaves out its
    // own first 8 bytes, hence 44 - 8 = 36 more than the data.
    qToLittleEndian<quint32>(quint32(length + 36), out.data() + 4);
    qToLittleEndian<quint32>(quint32(length), out.data() + 40);
    char* mix = out.data() + HEADER;

    // Background: its data repeated end to end from its start and cut, then faded.
    if (background) {
        const char* src = background->constData() + HEADER;
        const qsizetype block = background->size() - HEADER;
        // A block of 1000 and a length of 2500 give copies of 1000, 1000 and 500 bytes.
        for (qsizetype at = 0; at < length; at += block)
            std::memcpy(mix + at, src, size_t(std::min(block, length - at)));
        fadeDownEnd(wave, mix, length, fade);
    } else {
        std::memset(mix, 0, size_t(length));
    }

    // Recording: what lies before sec, faded over its own last 10 ms, added and clipped.
    if (recording) {
        const qsizetype part = std::min(recording->size() - HEADER, length);
        const char* voice = recording->constData() + HEADER;
        const qsizetype tailFrom = fade >= part ? 0 : part - fade;
        // The fade works on a copy, since the caller's recording must stay unchanged.
        QByteArray tail(voice + tailFrom, part - tailFrom);
        wave.fadeDownAtFrame(tail, tail.size(), fade);
        auto add = [mix](qsizetype at, const char* src, qsizetype bytes) {
            auto* d = reinterpret_cast<qint16*>(mix + at);
            const auto* s = reinterpret_cast<const qint16*>(src);
            for (qsizetype i = 0; i < bytes / 2; ++i) {
                // Summed as int because 30000 + 10000 does not fit in 16 bits; it is stored as
                // 32767.
                const int v = int(qFromLittleEndian(d[i])) + int(qFromLittleEndian(s[i]));
                d[i] = qToLittleEndian(qint16(std::clamp(v, -32768, 32767)));
            }
        };
        add(0, voice, tailFrom);
        add(tailFrom, tail.constData(), tail.size());
    }

    fadeDownEnd(wave, mix, length, wave.getNumFramesAtTime(1.0));
    return out;
}
