/*
 * Runs an action at once, then polls a faster timer against a due time. That time is set anew
 * after each run, so a late run shifts the following ones instead of being caught up.
 */
#include "TidTight.h"

#include <algorithm>

void TidTight::start(std::function<void()> action, uint32_t intervalMs, uint32_t repeat,
                     std::function<void()> done) {
    m_action = std::move(action);
    m_done = std::move(done);
    gMilli = intervalMs;
    gRepeat = repeat;
    gRepCount = 0;
    gCheckMargin = checkMargin(intervalMs);
    tid = m_clock.createTimer();
    tid->onTimeout([this] { poll(); });
    tid->start(int(std::max<uint32_t>(1, pollInterval(intervalMs))));
    auto first = m_action;
    if (first) first();
    gRepCount = 1;
    // For 1000 ms the poll is 100 and the margin 50, so the next run is due 950 ms after this one
    // returned.
    gNextExecTime = clockNow() + gMilli - gCheckMargin;
}

void TidTight::poll() {
    if (clockNow() >= gNextExecTime) {
        auto action = m_action;
        if (action) action();
        ++gRepCount;
        if (gRepeat > 0 && gRepCount >= gRepeat) {
            auto done = std::move(m_done);
            destroy();
            gNextExecTime = clockNow() + gMilli - gCheckMargin;
            if (done) done();
            return;
        }
        gNextExecTime = clockNow() + gMilli - gCheckMargin;
    }
}

void TidTight::stop() {
    if (tid) tid->stop();
}

void TidTight::destroy() {
    if (tid) tid->stop();
    tid.reset();
    m_action = nullptr;
    m_done = nullptr;
}
