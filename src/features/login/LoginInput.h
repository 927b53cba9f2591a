#pragma once

#include "movra/LoginInputValidator.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

// One input of the login form (and the export's title): its label, its typing rule and what it
// holds. Its view (LoginField.qml) writes what is typed and whether the keyboard is in it, and
// takes the keyboard when asked.
class LoginInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its form")
    // The text the program placed: the input takes it on every placing, also the same again.
    Q_PROPERTY(QString startText READ startText NOTIFY startTextChanged)
    // What the input holds, as typed; the layout writes it on every change.
    Q_PROPERTY(QString typedText READ text WRITE setTypedText NOTIFY typedTextChanged)
    // Whether the keyboard types into the input; the layout writes it.
    Q_PROPERTY(bool typing READ hasKeyboard WRITE setTyping NOTIFY typingChanged)
    Q_PROPERTY(QString labelText READ labelText NOTIFY labelTextChanged)
    // The input's typing rule.
    Q_PROPERTY(QValidator* rule READ rule NOTIFY ruleChanged)
public:
    explicit LoginInput(QObject* parent = nullptr);
    ~LoginInput() override;

    void setLabel(const QString& label);
    QString labelText() const { return m_label; }
    QValidator* rule() const { return m_rule.get(); }
    // The characters that can be typed into the input.
    void setRule(LoginInputValidator::Kind kind);
    QString text() const;
    // Placed by the program: kept as it is, also characters that cannot be typed.
    void setText(const QString& text);
    QString startText() const { return m_startText; }
    void setTypedText(const QString& typed);
    // The keyboard types into the input (as a tap on it does), or no longer.
    void takeKeyboard();
    void releaseKeyboard();
    bool hasKeyboard() const { return m_typing; }
    void setTyping(bool typing);

signals:
    void labelTextChanged();
    void ruleChanged();
    void startTextChanged();
    void typedTextChanged();
    void typingChanged();
    // The input is to take the keyboard (wanted) or let go of it.
    void keyboardWanted(bool wanted);

private:
    QString m_label;
    QString m_startText;
    QString m_typed;
    bool m_typing = false;
    std::unique_ptr<LoginInputValidator> m_rule;
};
