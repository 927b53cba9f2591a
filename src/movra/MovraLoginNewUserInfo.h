#pragma once

#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The rights notice that a new user reads before the account is made: four texts, OK and Cancel.
// The form says when it shows (MovraLogin::showsNotice).
class MovraLoginNewUserInfo : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // Its four texts, for the layout to bind to.
    Q_PROPERTY(QStringList texts READ texts NOTIFY textsChanged)
    Q_PROPERTY(ButtonTouch* btnOK MEMBER btnOK)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
public:
    explicit MovraLoginNewUserInfo(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    QStringList texts() const { return m_texts; }
    void setTexts(const QStringList& texts) {
        if (texts == m_texts) return;
        m_texts = texts;
        emit textsChanged();
    }

    ButtonTouch* btnOK = nullptr;
    ButtonTouch* btnCancel = nullptr;

signals:
    void textsChanged();

private:
    QStringList m_texts;
};
