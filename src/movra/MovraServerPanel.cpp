#include "MovraServerPanel.h"

#include "Movra.h"
#include "MovraMenu.h"
#include "MovraTimeline.h"
#include "MovraUtilWait.h"
#include "global/ButtonTouch.h"
#include "platform/Clip.h"

void MovraServerPanel::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraServerPanel::setUpPanel(const QString& headerKey) {
    if (tHead) tHead->setProperty("text", movra->localText.getTekst(headerKey));
    if (btnCancel) btnCancel->init([this](const QVariant&) {
        btnCancel->setState(ButtonTouch::INACTIVE);
        closePanel();
    });
}

void MovraServerPanel::openPanel(const QString& infoKey) {
    isClosed = false;
    if (tText) tText->setProperty("text", movra->localText.getTekst(infoKey));
    movra->mcClickScreener->setVisible(true);
    setVisible(true);
}

void MovraServerPanel::closePanel() {
    isClosed = true;
    movra->mcClickScreener->setVisible(false);
    movra->mcMenu->showMenu();
    movra->mcTimeline->showTimeline();
    setVisible(false);
    movra->mcWait->wait(false);
}
