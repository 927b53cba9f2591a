/*
 * Carries the shared part of the server screens: opening and closing, texts, buttons, and the
 * check that ties replies to a run. A screen calls setUpPanel once its context is set, then
 * openPanel, and takes a number from beginRun for each run. Closing raises that number and marks
 * the panel closed, which makes outstanding replies stale. Text and button changes go through
 * setTexts and showButtons, which signal the layout only on a real change.
 */
#include "MovraServerPanel.h"

#include "StudioContext.h"
#include "WebVersionAddress.h"
#include "global/ButtonTouch.h"
#include "global/DebugExtended.h"
#include "global/StudioServerClient.h"
#include "platform/Clip.h"

MovraServerPanel::MovraServerPanel(QQuickItem* parent) : MovraComponent(parent) {}

MovraServerPanel::~MovraServerPanel() = default;

void MovraServerPanel::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraServerPanel::setUpPanel(const QString& headerKey) {
    const Platform& platform = studio->platform();
    // The client needs both services; when one is absent, server is left as it was, which is null
    // at first.
    if (platform.http && platform.clock)
        server = std::make_unique<StudioServerClient>(*platform.http, *platform.clock,
                                                      studio->addresses().script, studio->debugConsole());
    setTexts(studio->localText().getTekst(headerKey), m_infoText, m_progressText);
    if (btnOK)
        btnOK->init([this](const QVariant&) {
            // Reset before the handler runs, because the handler may close the panel or start a
            // run.
            btnOK->setState(ButtonTouch::INACTIVE);
            clickOK();
        });
    if (btnCancel)
        btnCancel->init([this](const QVariant&) {
            btnCancel->setState(ButtonTouch::INACTIVE);
            clickCancel();
        });
}

void MovraServerPanel::openPanel(const QString& infoKey) {
    isClosed = false;
    // A previous run may have hidden a button, so both come back, and its progress line is cleared
    // below.
    showButtons(true, true);
    setTexts(m_headText,
             WebVersionAddress::inText(studio->localText().getTekst(infoKey), studio->platform().serverBase),
             QString());
    studio->shieldBelowDialogs(true);
    setVisible(true);
}

void MovraServerPanel::closePanel() {
    isClosed = true;
    // Closing ends the run: its replies stay foreign after the screen is opened again.
    ++gRun;
    studio->shieldBelowDialogs(false);
    emit closed();
    setVisible(false);
    // A run cancelled half-way has left the wait overlay on, and its late replies are ignored, so
    // nothing else would take it off.
    studio->wait(false);
}

void MovraServerPanel::setInfo(const QString& key) {
    setTexts(m_headText,
             WebVersionAddress::inText(studio->localText().getTekst(key), studio->platform().serverBase),
             m_progressText);
}

void MovraServerPanel::setProgress(const QString& key, const QString& suffix) {
    QString line = studio->localText().getTekst(key);
    if (!suffix.isEmpty()) line += QLatin1Char(' ') + suffix;
    setTexts(m_headText, m_infoText, line);
}

void MovraServerPanel::setTexts(const QString& head, const QString& info, const QString& progress) {
    // One signal covers all three texts, so a call that changes nothing stays silent.
    if (head == m_headText && info == m_infoText && progress == m_progressText) return;
    m_headText = head;
    m_infoText = info;
    m_progressText = progress;
    emit textsChanged();
}

void MovraServerPanel::showButtons(bool ok, bool cancel) {
    if (ok == m_showsOK && cancel == m_showsCancel) return;
    m_showsOK = ok;
    m_showsCancel = cancel;
    emit shownButtonsChanged();
}

std::optional<QByteArray> MovraServerPanel::frameToSend(int imageId, const char* tag) {
    std::optional<QByteArray> jpeg = studio->projectStore().getImageByteArrayByID(imageId);
    if (jpeg && !jpeg->isEmpty()) return jpeg;
    if (studio->debugConsole())
        studio->debugConsole()->error(QString::fromLatin1(tag) + " frame file missing", imageId);
    return std::nullopt;
}
