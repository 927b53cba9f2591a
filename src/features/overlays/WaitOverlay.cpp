/*
 * Switches the wait overlay and its shield together, signalling only real changes.
 */
#include "WaitOverlay.h"

#include "services/Shields.h"
#include "services/Texts.h"

WaitOverlay::WaitOverlay(const Texts& texts, Shields& shields, QObject* parent)
    : QObject(parent), m_texts(texts), m_shields(shields) {}

void WaitOverlay::setUp() {
    const QString text = m_texts.text(QStringLiteral("wait_text"));
    if (text == m_waitText) return;
    m_waitText = text;
    emit waitTextChanged();
}

void WaitOverlay::wait(bool on) {
    // Ahead of the check, so even a repeated wait(true) asks for the shield again.
    m_shields.shieldBelowDialogs(on);
    if (on == m_shown) return;
    m_shown = on;
    emit shownChanged();
}
