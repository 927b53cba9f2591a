#pragma once

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

// A repeating millisecond timer of a Clock.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
    virtual void start(int intervalMs) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    void onTimeout(std::function<void()> action) { m_action = std::move(action); }

protected:
    void fire();

private:
    std::function<void()> m_action;
};

// The millisecond clock and its timers (Tid, TidTight, countdowns, drags, statistics).
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds of the application's running time.
    virtual qint64 now() const = 0;
    // Milliseconds since 1970-01-01 00:00 UTC.
    virtual qint64 epochMs() const = 0;
    virtual std::unique_ptr<ClockTimer> createTimer() = 0;
};

// QElapsedTimer + QTimer, for the running application.
class SystemClock : public Clock {
public:
    SystemClock();
    qint64 now() const override;
    qint64 epochMs() const override;
    std::unique_ptr<ClockTimer> createTimer() override;

private:
    QElapsedTimer m_elapsed;
};
