#include "UtilFramePause.h"

#include "StudioContext.h"

UtilFramePause::~UtilFramePause() {
    if (m_studio && m_handle) m_studio->removeFrameListener(m_handle);
}

void UtilFramePause::setParameters(StudioContext* context) { m_studio = context; }

void UtilFramePause::pause(std::function<void()> callback, int frames) {
    if (!m_studio) return;
    if (!m_handle) m_handle = m_studio->addFrameListener([this] { onFrame(); });
    gFramePauseCount = frames;
    fCallBackFramePause = std::move(callback);
}

void UtilFramePause::onFrame() {
    if (--gFramePauseCount > 0) return;
    m_studio->removeFrameListener(m_handle);
    m_handle = 0;
    auto callback = std::move(fCallBackFramePause);
    fCallBackFramePause = nullptr;
    if (callback) callback();
}
