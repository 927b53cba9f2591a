#pragma once

#include "MovraComponent.h"

#include <functional>

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The alert overlay: one message by text key with OK and, optionally, Cancel; Enter acts as OK.
class MovraUtilAlert : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ButtonTouch* btnOK MEMBER btnOK)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
    Q_PROPERTY(QString message READ message NOTIFY textsChanged)
    // The height of the area the message is centred in (also when it is taller).
    Q_PROPERTY(int messageAreaHeight READ messageAreaHeight CONSTANT)
    // Whether Cancel is shown beside OK.
    Q_PROPERTY(bool showsCancel READ showsCancel NOTIFY showsCancelChanged)
public:
    // Texts the layout binds to.
    QString message() const { return m_message; }
    static constexpr int MESSAGE_AREA_HEIGHT = 91;
    static int messageAreaHeight() { return MESSAGE_AREA_HEIGHT; }
    using Callback = std::function<void(bool ok)>;

    explicit MovraUtilAlert(QQuickItem* parent = nullptr);
    ~MovraUtilAlert() override;
    void setParameters(StudioContext* context) override;

    void alert(const QString& key, Callback callback = nullptr,
               const QString& cancel = QStringLiteral("has_cancel"));
    void alertActive(bool on);
    void clickOK();
    void clickCancel();
    bool isShown() const { return isVisible(); }
    bool showsCancel() const { return m_showsCancel; }

    ButtonTouch* btnOK = nullptr;
    ButtonTouch* btnCancel = nullptr;

protected:
    void componentComplete() override;

private:
    void close(ButtonTouch* button, bool ok);

    Callback m_callback;
    int m_keyHandle = 0;

signals:
    void textsChanged();
    void showsCancelChanged();

private:
    QString m_message;
    bool m_showsCancel = true;
};
