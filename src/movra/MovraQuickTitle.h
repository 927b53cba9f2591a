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
    // The field's text when the dialog opens: each opening announces it (also the same text
    // again), the field takes it, and then, on opened, the keyboard and the cursor at its end.
    Q_PROPERTY(QString startText READ startText NOTIFY startTextChanged)
    // What the field holds, as typed; the layout writes it on every change.
    Q_PROPERTY(QString typedText READ text WRITE setTypedText NOTIFY typedTextChanged)
    // Whether the field is being typed into; the field lets go of the keyboard when it ends.
    Q_PROPERTY(bool editing READ isOpen NOTIFY editingChanged)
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

    QString startText() const { return m_startText; }
    QString text() const { return m_typed; }
    void setTypedText(const QString& typed);
    bool isOpen() const { return m_open; }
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
    void startTextChanged();
    void opened();
    void typedTextChanged();
    void editingChanged();

private:
    QString m_headText;
    QString m_startText;
    QString m_typed;
    bool m_open = false;
};
