#pragma once

#include <QObject>
#include <QTimer>

// The display-frame clock: one `frame()` per display frame. Every count of display frames
// (pauses, glides, gestures, reminders, clip playback) runs on it.
class FrameClock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~FrameClock() override = default;
    virtual int framesPerSecond() const { return 60; }
signals:
    void frame();
};

// 60 Hz on a precise timer, for the running application.
class TimerFrameClock : public FrameClock {
    Q_OBJECT
public:
    explicit TimerFrameClock(QObject* parent = nullptr);
    void start();
    void stop();

private:
    QTimer m_timer;
};
