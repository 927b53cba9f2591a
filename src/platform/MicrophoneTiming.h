#pragma once

#include <QtGlobal>

// The timing model of an input stream. A sample cannot be delivered before it was captured, so
// of all deliveries the one with the least delay fixes the moment the stream's first sample was
// captured: origin = min over deliveries of (time of delivery - samples delivered / rate). The
// delay left in that best delivery (a few hundred microseconds of hand-over) is the model's error.
class MicrophoneTiming {
public:
    explicit MicrophoneTiming(int rate = 44100) : m_rate(rate) {}

    // A stream opened at openNs; until samples arrive it counts as capturing from then on.
    void reset(qint64 openNs);
    // totalFrames samples have been delivered by atNs.
    void arrived(qint64 atNs, qint64 totalFrames);
    // The index of the sample captured at atNs (negative before the first sample was captured).
    qint64 captureIndexAt(qint64 atNs) const;
    qint64 originNs() const { return m_originNs; }
    bool measured() const { return m_measured; }

private:
    int m_rate;
    qint64 m_originNs = 0;
    bool m_measured = false;
};
