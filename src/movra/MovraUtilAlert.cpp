/*
 * Shows a message looked up by text key and hands the user's answer to a one-shot callback.
 * alert() stores the callback, shields the screen and starts listening for Enter. The buttons and
 * the key all end in close(), which undoes this and then reports true for OK or false for Cancel.
 */
#include "MovraUtilAlert.h"

#include "StudioContext.h"
#include "global/ButtonTouch.h"
#include "platform/Clip.h"

#include <cmath>

MovraUtilAlert::MovraUtilAlert(QQuickItem* parent) : MovraComponent(parent) {}

MovraUtilAlert::~MovraUtilAlert() {
    alertActive(false);
}

void MovraUtilAlert::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraUtilAlert::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    if (btnOK) btnOK->init([this](const QVariant&) { clickOK(); });
    if (btnCancel) btnCancel->init([this](const QVariant&) { clickCancel(); });
}

void MovraUtilAlert::alert(const QString& key, Callback callback, const QString& cancel) {
    m_message = studio->localText().getTekst(key);
    emit textsChanged();
    m_callback = std::move(callback);
    studio->shieldBelowDialogs(true);
    const bool withCancel = cancel == QLatin1String("has_cancel");
    if (withCancel != m_showsCancel) {
        m_showsCancel = withCancel;
        emit showsCancelChanged();
    }
    alertActive(true);
    setVisible(true);
}

void MovraUtilAlert::alertActive(bool on) {
    Stage* stage = &studio->stage();
    if (!stage) return;
    // A handle of 0 means no key listener is registered, so repeated calls neither register twice
    // nor unlisten twice.
    if (on && !m_keyHandle) {
        m_keyHandle = stage->pointer().listenKeys([this](const KeyEvent& e) {
            if (e.press && (e.key == Qt::Key_Return || e.key == Qt::Key_Enter)) clickOK();
        });
    } else if (!on && m_keyHandle) {
        stage->pointer().unlisten(m_keyHandle);
        m_keyHandle = 0;
    }
}

void MovraUtilAlert::close(ButtonTouch* button, bool ok) {
    if (button) button->setState(ButtonTouch::INACTIVE);
    studio->shieldBelowDialogs(false);
    alertActive(false);
    setVisible(false);
    // The callback is taken out and the member cleared before the call, because the callback may
    // raise the next alert; clearing afterwards would wipe that alert's callback.
    auto callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback) callback(ok);
}

void MovraUtilAlert::clickOK() {
    close(btnOK, true);
}
void MovraUtilAlert::clickCancel() {
    close(btnCancel, false);
}
