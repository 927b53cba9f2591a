/*
 * Shows one alert at a time and returns its answer through a callback. alert() fills in the
 * message and raises the shield below the dialogs; OK and Cancel both end in close(), which lowers
 * it again and reports true or false.
 */
#include "AlertOverlay.h"

#include "services/Shields.h"
#include "services/Texts.h"

AlertOverlay::AlertOverlay(const Texts& texts, Shields& shields, QObject* parent)
    : QObject(parent), m_texts(texts), m_shields(shields) {}

void AlertOverlay::alert(const QString& key, Callback callback, const QString& cancel) {
    const QString message = m_texts.text(key);
    if (message != m_message) {
        m_message = message;
        emit messageChanged();
    }
    // An alert that replaces one still shown drops the earlier callback without calling it.
    m_callback = std::move(callback);
    m_shields.shieldBelowDialogs(true);
    const bool withCancel = cancel == QLatin1String("has_cancel");
    if (withCancel != m_showsCancel) {
        m_showsCancel = withCancel;
        emit showsCancelChanged();
    }
    if (!m_shown) {
        m_shown = true;
        emit shownChanged();
    }
}

void AlertOverlay::setLook(QString& look, const QString& to) {
    if (look == to) return;
    look = to;
    emit looksChanged();
}

void AlertOverlay::pressOk() {
    setLook(m_okLook, QStringLiteral("down"));
}

void AlertOverlay::pressCancel() {
    setLook(m_cancelLook, QStringLiteral("down"));
}

void AlertOverlay::close(bool ok) {
    if (!m_shown) return;
    // The button that answered goes back to its plain look; the other keeps what it shows.
    setLook(ok ? m_okLook : m_cancelLook, QStringLiteral("inactive"));
    m_shields.shieldBelowDialogs(false);
    m_shown = false;
    emit shownChanged();
    // The alert is already closed and its callback moved out, so the callback may open the next
    // alert without losing it.
    auto callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback) callback(ok);
}

void AlertOverlay::ok() {
    close(true);
}

void AlertOverlay::cancel() {
    close(false);
}
