#pragma once

#include <QtGlobal>

#include <vector>

// Turns what an input device delivers (interleaved samples of any channel count, unsigned
// 8-bit, signed 16- or 32-bit or float, at any rate) into mono 32-bit floats at 44 100 Hz: the
// channels are averaged and the rate is converted by linear interpolation, carried across
// blocks so that a stream converts the same in any split.
class MicrophoneConverter {
public:
    enum class Sample { UInt8, Int16, Int32, Float };
    static constexpr int outRate = 44100;

    void configure(Sample sample, int channels, int rate);
    // Appends the converted samples of bytes (whole frames; a partial frame is kept for the next
    // block) to out.
    void convert(const char* bytes, qsizetype size, std::vector<float>& out);
    int bytesPerFrame() const { return m_bytesPerSample * m_channels; }
    bool passThrough() const { return m_sample == Sample::Float && m_channels == 1 && m_rate == outRate; }

private:
    float readSample(const char* p) const;
    void push(float mono, std::vector<float>& out);

    Sample m_sample = Sample::Float;
    int m_channels = 1;
    int m_rate = outRate;
    int m_bytesPerSample = 4;
    std::vector<char> m_partial;
    // Resampling: the previous input sample and the position of the next output sample,
    // measured in input samples after it.
    float m_previous = 0;
    bool m_havePrevious = false;
    double m_position = 0;
};
