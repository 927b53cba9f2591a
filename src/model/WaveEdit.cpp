/*
 * Silences, fades, pastes, mixes, loops, cuts, scales and merges 16-bit samples, and turns a
 * library sound's floats into such samples. The variants taking seconds only convert them with
 * getNumFramesAtTime and hand the byte offsets to their counterparts, which do the work. Silence,
 * paste and mix first pad the data with zeros up to their start, so a position past the end leaves
 * a silent gap, while fades never lengthen the data. Sums and scaled values are clipped to the
 * 16-bit range instead of wrapping.
 */
#include "Wave.h"

#include "model/WaveSamples.h"
#include "platform/LibrarySound.h"

#include <algorithm>
#include <cstring>
#include <string>

// The editing half of the toolkit. The operations at offsets step `_chn` bytes per 16-bit
// sample, which with two channels is exactly one sample.

using namespace wave_samples;

namespace {

// Grows data to at least newSize bytes, the new bytes zero.
void growZeroed(QByteArray& data, qsizetype newSize) {
    // resize leaves the added bytes uninitialized, so they are cleared from the old end on.
    const qsizetype old = data.size();
    if (newSize <= old) return;
    data.resize(newSize);
    std::memset(data.data() + old, 0, size_t(newSize - old));
}

// "While the length is below pos, append a zero sample."
void padToPosition(QByteArray& data, qsizetype pos) {
    if (data.size() >= pos) return;
    const qsizetype missing = pos - data.size();
    // The gap is rounded up to whole 2-byte samples: 3 missing bytes add 4, so the data may end
    // one byte past pos.
    growZeroed(data, data.size() + (missing + 1) / 2 * 2);
}

qsizetype nonNegative(qint64 v) {
    return v < 0 ? 0 : qsizetype(v);
}

} // namespace

void Wave::extractFromSound(QByteArray& target, const LibrarySound& sound) const {
    target.clear();
    // The target is already empty here, so a sound without samples yields no data rather than the
    // old content.
    if (!sound.samples()) return;
    // The runtime decodes length x rate / 1000 frames; the small margin keeps the float product
    // of a whole frame count from losing its last frame.
    const double wanted = sound.length() * _rate / 1000.0;
    const qint64 frames = std::min(sound.frameCount(), qint64(wanted + 1e-6));
    // The source is read as two floats per frame whatever _chn is, and each becomes 2 bytes.
    const qsizetype samples = qsizetype(frames) * 2;
    target.resize(samples * 2);
    const float* in = sound.samples()->data();
    char* out = target.data();
    for (qsizetype i = 0; i < samples; ++i)
        write(out + 2 * i, clipAndStore(double(in[i]) * 32767.0));
}

void Wave::silenceAtTime(QByteArray& data, double start, double end) const {
    // Only an end of exactly -1 means "to the end of the data"; other negative times convert to
    // offset 0.
    silenceAtFrame(data, getNumFramesAtTime(start), end == -1 ? -1 : qint64(getNumFramesAtTime(end)));
}

void Wave::silenceAtFrame(QByteArray& data, qint64 start, qint64 end) const {
    if (end != -1 && start > end)
        throw WaveError("silenceAtFrame: fStart > fEnd (" + std::to_string(start) + "," +
                        std::to_string(end) + ")");
    const qsizetype from = nonNegative(start);
    const qsizetype to = end == -1 ? data.size() : qsizetype(end);
    // Padding comes before the range check, so even an empty range lengthens the data up to its
    // start.
    padToPosition(data, from);
    if (to <= from) return;
    const qsizetype step = _chn > 0 ? _chn : 1;
    // The last step that begins before the end. From 0 to 5 with step 2 it is 4, so bytes 4 and 5
    // are cleared and the data grows to 6 if shorter.
    const qsizetype last = from + (to - 1 - from) / step * step;
    growZeroed(data, last + 2);
    char* p = data.data();
    // With a step of 1 or 2 the 2-byte writes touch or overlap, so one memset covers them; larger
    // steps leave the bytes between untouched.
    if (step <= 2) {
        std::memset(p + from, 0, size_t(last + 2 - from));
    } else {
        for (qsizetype f = from; f <= last; f += step)
            write(p + f, 0);
    }
}

void Wave::fadeRamp(QByteArray& data, qint64 start, qint64 stop, qint64 count, bool up) const {
    const qint64 step = _chn > 0 ? _chn : 1;
    char* p = data.data();
    // Below zero for data shorter than one sample, which keeps both branches below from writing.
    const qint64 lastSample = qint64(data.size()) - 2;
    const double span = double(count);
    // A zero count would divide by zero, so just the one sample at start is silenced.
    if (count == 0) {
        if (start <= lastSample) write(p + start, 0);
        return;
    }
    // The stop offset is included. Fading down from 90 to 100 with step 2 gives gains 1, 0.8, 0.6,
    // 0.4, 0.2 and 0. The gain follows the byte offset, so left and right of one frame differ
    // slightly.
    for (qint64 f = start; f <= stop && f <= lastSample; f += step) {
        const double rise = double(f - start) / span;
        write(p + f, roundHalfUp(read(p + f) * (up ? rise : 1.0 - rise)));
    }
}

// The default 0.001 s is 176.4 bytes at 44100 Hz, 16 bits and two channels, which becomes a ramp
// of 176 bytes.
void Wave::fadeDownAtTime(QByteArray& data, double end, double duration) const {
    fadeDownAtFrame(data, getNumFramesAtTime(end), getNumFramesAtTime(duration));
}

void Wave::fadeDownAtFrame(QByteArray& data, qint64 end, qint64 count) const {
    qint64 stop = std::min<qint64>(end, data.size());
    qint64 start;
    count = std::max<qint64>(count, 0);
    // A ramp longer than the data before its end is compressed, not cut: end 6 with count 10 still
    // starts at full volume at 0 and falls to silence over 6 bytes.
    if (count > stop) {
        start = 0;
        count = stop;
    } else {
        start = stop - count;
    }
    if (start < 0) return;
    fadeRamp(data, start, stop, count, false);
}

void Wave::fadeUpAtTime(QByteArray& data, double start, double duration) const {
    fadeUpAtFrame(data, getNumFramesAtTime(start), getNumFramesAtTime(duration));
}

void Wave::fadeUpAtFrame(QByteArray& data, qint64 start, qint64 count) const {
    start = std::max<qint64>(start, 0);
    count = std::max<qint64>(count, 0);
    // Only the stop is limited to the data; count keeps the slope, so a ramp running past the end
    // breaks off before full volume.
    const qint64 stop = std::min<qint64>(start + count, data.size());
    fadeRamp(data, start, stop, count, true);
}

void Wave::pasteAtTime(QByteArray& data, const QByteArray& src, double position) const {
    pasteAtFrame(data, src, getNumFramesAtTime(position));
}

void Wave::pasteAtFrame(QByteArray& data, const QByteArray& source, qint64 position) const {
    const QByteArray src = source; // shares, and stays whole should source be data itself
    const qsizetype pos = nonNegative(position);
    padToPosition(data, pos);
    const qsizetype frameBytes = std::max(1, _chn * _bits / 8);
    // Rounded down to a whole frame, so channels stay aligned: with 4-byte frames position 6
    // pastes at 4.
    const qsizetype at = pos - pos % frameBytes;
    if (src.isEmpty()) return;
    // Grows only, so data behind the pasted part survives. As at is not past the current end, the
    // copy fills every byte added here.
    if (data.size() < at + src.size()) data.resize(at + src.size());
    std::memmove(data.data() + at, src.constData(), size_t(src.size()));
}

QByteArray Wave::loopToTime(QByteArray& data, double length) const {
    return loopToFrame(data, getNumFramesAtTime(length));
}

QByteArray Wave::loopToFrame(QByteArray& data, qint64 length) const {
    const qsizetype len = nonNegative(length);
    if (data.size() < len) {
        // A deep copy of the original clip, so each round appends that clip and not the data grown
        // so far.
        const QByteArray copy(data.constData(), data.size());
        // Each paste starts below len and adds at most one copy, so this room suffices without
        // reallocation.
        data.reserve(len + copy.size());
        while (data.size() < len) {
            const qsizetype before = data.size();
            // Pasting rounds down to a frame, so a clip's partial last frame is overwritten: 10
            // bytes looped to 24 grow to 18, then 26, and are cut to 24 below.
            pasteAtFrame(data, copy, before);
            // Empty data, or a copy no longer than the part of a frame it would overwrite,
            // cannot lengthen the data: stop instead of repeating for ever.
            if (data.size() <= before) break;
        }
    }
    return sectionFromFrame(data, 0, len);
}

QByteArray Wave::sectionFromTime(const QByteArray& data, double from, double to) const {
    return sectionFromFrame(data, getNumFramesAtTime(from), getNumFramesAtTime(to));
}

QByteArray Wave::sectionFromFrame(const QByteArray& data, qint64 from, qint64 to) const {
    // Both ends are limited to the data, so a section reaching past it comes back shorter, without
    // padding.
    const qsizetype a = std::min<qsizetype>(nonNegative(from), data.size());
    const qsizetype b = std::min<qsizetype>(nonNegative(to), data.size());
    if (b <= a) return QByteArray();
    return QByteArray(data.constData() + a, b - a);
}

void Wave::mixAtTime(QByteArray& data, const QByteArray& src, double position) const {
    mixAtFrame(data, src, getNumFramesAtTime(position));
}

void Wave::mixAtFrame(QByteArray& data, const QByteArray& source, qint64 position) const {
    const QByteArray src = source; // shares, and stays whole should source be data itself
    const qsizetype pos = nonNegative(position);
    padToPosition(data, pos);
    const qsizetype samples = src.size() / 2;
    if (samples == 0) return;
    const qsizetype step = _chn > 0 ? _chn : 1;
    // Measured after padding, so the padded zeros count as existing data. Unlike a paste, the mix
    // starts at pos without rounding to a frame.
    const qsizetype oldSize = data.size();
    growZeroed(data, pos + (samples - 1) * step + 2);
    // Fetched after growing, since a resize may move the buffer.
    char* p = data.data();
    const char* s = src.constData();
    qsizetype i = 0;
    for (qsizetype at = pos; i < samples && at + 2 <= oldSize; ++i, at += step)
        write(p + at, qint16(clip(read(s + 2 * i) + read(p + at))));
    // Past the old end the source is written as it is (a half sample there is overwritten).
    for (qsizetype at = pos + i * step; i < samples; ++i, at += step)
        write(p + at, read(s + 2 * i));
}

QByteArray Wave::applyVolume(const QByteArray& data, double factor) const {
    const qsizetype samples = data.size() / 2;
    QByteArray out(samples * 2, Qt::Uninitialized);
    const char* in = data.constData();
    char* o = out.data();
    // Fractions are cut toward zero: 1001 at factor 0.5 gives 500, and 30000 at factor 2 is
    // limited to 32767. An odd last byte is dropped.
    for (qsizetype i = 0; i < samples; ++i)
        write(o + 2 * i, clipAndStore(read(in + 2 * i) * factor));
    return out;
}

std::optional<QByteArray> Wave::applyPan(const QByteArray& data, double left, double right) const {
    if (_chn != 2) return std::nullopt;
    const qsizetype samples = data.size() / 2;
    QByteArray out(samples * 2, Qt::Uninitialized);
    const char* in = data.constData();
    char* o = out.data();
    // Samples are interleaved, so even indexes are left and odd ones right.
    for (qsizetype i = 0; i < samples; ++i)
        write(o + 2 * i, clipAndStore(read(in + 2 * i) * (i % 2 == 0 ? left : right)));
    return out;
}

QByteArray Wave::merge(const QByteArray& a, const QByteArray& b) {
    const qsizetype na = a.size() / 2, nb = b.size() / 2;
    const qsizetype common = std::min(na, nb);
    QByteArray out(std::max(na, nb) * 2, Qt::Uninitialized);
    const char* pa = a.constData();
    const char* pb = b.constData();
    char* o = out.data();
    for (qsizetype i = 0; i < common; ++i)
        write(o + 2 * i, qint16(clip(read(pa + 2 * i) + read(pb + 2 * i))));
    // For equal lengths either choice will do, as no tail is left to copy.
    const QByteArray& longer = na > nb ? a : b;
    if (out.size() > common * 2)
        std::memcpy(o + common * 2, longer.constData() + common * 2, size_t(out.size() - common * 2));
    return out;
}

QByteArray Wave::mergeMultiple(const QList<QByteArray>& inputs) {
    if (inputs.size() == 1) return QByteArray(inputs[0].constData(), inputs[0].size() / 2 * 2);
    if (inputs.size() == 2) return merge(inputs[0], inputs[1]);
    qsizetype longest = 0;
    for (const QByteArray& in : inputs)
        longest = std::max(longest, in.size() / 2);
    // The sum of all inputs is clipped once, at the end.
    std::vector<qint32> sum(size_t(longest), 0);
    // Summing in 32 bits lets loud inputs cancel out: 30000, 10000 and -20000 give 20000, whereas
    // clipping after each pair would give 12767. An empty list ends as an empty buffer.
    for (const QByteArray& in : inputs) {
        const char* p = in.constData();
        const qsizetype n = in.size() / 2;
        for (qsizetype i = 0; i < n; ++i)
            sum[size_t(i)] += read(p + 2 * i);
    }
    QByteArray out(longest * 2, Qt::Uninitialized);
    char* o = out.data();
    for (qsizetype i = 0; i < longest; ++i)
        write(o + 2 * i, qint16(clip(sum[size_t(i)])));
    return out;
}
