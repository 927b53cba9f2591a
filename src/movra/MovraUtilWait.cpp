#include "MovraUtilWait.h"

#include "Movra.h"
#include "platform/Clip.h"

void MovraUtilWait::componentComplete() {
    MovraComponent::componentComplete();
    if (mcTimer) mcTimer->stop();
    setVisible(false);
}

void MovraUtilWait::setParameters(Movra* controller) {
    MovraComponent::setParameters(controller);
    m_waitText = movra->localText.getTekst(QStringLiteral("wait_text"));
    emit textsChanged();
}

void MovraUtilWait::wait(bool on) {
    if (mcTimer) {
        if (on)
            mcTimer->play();
        else
            mcTimer->stop();
    }
    movra->mcClickScreener->setVisible(on);
    setVisible(on);
}
