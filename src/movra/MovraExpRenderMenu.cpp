/*
 * Shows the save-and-export menu as an overlay that stays hidden until openMenu. setParameters
 * fetches the texts, announces them with one signal and gives each present button its handler, so
 * it has to run before the menu is opened. Opening and closing switch the studio's shield together
 * with the visibility.
 */
#include "MovraExpRenderMenu.h"

#include "StudioContext.h"
#include "global/ButtonTouch.h"
#include "platform/Clip.h"

void MovraExpRenderMenu::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraExpRenderMenu::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    const auto text = [this](const char* key) {
        return studio->localText().getTekst(QString::fromLatin1(key));
    };
    m_headText = text("export_render_header");
    m_saveText = text("export_render_autosave");
    m_downloadHeadText = text("export_render_download_head");
    m_downloadText = text("export_render_download");
    m_exportHeadText = text("export_render_export_head");
    m_exportText = text("export_render_export");
    emit textsChanged();
    if (btnRender) btnRender->init([this](const QVariant&) { clickRender(); });
    if (btnServerExport) btnServerExport->init([this](const QVariant&) { clickServerExport(); });
    if (btnClose)
        btnClose->init([this](const QVariant&) {
            btnClose->setState(ButtonTouch::INACTIVE);
            closeMenu();
        });
}

void MovraExpRenderMenu::openMenu() {
    studio->shieldBelowDialogs(true);
    setVisible(true);
}

void MovraExpRenderMenu::closeMenu() {
    studio->shieldBelowDialogs(false);
    setVisible(false);
}

// The menu closes before the signal goes out; closing afterwards would switch off a shield that
// the receiver had just raised for its own dialog.
void MovraExpRenderMenu::clickRender() {
    if (btnRender) btnRender->setState(ButtonTouch::INACTIVE);
    closeMenu();
    emit renderRequested();
}

void MovraExpRenderMenu::clickServerExport() {
    if (btnServerExport) btnServerExport->setState(ButtonTouch::INACTIVE);
    closeMenu();
    emit serverExportRequested();
}
