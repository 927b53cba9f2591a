#pragma once

#include "ScrollSwipePhysics.h"

#include <QPointer>
#include <QQuickItem>

class Stage;
struct PointerEvent;

// Finger scrolling on one axis, shared by the three scrollers: the content follows the finger
// while it is down, glides on after a flick, brakes and is put back inside its bounds. The
// pointer is read once per display frame, not from move events, so a gesture is the same at
// every event rate.
//
// A press reaches the scroller when its target is the container or lies inside it; so the
// container (or a part inside it) must be a tap target, and buttons inside it keep their own
// taps. The release is heard anywhere on the stage.
class ScrollSwipeBase {
public:
    enum class Axis { X, Y };

    virtual ~ScrollSwipeBase();
    ScrollSwipeBase(const ScrollSwipeBase&) = delete;
    ScrollSwipeBase& operator=(const ScrollSwipeBase&) = delete;

    // Whether the current or last touch moved the content by a whole pixel between two frames.
    bool isScrolled() const { return gScrolled; }
    bool isDragging() const { return m_dragHandle != 0; }
    bool isGliding() const { return m_glideHandle != 0; }
    double scrollSpeed() const { return gScrollSpeed; }

    QQuickItem* container() const { return mcContainer; }
    QQuickItem* content() const { return mcContent; }
    QQuickItem* mask() const { return mcMask; }

protected:
    explicit ScrollSwipeBase(Axis axis) : m_axis(axis) {}

    // Keeps the three elements and listens for presses; a second call keeps one listener.
    void attach(QQuickItem* container, QQuickItem* content, QQuickItem* mask);

    // The content's position on the axis. By default the content container itself moves.
    virtual double contentPosition() const;
    virtual void setContentPosition(double position);
    // The lower end of the glide's range; its upper end is 0.
    virtual double minPosition() const;
    // Puts the content back inside its bounds, without animation.
    virtual void settle();
    // Runs after each drag step (with its distance) and each glide step (with 0).
    virtual void afterStep(int dragDistance) {}

    double axisOf(QPointF point) const { return m_axis == Axis::X ? point.x() : point.y(); }
    double contentExtent() const;
    double maskExtent() const;
    double maskPosition() const;
    void stopGlide();

    QPointer<QQuickItem> mcContainer;
    QPointer<QQuickItem> mcContent;
    QPointer<QQuickItem> mcMask;
    int gOffset = 0;
    int gPrevPos = 0;
    bool gScrolled = false;
    ScrollSwipePhysics::Samples aScrollSpeed{};
    int gScrollSpeedIndex = 0;
    double gScrollSpeed = 0;

private:
    void onDown(const PointerEvent& event);
    void dragStep();
    void onRelease();
    void glide();
    void stopDrag();
    int pointerPosition() const;
    bool insideContainer(const QQuickItem* target) const;

    Axis m_axis;
    QPointer<Stage> m_stage;
    int m_downHandle = 0;
    int m_releaseHandle = 0;
    int m_dragHandle = 0;
    int m_glideHandle = 0;
};
