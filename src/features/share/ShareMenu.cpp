/*
 * Opens and closes the save-and-export menu together with its shield and keeps the looks of its
 * three buttons. A press method sets a look to "down"; the matching action sets it back to
 * "inactive", closes the menu and, for rendering and online export, then emits a request. Repeated
 * calls are harmless, as the setters signal only real changes.
 */
#include "ShareMenu.h"

#include "services/Shields.h"
#include "services/Texts.h"

ShareMenu::ShareMenu(const Texts& texts, Shields& shields, QObject* parent)
    : QObject(parent), m_texts(texts), m_shields(shields) {}

void ShareMenu::setUp() {
    const auto text = [this](const char* key) { return m_texts.text(QString::fromLatin1(key)); };
    m_headText = text("export_render_header");
    m_saveText = text("export_render_autosave");
    m_downloadHeadText = text("export_render_download_head");
    m_downloadText = text("export_render_download");
    m_exportHeadText = text("export_render_export_head");
    m_exportText = text("export_render_export");
    emit textsChanged();
}

void ShareMenu::setShown(bool shown) {
    if (shown == m_shown) return;
    m_shown = shown;
    emit shownChanged();
}

// look refers to one of the three look members and is changed in place; they share one signal.
void ShareMenu::setLook(QString& look, const QString& to) {
    if (look == to) return;
    look = to;
    emit looksChanged();
}

void ShareMenu::open() {
    m_shields.shieldBelowDialogs(true);
    setShown(true);
}

void ShareMenu::close() {
    m_shields.shieldBelowDialogs(false);
    setShown(false);
}

void ShareMenu::dismiss() {
    setLook(m_closeLook, QStringLiteral("inactive"));
    close();
}

void ShareMenu::render() {
    setLook(m_renderLook, QStringLiteral("inactive"));
    close();
    // Last, so that whoever takes the request finds the menu already closed.
    emit renderRequested();
}

void ShareMenu::serverExport() {
    setLook(m_exportLook, QStringLiteral("inactive"));
    close();
    emit serverExportRequested();
}

void ShareMenu::pressRender() {
    setLook(m_renderLook, QStringLiteral("down"));
}

void ShareMenu::pressExport() {
    setLook(m_exportLook, QStringLiteral("down"));
}

void ShareMenu::pressClose() {
    setLook(m_closeLook, QStringLiteral("down"));
}
