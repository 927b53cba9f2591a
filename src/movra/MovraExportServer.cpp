#include "MovraExportServer.h"

#include "Movra.h"
#include "MovraMenu.h"
#include "MovraTimeline.h"
#include "MovraUtilWait.h"
#include "global/ButtonTouch.h"
#include "platform/Clip.h"

void MovraExportServer::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraExportServer::setParameters(Movra* controller) {
    MovraComponent::setParameters(controller);
    if (tHead) tHead->setProperty("text", movra->localText.getTekst(QStringLiteral("server_export_header")));
    if (btnCancel) btnCancel->init([this](const QVariant&) {
        btnCancel->setState(ButtonTouch::INACTIVE);
        closeExport();
    });
}

void MovraExportServer::openExport() {
    isClosed = false;
    if (tText) tText->setProperty("text", movra->localText.getTekst(QStringLiteral("server_export_info1")));
    movra->mcClickScreener->setVisible(true);
    setVisible(true);
}

void MovraExportServer::closeExport() {
    isClosed = true;
    movra->mcClickScreener->setVisible(false);
    movra->mcMenu->showMenu();
    movra->mcTimeline->showTimeline();
    setVisible(false);
    movra->mcWait->wait(false);
}
