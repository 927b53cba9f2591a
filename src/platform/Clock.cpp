/*
 * Supplies running time, wall-clock time and repeating timers from Qt. Each timer tick goes
 * through fire(), which runs the action under EventGuard, so an exception from it is reported
 * instead of passing into Qt's event loop.
 */
#include "Clock.h"

#include "EventGuard.h"

#include <QDateTime>

void ClockTimer::fire() {
    if (!m_action) return;
    auto action = m_action; // the action may drop this timer
    EventGuard::run(action);
}

namespace {

class QtClockTimer : public ClockTimer {
public:
    QtClockTimer() : m_timer(new QTimer) {
        m_timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_timer, &QTimer::timeout, [this] { fire(); });
    }
    // Owners may drop a timer from inside its own tick: the QTimer goes later.
    ~QtClockTimer() override {
        // The timeout handler holds this object's address, so it is stopped and disconnected
        // before the delayed deletion.
        m_timer->stop();
        m_timer->disconnect();
        m_timer->deleteLater();
    }
    void start(int intervalMs) override { m_timer->start(intervalMs); }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer* m_timer;
};

} // namespace

SystemClock::SystemClock() {
    // now() counts from this moment, not from the epoch.
    m_elapsed.start();
}
qint64 SystemClock::now() const {
    return m_elapsed.elapsed();
}
qint64 SystemClock::epochMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}
std::unique_ptr<ClockTimer> SystemClock::createTimer() {
    return std::make_unique<QtClockTimer>();
}
