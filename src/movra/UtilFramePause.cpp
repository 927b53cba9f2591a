#include "UtilFramePause.h"

#include "Movra.h"

UtilFramePause::~UtilFramePause() {
    if (m_movra && m_handle) m_movra->removeFrameListener(m_handle);
}

void UtilFramePause::setParameters(Movra* controller) { m_movra = controller; }

void UtilFramePause::pause(std::function<void()> callback, int frames) {
    if (!m_movra) return;
    if (!m_handle) m_handle = m_movra->addFrameListener([this] { onFrame(); });
    gFramePauseCount = frames;
    fCallBackFramePause = std::move(callback);
}

void UtilFramePause::onFrame() {
    if (--gFramePauseCount > 0) return;
    m_movra->removeFrameListener(m_handle);
    m_handle = 0;
    auto callback = std::move(fCallBackFramePause);
    fCallBackFramePause = nullptr;
    if (callback) callback();
}
