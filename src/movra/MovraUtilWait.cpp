/*
 * Turns the wait overlay on and off: wait() plays or stops the optional timer clip, shields the
 * screen below and shows the item, so wait(true) holds until wait(false) is called.
 */
#include "MovraUtilWait.h"

#include "StudioContext.h"
#include "platform/Clip.h"

void MovraUtilWait::componentComplete() {
    MovraComponent::componentComplete();
    if (mcTimer) mcTimer->stop();
    setVisible(false);
}

void MovraUtilWait::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    m_waitText = studio->localText().getTekst(QStringLiteral("wait_text"));
    emit textsChanged();
}

void MovraUtilWait::wait(bool on) {
    if (mcTimer) {
        if (on)
            mcTimer->play();
        else
            mcTimer->stop();
    }
    studio->shieldBelowDialogs(on);
    setVisible(on);
}
