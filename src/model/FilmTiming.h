#pragma once

#include <QObject>

// The current film's timing: its frame rate, the milliseconds a frame shows (MSF) and the most
// frames a film of MAX_DURATION seconds holds at that rate. The project store sets it when a
// film is set up or its rate changes; players and the capture read it.
class FilmTiming : public QObject {
    Q_OBJECT
    Q_PROPERTY(int fps READ FPS NOTIFY timingChanged)
public:
    static constexpr int BASE_FPS = 12;
    static constexpr int MAX_DURATION = 90;

    explicit FilmTiming(QObject* parent = nullptr) : QObject(parent) {}

    int FPS() const { return m_fps; }
    int MSF() const { return m_msf; }
    int MAX_NUM_FRAMES() const { return m_maxNumFrames; }
    // FPS, MSF (1000 / fps, halves up) and MAX_NUM_FRAMES for a rate; rates below 1 change nothing.
    void setTiming(int fps);

signals:
    void timingChanged();

private:
    int m_fps = BASE_FPS;
    int m_msf = 83;
    int m_maxNumFrames = MAX_DURATION * BASE_FPS;
};
