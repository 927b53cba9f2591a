#pragma once

#include <QObject>

class FrameClock;
class Movra;
class QQuickWindow;

// For --report-startup: once the start page has been drawn for the first time, prints one line
// "startup ms=M display_frames=N" to standard output and quits the application. M counts from
// the process's start as the kernel recorded it (so loading, linking and static set-up count
// too), N the display frames since the frame clock started.
class StartupReport : public QObject {
public:
    StartupReport(QQuickWindow* window, Movra* movra, FrameClock* frameClock);

    // Milliseconds since the kernel started this process (to its clock tick, usually 10 ms);
    // -1 when /proc cannot tell.
    static qint64 msSinceProcessStart();

private:
    void checkPage();
    void report();

    Movra* m_movra;
    int m_displayFrames = 0;
    bool m_pageInFrame = false;
    bool m_reported = false;
};
