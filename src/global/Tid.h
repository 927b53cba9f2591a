#pragma once

#include "platform/Clock.h"

#include <functional>
#include <memory>

// Calls an action at a fixed interval, a given number of times (0: without end).
class Tid {
public:
    explicit Tid(Clock& clock) : m_clock(clock) {}
    ~Tid() { destroy(); }
    Tid(const Tid&) = delete;
    Tid& operator=(const Tid&) = delete;

    void start(std::function<void()> action, int intervalMs, int repeat = 0,
               std::function<void()> done = nullptr);
    void stop();
    void destroy();

    // The underlying timer; callers test it for presence.
    std::unique_ptr<ClockTimer> tid;

private:
    void tick();

    Clock& m_clock;
    std::function<void()> m_action;
    std::function<void()> m_done;
    int m_repeat = 0;
    int m_count = 0;
};
