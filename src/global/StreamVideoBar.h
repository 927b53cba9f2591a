#pragma once

#include "Tid.h"
#include "platform/PointerDispatcher.h"

#include <QPointer>
#include <QQuickItem>
#include <QString>

#include <functional>

class Stage;

// A film's progress bar: a knob dragged along the bar on a 40 ms timer, a strip showing how much
// is loaded, and the elapsed time and duration as time codes.
class StreamVideoBar {
public:
    StreamVideoBar(Stage& stage, Clock& clock);
    ~StreamVideoBar();
    StreamVideoBar(const StreamVideoBar&) = delete;
    StreamVideoBar& operator=(const StreamVideoBar&) = delete;

    // The elapsed time and the duration as time codes, for the owner to show.
    using TimeCodes = std::function<void(const QString& time, const QString& duration)>;

    void init(std::function<void(double)> callBack, QQuickItem* bar, QQuickItem* knob, QQuickItem* loaded,
              int minX, int maxX, TimeCodes timeCodes);
    void updatePosition(double p = 0);
    void updateLoaded(double p);
    void showTimeCodes(double time, double duration);
    double current() const { return gPercent; }
    void stopAllDrag(const PointerEvent& event);
    void destroy();

    // "mm:ss", minutes as many digits as they need.
    static QString formatTimeCode(double seconds);

    bool dragging() const { return gDrag; }
    static constexpr int frameRate = 40;

private:
    void startDrag(const PointerEvent& event);
    void dragTick();
    double pointerXOnBar() const;

    Stage& m_stage;
    Tid t;
    int minX = 0;
    int maxX = 200;
    bool gDrag = false;
    double offsetX = 0;
    double gX = 0;
    double gPercent = 0;
    std::function<void(double)> callBack;
    QPointer<QQuickItem> mcBar;
    QPointer<QQuickItem> mcDrag;
    QPointer<QQuickItem> mcLoad;
    TimeCodes m_timeCodes;
    int m_pressHandle = 0;
    int m_releaseHandle = 0;
};
