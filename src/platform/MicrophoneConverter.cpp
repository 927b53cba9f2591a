/*
 * Decodes device bytes into frames, averages the channels of each frame and resamples the result
 * to the output rate. convert() cuts the bytes into frames and calls readSample() and push();
 * leftover bytes and the interpolation position stay in members between calls. configure() must
 * therefore run before a new stream, or the old stream's remains would leak into it.
 */
#include "MicrophoneConverter.h"

#include <QtEndian>

#include <cstring>

void MicrophoneConverter::configure(Sample sample, int channels, int rate) {
    m_sample = sample;
    m_channels = channels < 1 ? 1 : channels;
    // Clamped because the rate and the channel count are both used as divisors later.
    m_rate = rate < 1 ? outRate : rate;
    switch (sample) {
    case Sample::UInt8:
        m_bytesPerSample = 1;
        break;
    case Sample::Int16:
        m_bytesPerSample = 2;
        break;
    case Sample::Int32:
    case Sample::Float:
        m_bytesPerSample = 4;
        break;
    }
    m_partial.clear();
    m_previous = 0;
    m_havePrevious = false;
    m_position = 0;
}

float MicrophoneConverter::readSample(const char* p) const {
    switch (m_sample) {
    case Sample::UInt8:
        // Unsigned 8-bit audio is centred on 128: 0 becomes -1, 128 becomes 0 and 255 becomes
        // about 0.992.
        return (float(quint8(*p)) - 128.f) / 128.f;
    case Sample::Int16:
        return float(qFromLittleEndian<qint16>(p)) / 32768.f;
    case Sample::Int32:
        return float(double(qFromLittleEndian<qint32>(p)) / 2147483648.0);
    case Sample::Float: {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    }
    return 0;
}

// One input sample at the device's rate; outputs every 44 100 Hz sample that falls between the
// previous input sample and this one.
void MicrophoneConverter::push(float mono, std::vector<float>& out) {
    if (m_rate == outRate) {
        out.push_back(mono);
        return;
    }
    if (!m_havePrevious) {
        m_previous = mono;
        m_havePrevious = true;
        out.push_back(mono);
        // The first input sample is output as it is; the next output lies one step further on.
        m_position = double(m_rate) / outRate;
        return;
    }
    const double step = double(m_rate) / outRate;
    // From 22 050 Hz the step is 0.5, so a later input sample yields outputs at 0.5 and 1.0, and
    // the position 1.5 becomes 0.5 for the next. From 88 200 Hz the step is 2, so every second
    // input sample yields one.
    while (m_position <= 1.0) {
        out.push_back(float(m_previous + (mono - m_previous) * m_position));
        m_position += step;
    }
    m_position -= 1.0;
    m_previous = mono;
}

void MicrophoneConverter::convert(const char* bytes, qsizetype size, std::vector<float>& out) {
    const int frameBytes = bytesPerFrame();
    // The bulk copy needs the block to start on a frame boundary; with bytes left over, the
    // general path joins them first.
    if (passThrough() && m_partial.empty()) {
        const qsizetype frames = size / 4;
        const size_t at = out.size();
        out.resize(at + size_t(frames));
        std::memcpy(out.data() + at, bytes, size_t(frames) * 4);
        m_partial.assign(bytes + frames * 4, bytes + size);
        return;
    }
    std::vector<char> joined;
    if (!m_partial.empty()) {
        joined = std::move(m_partial);
        joined.insert(joined.end(), bytes, bytes + size);
        // bytes now points into joined, which has to live until the remainder is saved at the end.
        bytes = joined.data();
        size = qsizetype(joined.size());
        m_partial.clear();
    }
    const qsizetype frames = size / frameBytes;
    out.reserve(out.size() + size_t(double(frames) * outRate / m_rate) + 2);
    for (qsizetype f = 0; f < frames; ++f) {
        const char* p = bytes + f * frameBytes;
        float sum = 0;
        for (int c = 0; c < m_channels; ++c)
            sum += readSample(p + c * m_bytesPerSample);
        push(sum / float(m_channels), out);
    }
    m_partial.assign(bytes + frames * frameBytes, bytes + size);
}
