#include "MovraRenderVideo.h"

#include "Movra.h"
#include "MovraMenu.h"
#include "MovraTimeline.h"
#include "MovraUtilWait.h"
#include "global/ButtonTouch.h"
#include "platform/Clip.h"

void MovraRenderVideo::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraRenderVideo::setParameters(Movra* controller) {
    MovraComponent::setParameters(controller);
    if (tHead) tHead->setProperty("text", movra->localText.getTekst(QStringLiteral("server_render_header")));
    if (btnCancel) btnCancel->init([this](const QVariant&) {
        btnCancel->setState(ButtonTouch::INACTIVE);
        closeRender();
    });
}

void MovraRenderVideo::openRender() {
    isClosed = false;
    if (tText) tText->setProperty("text", movra->localText.getTekst(QStringLiteral("server_render_info1")));
    movra->mcClickScreener->setVisible(true);
    setVisible(true);
}

void MovraRenderVideo::closeRender() {
    isClosed = true;
    movra->mcClickScreener->setVisible(false);
    movra->mcMenu->showMenu();
    movra->mcTimeline->showTimeline();
    setVisible(false);
    movra->mcWait->wait(false);
}
