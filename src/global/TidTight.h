#pragma once

#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>

// Calls an action at once and then at a fixed interval, polling ten times per interval so each
// run comes within one poll of its due time.
class TidTight {
public:
    explicit TidTight(Clock& clock) : m_clock(clock) {}
    ~TidTight() { destroy(); }
    TidTight(const TidTight&) = delete;
    TidTight& operator=(const TidTight&) = delete;

    void start(std::function<void()> action, uint32_t intervalMs, uint32_t repeat = 0,
               std::function<void()> done = nullptr);
    void stop();
    void destroy();

    // Poll interval and margin for a requested interval (halves round up).
    static uint32_t pollInterval(uint32_t intervalMs) { return (intervalMs + 5) / 10; }
    static uint32_t checkMargin(uint32_t intervalMs) { return (pollInterval(intervalMs) + 1) / 2; }

    std::unique_ptr<ClockTimer> tid;

    uint32_t gMilli = 0;
    uint32_t gCheckMargin = 0;
    // When the next run is due, on the clock's time.
    uint32_t nextExecTime() const { return gNextExecTime; }
    uint32_t gRepeat = 0;
    uint32_t gRepCount = 0;

private:
    uint32_t gNextExecTime = 0;
    void poll();
    uint32_t clockNow() const { return uint32_t(m_clock.now()); }

    Clock& m_clock;
    std::function<void()> m_action;
    std::function<void()> m_done;
};
