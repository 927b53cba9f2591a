/*
 * Counts incoming blocks and passes them, scaled by the gain, to the handler.
 */
#include "Microphone.h"

void Microphone::deliver(const float* samples, qsizetype count) {
    if (count <= 0) return;
    // Counted even without a handler, because framesDelivered() measures the stream, not its
    // listener.
    m_delivered += count;
    if (!m_handler) return;
    if (m_gain == 100) return m_handler(samples, count);
    const float factor = float(m_gain) / 100.f;
    m_scaled.resize(size_t(count));
    for (qsizetype i = 0; i < count; ++i)
        m_scaled[size_t(i)] = samples[i] * factor;
    m_handler(m_scaled.data(), count);
}
