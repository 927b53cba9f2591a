/*
 * Holds a clip's frame position and play state and reports to its stage when playing starts or
 * stops. Frame and state changes go through setFrame() and setPlaying(), which ignore an unchanged
 * value, so their signals mean a real change. The stage then drives playback through advance().
 */
#include "Clip.h"

#include "Stage.h"

#include <algorithm>

Clip::Clip(QQuickItem* parent) : QQuickItem(parent) {}

Clip::~Clip() {
    // The stage must drop its reference before the clip is gone; m_stage is null if the stage went
    // first.
    if (m_stage) m_stage->clipStopped(this);
}

void Clip::setTotalFrames(int frames) {
    frames = std::max(1, frames);
    if (frames == m_totalFrames) return;
    m_totalFrames = frames;
    emit totalFramesChanged();
    // Shortening pulls the position back: at frame 8 of 10, a new total of 5 moves to frame 5.
    if (m_currentFrame > m_totalFrames) setFrame(m_totalFrames);
}

void Clip::setLabels(const QVariantMap& labels) {
    m_labels = labels;
    emit labelsChanged();
}

void Clip::setLoops(bool loops) {
    if (loops == m_loops) return;
    m_loops = loops;
    emit loopsChanged();
}

void Clip::setTapTarget(bool on) {
    if (on == m_tapTarget) return;
    m_tapTarget = on;
    emit tapTargetChanged();
}

int Clip::frameOf(const QVariant& frame) const {
    // Text is looked up as a label, so "5" is not frame 5, and an unknown label gives 1. Numbers
    // are clamped: 0 becomes 1.
    if (frame.typeId() == QMetaType::QString) return m_labels.value(frame.toString(), 1).toInt();
    return std::clamp(frame.toInt(), 1, m_totalFrames);
}

void Clip::setFrame(int frame) {
    if (frame == m_currentFrame) return;
    m_currentFrame = frame;
    emit currentFrameChanged();
}

Stage* Clip::findStage() const {
    return Stage::of(this);
}

void Clip::setPlaying(bool playing) {
    if (playing == m_playing) return;
    m_playing = playing;
    if (m_playing) {
        m_stage = findStage();
        if (m_stage) m_stage->clipPlaying(this);
    } else if (m_stage) {
        m_stage->clipStopped(this);
    }
    emit playingChanged();
}

void Clip::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // A clip told to play before it had a stage registers here, once it gets a parent that leads
    // to one.
    if (change == ItemParentHasChanged && m_playing && !m_stage) {
        m_stage = findStage();
        if (m_stage) m_stage->clipPlaying(this);
    }
}

void Clip::play() {
    setPlaying(true);
}
void Clip::stop() {
    setPlaying(false);
}

void Clip::gotoAndPlay(const QVariant& frame) {
    setFrame(frameOf(frame));
    setPlaying(true);
}

void Clip::gotoAndStop(const QVariant& frame) {
    setFrame(frameOf(frame));
    setPlaying(false);
}

void Clip::advance() {
    if (!m_playing) return;
    // With 3 frames a loop shows 1, 2, 3, 1; without looping, the call after frame 3 ends playback
    // and leaves frame 3 showing.
    if (m_currentFrame < m_totalFrames)
        setFrame(m_currentFrame + 1);
    else if (m_loops)
        setFrame(1);
    else
        setPlaying(false);
}
