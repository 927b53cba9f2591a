#include "MovraExpRenderMenu.h"

#include "Movra.h"
#include "MovraMenu.h"
#include "global/ButtonTouch.h"
#include "platform/Clip.h"

void MovraExpRenderMenu::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraExpRenderMenu::setParameters(Movra* controller) {
    MovraComponent::setParameters(controller);
    const auto text = [this](QQuickItem* part, const char* key) {
        if (part) part->setProperty("text", movra->localText.getTekst(QString::fromLatin1(key)));
    };
    text(tHead, "export_render_header");
    text(tSave, "export_render_autosave");
    text(tDownloadHead, "export_render_download_head");
    text(tDownload, "export_render_download");
    text(tExportHead, "export_render_export_head");
    text(tExport, "export_render_export");
    if (btnRender) btnRender->init([this](const QVariant&) { clickRender(); });
    if (btnServerExport) btnServerExport->init([this](const QVariant&) { clickServerExport(); });
    if (btnClose) btnClose->init([this](const QVariant&) {
        btnClose->setState(ButtonTouch::INACTIVE);
        closeMenu();
    });
}

void MovraExpRenderMenu::openMenu() {
    movra->mcClickScreener->setVisible(true);
    setVisible(true);
}

void MovraExpRenderMenu::closeMenu() {
    movra->mcClickScreener->setVisible(false);
    setVisible(false);
}

void MovraExpRenderMenu::clickRender() {
    if (btnRender) btnRender->setState(ButtonTouch::INACTIVE);
    closeMenu();
    movra->mcMenu->clickRender();
}

void MovraExpRenderMenu::clickServerExport() {
    if (btnServerExport) btnServerExport->setState(ButtonTouch::INACTIVE);
    closeMenu();
    movra->mcMenu->clickServerExport();
}
