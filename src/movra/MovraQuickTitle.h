#pragma once

#include "MovraComponent.h"
#include "QuickTitleValidator.h"

#include <QString>

#include <functional>

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The title dialog: a film's title is typed here when a film is made or renamed. It is modal
// (screener 1 blocks every touch behind it) and keeps one pending callback: opening it again
// replaces text and callback, and the replaced callback is never called.
class MovraQuickTitle : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* mcTitle MEMBER mcTitle)
    // The editable text field (a TextInput); the dialog gives it its typing rule.
    Q_PROPERTY(QQuickItem* tText MEMBER tText)
    Q_PROPERTY(ButtonTouch* btnOK MEMBER btnOK)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
    Q_PROPERTY(QString headText READ headText NOTIFY textsChanged)
    // The title's typing rule.
    Q_PROPERTY(QValidator* rule READ rule CONSTANT)
public:
    // Texts the layout binds to.
    QString headText() const { return m_headText; }
    QValidator* rule() { return &m_validator; }
    // The typed text and whether it was accepted (OK) or not (Cancel).
    using Callback = std::function<void(const QString& text, bool accepted)>;

    explicit MovraQuickTitle(QQuickItem* parent = nullptr);
    void setParameters(StudioContext* context) override;
    void openQuickTitle(const QString& title, Callback callback);
    // Enter in the field acts as OK.
    Q_INVOKABLE void clickOK();
    Q_INVOKABLE void clickCancel();

    QString text() const;
    bool isOpen() const { return isVisible(); }
    QQuickItem* mcTitle = nullptr;
    QQuickItem* tText = nullptr;
    ButtonTouch* btnOK = nullptr;
    ButtonTouch* btnCancel = nullptr;

protected:
    void componentComplete() override;

private:
    void close(ButtonTouch* button, bool accepted);

    QuickTitleValidator m_validator;
    Callback callBack;

signals:
    void textsChanged();

private:
    QString m_headText;
};
