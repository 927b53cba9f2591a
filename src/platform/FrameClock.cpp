/*
 * Turns the timeouts of a repeating precise timer into frame() signals, each emitted inside
 * EventGuard::run().
 */
#include "FrameClock.h"

#include "EventGuard.h"

TimerFrameClock::TimerFrameClock(QObject* parent) : FrameClock(parent) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1000 / framesPerSecond());
    connect(&m_timer, &QTimer::timeout, this, [this] { EventGuard::run([this] { emit frame(); }); });
}

void TimerFrameClock::start() {
    m_timer.start();
}
void TimerFrameClock::stop() {
    m_timer.stop();
}
