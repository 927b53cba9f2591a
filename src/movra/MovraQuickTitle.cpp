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
    if (tText) {
        // The program's text is not held to the typing rule.
        m_validator.setAccepted(title);
        tText->setProperty("text", title);
        tText->forceActiveFocus();
        tText->setProperty("cursorPosition", title.size());
    }
    callBack = std::move(callback);
}

QString MovraQuickTitle::text() const {
    return tText ? tText->property("text").toString() : QString();
}

void MovraQuickTitle::clickOK() {
    close(btnOK, true);
}

void MovraQuickTitle::clickCancel() {
    close(btnCancel, false);
}

void MovraQuickTitle::close(ButtonTouch* button, bool accepted) {
    if (!isVisible()) return;
    if (button) button->setState(ButtonTouch::INACTIVE);
    const QString typed = text();
    if (tText) tText->setFocus(false);
    setVisible(false);
    studio->shieldBelowDialogs(false);
    // Taken before the call, so that the callback may open the dialog again.
    Callback callback = std::exchange(callBack, nullptr);
    if (callback) callback(typed, accepted);
}
