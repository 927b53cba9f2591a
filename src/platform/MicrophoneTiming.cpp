/*
 * Estimates when a stream's first sample was captured and maps clock times to sample indices from
 * there.
 */
#include "MicrophoneTiming.h"

#include <cmath>

void MicrophoneTiming::reset(qint64 openNs) {
    m_originNs = openNs;
    m_measured = false;
}

void MicrophoneTiming::arrived(qint64 atNs, qint64 totalFrames) {
    if (totalFrames <= 0) return;
    const qint64 origin = atNs - qint64(std::llround(double(totalFrames) * 1e9 / m_rate));
    // The first delivery replaces the open time, later ones only move the origin earlier: 441
    // frames by 15 ms put it at 5 ms.
    if (!m_measured || origin < m_originNs) m_originNs = origin;
    m_measured = true;
}

qint64 MicrophoneTiming::captureIndexAt(qint64 atNs) const {
    return qint64(std::floor(double(atNs - m_originNs) * m_rate / 1e9));
}
