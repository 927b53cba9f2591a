/*
 * Pulls the mix at the output rate with no device behind it, driven by a Qt timer or by a timer of
 * the given clock. start fixes a time and a frame origin, and each tick renders until the total
 * matches the time elapsed, so a late tick catches up.
 */
#include "SoundNullSink.h"

#include "SoundOutput.h"

#include <algorithm>

namespace {
constexpr int tickMs = 10;
constexpr qint64 chunkFrames = 4096;
} // namespace

SoundNullSink::SoundNullSink(QObject* parent) : QObject(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(tickMs);
    connect(&m_timer, &QTimer::timeout, this, &SoundNullSink::consume);
    m_scratch.resize(2 * chunkFrames);
}

SoundNullSink::SoundNullSink(Clock* clock, QObject* parent) : SoundNullSink(parent) {
    if (!clock) return;
    m_source = clock;
    m_clockTimer = clock->createTimer();
    m_clockTimer->onTimeout([this] { consume(); });
}

SoundNullSink::~SoundNullSink() = default;

qint64 SoundNullSink::elapsedMs() const {
    return m_source ? m_source->now() - m_startMs : m_clock.elapsed();
}

void SoundNullSink::start(Render render) {
    m_render = std::move(render);
    // The total runs on across restarts; starting from it means that a pause owes no frames.
    m_startFrames = m_consumed;
    if (m_clockTimer) {
        m_startMs = m_source->now();
        m_clockTimer->start(tickMs);
        return;
    }
    m_clock.start();
    m_timer.start();
}

void SoundNullSink::stop() {
    if (m_clockTimer) m_clockTimer->stop();
    m_timer.stop();
    m_render = nullptr;
}

void SoundNullSink::consume() {
    if (!m_render) return;
    const qint64 due = m_startFrames + elapsedMs() * SoundOutput::rate / 1000;
    while (m_consumed < due) {
        // Chunks keep within the scratch buffer: a tick 100 ms late owes 4410 frames, rendered as
        // 4096 and then 314.
        const qint64 n = std::min(chunkFrames, due - m_consumed);
        m_render(m_scratch.data(), n);
        if (m_capture) m_captured.insert(m_captured.end(), m_scratch.begin(), m_scratch.begin() + 2 * n);
        m_consumed += n;
        if (!m_render) return; // stopped from within
    }
}
