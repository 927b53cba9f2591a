#pragma once

#include "platform/Clock.h"

#include <memory>
#include <vector>

// Time that moves only with advance(), for tests: due timers fire in time order.
class ManualClock : public Clock {
public:
    explicit ManualClock(qint64 epochMs = 1'700'000'000'000);
    ~ManualClock() override;
    qint64 now() const override { return m_now; }
    qint64 epochMs() const override { return m_epoch + m_now; }
    std::unique_ptr<ClockTimer> createTimer() override;
    void advance(qint64 ms);
    void setEpochMs(qint64 epochMs) { m_epoch = epochMs - m_now; }
    int activeTimers() const;

private:
    class Timer;
    friend class Timer;
    qint64 m_now = 0;
    qint64 m_epoch;
    std::vector<Timer*> m_timers;
};
