/*
 * Simulates time that stands still until a test calls advance, which steps from one due timer to
 * the next. Timers enter themselves in the clock's list on creation and leave it on destruction;
 * whichever of the two dies first, no dangling pointer remains.
 */
#include "ManualClock.h"

#include <algorithm>

class ManualClock::Timer : public ClockTimer {
public:
    explicit Timer(ManualClock* clock) : m_clock(clock) { m_clock->m_timers.push_back(this); }
    ~Timer() override {
        if (!m_clock) return;
        auto& timers = m_clock->m_timers;
        timers.erase(std::remove(timers.begin(), timers.end(), this), timers.end());
    }
    void start(int intervalMs) override {
        m_interval = std::max(1, intervalMs);
        m_due = m_clock->m_now + m_interval;
        m_active = true;
    }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    void trigger() {
        // The next due time counts from the previous one, so a timer repeats without drift:
        // started at 0 with interval 5, advance(17) fires it at 5, 10 and 15.
        m_due += m_interval;
        fire();
    }

    ManualClock* m_clock;
    qint64 m_due = 0;
    int m_interval = 1;
    bool m_active = false;
};

ManualClock::ManualClock(qint64 epochMs) : m_epoch(epochMs) {}

ManualClock::~ManualClock() {
    for (Timer* t : m_timers)
        t->m_clock = nullptr;
}

std::unique_ptr<ClockTimer> ManualClock::createTimer() {
    return std::make_unique<Timer>(this);
}

int ManualClock::activeTimers() const {
    return int(std::count_if(m_timers.begin(), m_timers.end(), [](Timer* t) { return t->m_active; }));
}

void ManualClock::advance(qint64 ms) {
    const qint64 end = m_now + ms;
    for (;;) {
        Timer* next = nullptr;
        for (Timer* t : m_timers)
            if (t->m_active && t->m_due <= end && (!next || t->m_due < next->m_due)) next = t;
        if (!next) break;
        m_now = next->m_due;
        next->trigger();
    }
    m_now = end;
}
