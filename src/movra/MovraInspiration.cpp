#include "MovraInspiration.h"

#include "Movra.h"
#include "global/ButtonTouch.h"

void MovraInspiration::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraInspiration::setParameters(Movra* controller) {
    MovraComponent::setParameters(controller);
    if (tHeader) tHeader->setProperty("text", movra->localText.getTekst(QStringLiteral("btn_inspir")));
    if (btnClose)
        btnClose->init([this](const QVariant&) {
            btnClose->setState(ButtonTouch::INACTIVE);
            movra->closeInspiration();
        });
}

void MovraInspiration::openInspiration() { setVisible(true); }
void MovraInspiration::closeInspiration() { setVisible(false); }
