#include "MovraIntro.h"

#include "Movra.h"
#include "global/ButtonTouch.h"

void MovraIntro::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraIntro::setParameters(Movra* controller) {
    MovraComponent::setParameters(controller);
    if (btnInspiration) {
        btnInspiration->setTitle(movra->localText.getTekst(QStringLiteral("btn_inspir")));
        btnInspiration->init([this](const QVariant&) { clickInspiration(); });
    }
    if (btnAddProject) btnAddProject->setTitle(movra->localText.getTekst(QStringLiteral("btn_intro_add")));
    if (tProjectsHeader)
        tProjectsHeader->setProperty("text", movra->localText.getTekst(QStringLiteral("projects_header")));
}

void MovraIntro::openIntro() {
    setVisible(true);
    // The start page lists films only once there are films to list.
    if (tProjectsHeader) tProjectsHeader->setVisible(movra->getProjects().isEmpty());
}

void MovraIntro::closeIntro() { setVisible(false); }

void MovraIntro::clickInspiration() {
    btnInspiration->setState(ButtonTouch::INACTIVE);
    closeIntro();
    movra->framePause.pause([this] { movra->openInspiration(); }, 12);
}
