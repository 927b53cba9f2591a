#pragma once

#include "Clock.h"
#include "SoundSink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

// The sink used when no output device exists: it consumes the mix at real-time rate on a timer
// of the thread it lives on, so sounds still take their time and end. Given a clock it runs on
// that clock's time and timers instead (the manual clock of tests: sounds then advance with the
// frames that move it). It can keep what it consumed, for tests.
class SoundNullSink : public QObject, public SoundSink {
    Q_OBJECT
public:
    explicit SoundNullSink(QObject* parent = nullptr);
    explicit SoundNullSink(Clock* clock, QObject* parent = nullptr);
    ~SoundNullSink() override;

    void start(Render render) override;
    void stop() override;
    bool isRunning() const override { return m_clockTimer ? m_clockTimer->isActive() : m_timer.isActive(); }

    qint64 framesConsumed() const { return m_consumed; }
    // When on, every consumed frame is kept (interleaved stereo) in captured().
    void setCapture(bool on) { m_capture = on; }
    const std::vector<float>& captured() const { return m_captured; }
    void clearCaptured() { m_captured.clear(); }

private:
    void consume();

    qint64 elapsedMs() const;

    QTimer m_timer;
    QElapsedTimer m_clock;
    Clock* m_source = nullptr;
    std::unique_ptr<ClockTimer> m_clockTimer;
    qint64 m_startMs = 0;
    Render m_render;
    qint64 m_consumed = 0;
    qint64 m_startFrames = 0;
    bool m_capture = false;
    std::vector<float> m_scratch;
    std::vector<float> m_captured;
};
