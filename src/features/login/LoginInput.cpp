#include "LoginInput.h"

LoginInput::LoginInput(QObject* parent) : QObject(parent) {}

// The input holds its validator by a guarded pointer, so the rule may go first.
LoginInput::~LoginInput() = default;

void LoginInput::setLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    emit labelTextChanged();
}

void LoginInput::setRule(LoginInputValidator::Kind kind) {
    auto rule = std::make_unique<LoginInputValidator>(kind);
    rule->setAccepted(text());
    // The input lets go of the old rule (its binding moves on) before the rule is deleted.
    std::swap(m_rule, rule);
    emit ruleChanged();
}

QString LoginInput::text() const {
    return m_typed;
}

void LoginInput::setText(const QString& text) {
    if (m_rule) m_rule->setAccepted(text);
    m_startText = text;
    setTypedText(text);
    emit startTextChanged();
}

void LoginInput::setTypedText(const QString& typed) {
    if (typed == m_typed) return;
    m_typed = typed;
    emit typedTextChanged();
}

void LoginInput::takeKeyboard() {
    emit keyboardWanted(true);
}

void LoginInput::releaseKeyboard() {
    emit keyboardWanted(false);
}

void LoginInput::setTyping(bool typing) {
    if (typing == m_typing) return;
    m_typing = typing;
    emit typingChanged();
}
