/*
 * Ties the canvas to its window, its pointer filter and its frame clock. Entering a window
 * installs the filter, follows the window's size and calls enteredWindow the first time. Each
 * clock frame then advances the playing clips and runs the frame listeners, working from copies
 * because both may change the lists they are called from.
 */
#include "Stage.h"

#include "Clip.h"
#include "EventGuard.h"
#include "FrameClock.h"
#include "NativeVideoSurface.h"

#include <QQuickWindow>

#include <algorithm>

Stage::Stage(QQuickItem* parent) : QQuickItem(parent), m_pointer(this) {
    setWidth(CANVAS_WIDTH);
    setHeight(CANVAS_HEIGHT);
    // fitToWindow computes the position of the top left corner, which holds only if scaling leaves
    // that corner in place.
    setTransformOrigin(TopLeft);
    setClip(true);
}

Stage::~Stage() {
    if (m_window) m_window->removeEventFilter(&m_pointer);
    // The item base takes the stage out of its parent after this; a native surface that followed
    // that move would reach a stage that is no longer one.
    for (NativeVideoSurface* surface :
         findChildren<NativeVideoSurface*>(QString(), Qt::FindDirectChildrenOnly))
        disconnect(this, nullptr, surface, nullptr);
}

// The search begins with the item itself, so a stage finds itself; a null item gives null.
Stage* Stage::of(const QQuickItem* item) {
    for (auto* at = const_cast<QQuickItem*>(item); at; at = at->parentItem())
        if (auto* stage = qobject_cast<Stage*>(at)) return stage;
    return nullptr;
}

void Stage::setFrameClock(FrameClock* clock) {
    // Without this the old clock would go on driving onFrame beside the new one. A null clock
    // leaves the stage without frames.
    if (m_frameConnection) disconnect(m_frameConnection);
    m_frameClock = clock;
    if (clock) m_frameConnection = connect(clock, &FrameClock::frame, this, &Stage::onFrame);
}

int Stage::addFrameListener(std::function<void()> listener) {
    const int handle = m_nextHandle++;
    m_frameListeners.emplace(handle, std::move(listener));
    return handle;
}

void Stage::removeFrameListener(int handle) {
    m_frameListeners.erase(handle);
}

void Stage::clipPlaying(Clip* clip) {
    // A clip listed twice would advance twice per frame.
    if (std::find(m_playingClips.begin(), m_playingClips.end(), clip) == m_playingClips.end())
        m_playingClips.emplace_back(clip);
}

void Stage::clipStopped(Clip* clip) {
    m_playingClips.erase(std::remove(m_playingClips.begin(), m_playingClips.end(), clip),
                         m_playingClips.end());
}

void Stage::onFrame() {
    // Clips first, so per-frame checks see the frame that is shown now.
    const auto clips = m_playingClips;
    // The copy holds guarded pointers, so a clip destroyed by an earlier one's advance reads as
    // null here and is skipped.
    for (const auto& clip : clips)
        if (clip) EventGuard::run([&] { clip->advance(); });
    m_playingClips.erase(std::remove(m_playingClips.begin(), m_playingClips.end(), nullptr),
                         m_playingClips.end());
    // A listener may add or remove listeners; run those registered when the frame began.
    std::vector<int> handles;
    for (const auto& [handle, listener] : m_frameListeners)
        handles.push_back(handle);
    for (int handle : handles) {
        // Looked up again each time, since an earlier listener may have removed this one.
        auto it = m_frameListeners.find(handle);
        if (it == m_frameListeners.end()) continue;
        // Copied so that a listener which removes itself does not destroy the function it is
        // running in.
        auto listener = it->second;
        EventGuard::run(listener);
    }
}

void Stage::fitToWindow() {
    if (!m_window || !parentItem()) return;
    const qreal w = parentItem()->width(), h = parentItem()->height();
    if (w <= 0 || h <= 0) return;
    // The tighter side decides: a 1280 x 1024 parent gives min(1.25, 1.78) = 1.25, a canvas of
    // 1280 x 720 and bars of 152 above and below.
    const qreal s = std::min(w / CANVAS_WIDTH, h / CANVAS_HEIGHT);
    setScale(s);
    setPosition(QPointF((w - CANVAS_WIDTH * s) / 2, (h - CANVAS_HEIGHT * s) / 2));
}

void Stage::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // Returning to the same window is skipped too, or its size signals would be connected twice.
    if (change != ItemSceneChange || !value.window || value.window == m_window) return;
    if (m_window) m_window->removeEventFilter(&m_pointer);
    m_window = value.window;
    m_window->installEventFilter(&m_pointer);
    connect(m_window, &QQuickWindow::widthChanged, this, &Stage::fitToWindow);
    connect(m_window, &QQuickWindow::heightChanged, this, &Stage::fitToWindow);
    fitToWindow();
    if (!m_entered) {
        // Set before the call, so a scene change from within enteredWindow cannot call it again.
        m_entered = true;
        EventGuard::run([this] { enteredWindow(); });
    }
}

void Stage::setVideoHole(const QRectF& hole) {
    if (hole == m_videoHole) return;
    m_videoHole = hole;
    emit videoHoleChanged();
}
