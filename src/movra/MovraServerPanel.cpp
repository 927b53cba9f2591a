#include "MovraServerPanel.h"

#include "Movra.h"
#include "MovraUtilWait.h"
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
    const Platform& platform = movra->platform();
    if (platform.http && platform.clock)
        server = std::make_unique<StudioServerClient>(*platform.http, *platform.clock,
                                                      movra->SERVER_SCRIPT_PATH, movra->mcDebug);
    setTexts(movra->localText.getTekst(headerKey), m_infoText, m_progressText);
    if (btnOK) btnOK->init([this](const QVariant&) {
        btnOK->setState(ButtonTouch::INACTIVE);
        clickOK();
    });
    if (btnCancel) btnCancel->init([this](const QVariant&) {
        btnCancel->setState(ButtonTouch::INACTIVE);
        clickCancel();
    });
}

void MovraServerPanel::openPanel(const QString& infoKey) {
    isClosed = false;
    showButtons(true, true);
    setTexts(m_headText, WebVersionAddress::inText(movra->localText.getTekst(infoKey), movra->platform().serverBase),
             QString());
    movra->mcClickScreener->setVisible(true);
    setVisible(true);
}

void MovraServerPanel::closePanel() {
    isClosed = true;
    // Closing ends the run: its replies stay foreign after the screen is opened again.
    ++gRun;
    movra->mcClickScreener->setVisible(false);
    emit closed();
    setVisible(false);
    movra->mcWait->wait(false);
}

void MovraServerPanel::setInfo(const QString& key) {
    setTexts(m_headText, WebVersionAddress::inText(movra->localText.getTekst(key), movra->platform().serverBase),
             m_progressText);
}

void MovraServerPanel::setProgress(const QString& key, const QString& suffix) {
    QString line = movra->localText.getTekst(key);
    if (!suffix.isEmpty()) line += QLatin1Char(' ') + suffix;
    setTexts(m_headText, m_infoText, line);
}

void MovraServerPanel::setTexts(const QString& head, const QString& info, const QString& progress) {
    if (head == m_headText && info == m_infoText && progress == m_progressText) return;
    m_headText = head;
    m_infoText = info;
    m_progressText = progress;
    emit textsChanged();
}

void MovraServerPanel::showButtons(bool ok, bool cancel) {
    if (btnOK) btnOK->setVisible(ok);
    if (btnCancel) btnCancel->setVisible(cancel);
}

std::optional<QByteArray> MovraServerPanel::frameToSend(int imageId, const char* tag) {
    std::optional<QByteArray> jpeg = movra->projectStore().getImageByteArrayByID(imageId);
    if (jpeg && !jpeg->isEmpty()) return jpeg;
    if (movra->mcDebug) movra->mcDebug->error(QString::fromLatin1(tag) + " frame file missing", imageId);
    return std::nullopt;
}
