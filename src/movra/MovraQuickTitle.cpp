/*
 * Asks for a title and hands the answer to a callback. openQuickTitle stores the callback and
 * fills the field, the layout reports typing through setTypedText, and both buttons end in close,
 * which hides the dialog before it calls back.
 */
#include "MovraQuickTitle.h"

#include "StudioContext.h"
#include "global/ButtonTouch.h"
#include "platform/Clip.h"

#include <utility>

MovraQuickTitle::MovraQuickTitle(QQuickItem* parent) : MovraComponent(parent) {}

void MovraQuickTitle::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraQuickTitle::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    m_headText = studio->localText().getTekst(QStringLiteral("quicktitle_header"));
    emit textsChanged();
    if (btnOK) btnOK->init([this](const QVariant&) { clickOK(); });
    if (btnCancel) btnCancel->init([this](const QVariant&) { clickCancel(); });
}

void MovraQuickTitle::openQuickTitle(const QString& title, Callback callback) {
    studio->shieldBelowDialogs(true);
    setVisible(true);
    // The program's text is not held to the typing rule.
    m_validator.setAccepted(title);
    m_startText = title;
    setTypedText(title);
    // Opening over an open dialog replaces the text but does not announce editing again.
    if (!m_open) {
        m_open = true;
        emit editingChanged();
    }
    emit startTextChanged();
    emit opened();
    callBack = std::move(callback);
}

void MovraQuickTitle::setTypedText(const QString& typed) {
    // Stops the echo when the layout writes back the text it was just given.
    if (typed == m_typed) return;
    m_typed = typed;
    emit typedTextChanged();
}

void MovraQuickTitle::clickOK() {
    close(btnOK, true);
}

void MovraQuickTitle::clickCancel() {
    close(btnCancel, false);
}

void MovraQuickTitle::close(ButtonTouch* button, bool accepted) {
    // A second OK or Cancel finds the dialog closed, so a callback runs at most once.
    if (!m_open) return;
    if (button) button->setState(ButtonTouch::INACTIVE);
    // Copied before the signals and the callback, which may lead to a new typed text.
    const QString typed = text();
    m_open = false;
    emit editingChanged();
    setVisible(false);
    studio->shieldBelowDialogs(false);
    // Taken before the call, so that the callback may open the dialog again.
    Callback callback = std::exchange(callBack, nullptr);
    if (callback) callback(typed, accepted);
}
