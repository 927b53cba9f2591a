#pragma once

#include "services/Overlays.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class Shields;
class Texts;

// The alert: one message by text key with OK and, unless asked without, Cancel. Its view shows
// it while shown, taps its buttons into ok() and cancel(), and takes Enter as OK.
class AlertOverlay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the studio")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)
    // Whether Cancel is shown beside OK.
    Q_PROPERTY(bool showsCancel READ showsCancel NOTIFY showsCancelChanged)
    // The height of the area the message is centred in (also when it is taller).
    Q_PROPERTY(int messageAreaHeight READ messageAreaHeight CONSTANT)
    // The buttons' looks: "inactive", "down" from a press until the alert closes by that button.
    Q_PROPERTY(QString okLook READ okLook NOTIFY looksChanged)
    Q_PROPERTY(QString cancelLook READ cancelLook NOTIFY looksChanged)
public:
    using Callback = Overlays::AlertCallback;
    static constexpr int MESSAGE_AREA_HEIGHT = 91;

    AlertOverlay(const Texts& texts, Shields& shields, QObject* parent = nullptr);

    // Shows the text of key; cancel "has_cancel" shows Cancel too. Replaces a pending alert.
    void alert(const QString& key, Callback callback = nullptr,
               const QString& cancel = QStringLiteral("has_cancel"));
    // The answers; they close the alert and then call its callback once. Without an alert
    // shown they do nothing.
    Q_INVOKABLE void ok();
    Q_INVOKABLE void cancel();
    // A finger came down on a button.
    Q_INVOKABLE void pressOk();
    Q_INVOKABLE void pressCancel();

    bool shown() const { return m_shown; }
    QString message() const { return m_message; }
    bool showsCancel() const { return m_showsCancel; }
    static int messageAreaHeight() { return MESSAGE_AREA_HEIGHT; }
    QString okLook() const { return m_okLook; }
    QString cancelLook() const { return m_cancelLook; }

signals:
    void shownChanged();
    void messageChanged();
    void showsCancelChanged();
    void looksChanged();

private:
    void close(bool ok);
    void setLook(QString& look, const QString& to);

    const Texts& m_texts;
    Shields& m_shields;
    Callback m_callback;
    QString m_message;
    bool m_shown = false;
    bool m_showsCancel = true;
    QString m_okLook = QStringLiteral("inactive");
    QString m_cancelLook = QStringLiteral("inactive");
};
