#pragma once

#include "PointerDispatcher.h"

#include <QPointer>
#include <QQuickItem>

#include "FrameClock.h"

#include <functional>
#include <map>
#include <vector>

class Clip;
class FrameClock;

// The root of the display tree: the 1024 x 576 design canvas, scaled to its window and
// letterboxed. It owns the pointer dispatcher, runs the per-frame callbacks on the frame clock
// and advances the playing clips once per display frame.
class Stage : public QQuickItem {
    Q_OBJECT
    // The canvas rectangle over which the native video surface shows a film; the pages leave it
    // uncovered. Empty while no film is on the surface.
    Q_PROPERTY(QRectF videoHole READ videoHole NOTIFY videoHoleChanged)
public:
    static constexpr int CANVAS_WIDTH = 1024;
    static constexpr int CANVAS_HEIGHT = 576;

    explicit Stage(QQuickItem* parent = nullptr);
    ~Stage() override;

    // The stage that holds item, or null while it is not in a stage's tree.
    static Stage* of(const QQuickItem* item);

    void setFrameClock(FrameClock* clock);
    FrameClock* frameClock() const { return m_frameClock; }
    PointerDispatcher& pointer() { return m_pointer; }

    // Per-frame callbacks of the root. Returns a handle; removing an unknown handle is harmless.
    int addFrameListener(std::function<void()> listener);
    void removeFrameListener(int handle);
    bool hasFrameListener(int handle) const { return m_frameListeners.count(handle) != 0; }

    QRectF videoHole() const { return m_videoHole; }
    void setVideoHole(const QRectF& hole);

    void clipPlaying(Clip* clip);
    void clipStopped(Clip* clip);

signals:
    void videoHoleChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    // Called once, the first time the stage is placed in a window.
    virtual void enteredWindow() {}

private:
    void onFrame();
    void fitToWindow();

    PointerDispatcher m_pointer;
    QPointer<FrameClock> m_frameClock;
    QMetaObject::Connection m_frameConnection;
    std::map<int, std::function<void()>> m_frameListeners;
    int m_nextHandle = 1;
    std::vector<QPointer<Clip>> m_playingClips;
    QPointer<QQuickWindow> m_window;
    bool m_entered = false;
    QRectF m_videoHole;
};
