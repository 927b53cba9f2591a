/*
 * Repeats an action on a clock timer, counts the runs, and at the limit stops the timer before
 * calling done.
 */
#include "Tid.h"

void Tid::start(std::function<void()> action, int intervalMs, int repeat, std::function<void()> done) {
    tid = m_clock.createTimer();
    m_action = std::move(action);
    m_done = std::move(done);
    m_repeat = repeat;
    m_count = 0;
    tid->onTimeout([this] { tick(); });
    tid->start(intervalMs);
}

void Tid::tick() {
    ++m_count;
    // Runs a copy, because the action may call destroy or start, which replace m_action while it
    // is executing.
    auto action = m_action;
    if (action) action();
    if (m_repeat > 0 && m_count >= m_repeat) {
        if (tid) tid->stop();
        auto done = std::move(m_done);
        m_action = nullptr;
        m_done = nullptr;
        if (done) done();
    }
}

void Tid::stop() {
    if (tid) tid->stop();
}

void Tid::destroy() {
    if (tid) tid->stop();
    tid.reset();
    m_action = nullptr;
    m_done = nullptr;
}
