#include "MovraUtilWait.h"

#include "StudioContext.h"

void MovraUtilWait::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraUtilWait::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    m_waitText = studio->localText().getTekst(QStringLiteral("wait_text"));
    emit textsChanged();
}

void MovraUtilWait::wait(bool on) {
    if (on != m_waiting) {
        m_waiting = on;
        emit waitingChanged();
    }
    studio->shieldBelowDialogs(on);
    setVisible(on);
}
