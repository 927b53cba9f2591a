/*
 * Turns a drag of the knob into a fraction of the bar, and a fraction back into the knob's place.
 * A press on the knob starts the timer and a release listener; ticks move the knob, and the
 * release ends both and reports the fraction through the callback. init and the destructor go
 * through destroy, which drops listeners and timer, so init can be repeated.
 */
#include "StreamVideoBar.h"

#include "platform/Stage.h"

#include <algorithm>
#include <cmath>

StreamVideoBar::StreamVideoBar(Stage& stage, Clock& clock) : m_stage(stage), t(clock) {}

StreamVideoBar::~StreamVideoBar() {
    destroy();
}

void StreamVideoBar::init(std::function<void(double)> cb, QQuickItem* bar, QQuickItem* knob,
                          QQuickItem* loaded, int minimumX, int maximumX, TimeCodes timeCodes) {
    // Must come before the new values: it gives up the old press handle, which would be
    // overwritten below, and clears gDrag, without which updatePosition(0) would return early.
    destroy();
    callBack = std::move(cb);
    mcBar = bar;
    mcDrag = knob;
    mcLoad = loaded;
    minX = minimumX;
    maxX = maximumX;
    m_timeCodes = std::move(timeCodes);
    if (mcDrag)
        m_pressHandle = m_stage.pointer().listen(mcDrag, PointerKind::Press,
                                                 [this](const PointerEvent& event) { startDrag(event); });
    updatePosition(0);
}

double StreamVideoBar::pointerXOnBar() const {
    if (!mcBar) return 0;
    return mcBar->mapFromItem(&m_stage, m_stage.pointer().pointerPos()).x();
}

void StreamVideoBar::startDrag(const PointerEvent& event) {
    if (!mcBar || !mcDrag) return;
    // Remembers where the knob was gripped, so it does not jump to the pointer: a press at 57 on a
    // knob at 50 gives 7, which dragTick subtracts again.
    offsetX = mcBar->mapFromItem(&m_stage, event.stagePos).x() - mcDrag->x();
    gDrag = true;
    // A second press during a drag keeps the listener it has; a new one would overwrite the handle
    // needed to remove the first.
    if (!m_releaseHandle)
        m_releaseHandle = m_stage.pointer().listen(nullptr, PointerKind::Release,
                                                   [this](const PointerEvent& e) { stopAllDrag(e); });
    t.start([this] { dragTick(); }, frameRate);
}

void StreamVideoBar::dragTick() {
    if (!gDrag || !mcDrag) return;
    gX = std::clamp(pointerXOnBar() - offsetX, double(minX), double(maxX));
    mcDrag->setX(gX);
}

void StreamVideoBar::stopAllDrag(const PointerEvent&) {
    if (m_releaseHandle) m_stage.pointer().unlisten(m_releaseHandle);
    m_releaseHandle = 0;
    const bool wasDragging = gDrag;
    gDrag = false;
    t.stop();
    if (!wasDragging || !mcDrag) return;
    // The release itself may come before the next tick: take its position too.
    dragTick();
    gX = std::clamp(mcDrag->x(), double(minX), double(maxX));
    // With a range of 0 to 200 a knob at 50 gives 0.25; an empty range gives 0 instead of a
    // division by zero.
    gPercent = maxX == minX ? 0 : (gX - minX) / double(maxX - minX);
    if (callBack) callBack(gPercent);
}

void StreamVideoBar::updatePosition(double p) {
    // During a drag the pointer owns the knob, so playback must not pull it away.
    if (gDrag) return;
    gPercent = p;
    if (mcDrag) mcDrag->setX((maxX - minX) * p + minX);
}

void StreamVideoBar::updateLoaded(double p) {
    if (mcLoad) mcLoad->setWidth((maxX - minX) * p);
}

void StreamVideoBar::showTimeCodes(double time, double duration) {
    if (m_timeCodes) m_timeCodes(formatTimeCode(time), formatTimeCode(duration));
}

QString StreamVideoBar::formatTimeCode(double seconds) {
    // 125.7 seconds give 2 minutes and 5.7 seconds, floored to "02:05"; 6000 seconds give
    // "100:00".
    const int m = int(std::floor(seconds / 60));
    const int s = int(std::floor(seconds - 60.0 * m));
    return (m < 10 ? QStringLiteral("0") : QString()) + QString::number(m) + ":" +
           (s < 10 ? QStringLiteral("0") : QString()) + QString::number(s);
}

void StreamVideoBar::destroy() {
    if (m_pressHandle) m_stage.pointer().unlisten(m_pressHandle);
    if (m_releaseHandle) m_stage.pointer().unlisten(m_releaseHandle);
    // Zero stands for no listener, so a repeated destroy does not unlisten the same handle twice.
    m_pressHandle = m_releaseHandle = 0;
    gDrag = false;
    t.stop();
}
