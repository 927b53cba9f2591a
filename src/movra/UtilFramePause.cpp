/*
 * Counts display frames with a single stage listener, which exists only while a request is
 * pending.
 */
#include "UtilFramePause.h"

#include "platform/Stage.h"

UtilFramePause::~UtilFramePause() {
    if (m_stage && m_handle) m_stage->removeFrameListener(m_handle);
}

void UtilFramePause::setParameters(Stage* stage) {
    m_stage = stage;
}

void UtilFramePause::pause(std::function<void()> callback, int frames) {
    if (!m_stage) return;
    // A pending request keeps its listener; only the count and callback are replaced.
    if (!m_handle) m_handle = m_stage->addFrameListener([this] { onFrame(); });
    gFramePauseCount = frames;
    fCallBackFramePause = std::move(callback);
}

void UtilFramePause::onFrame() {
    // A count of 3 runs on the third frame; 0 or less runs on the next one.
    if (--gFramePauseCount > 0) return;
    m_stage->removeFrameListener(m_handle);
    // The listener and callback are cleared before the call, so the callback may itself request a
    // new pause.
    m_handle = 0;
    auto callback = std::move(fCallBackFramePause);
    fCallBackFramePause = nullptr;
    if (callback) callback();
}
