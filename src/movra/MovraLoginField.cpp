#include "MovraLoginField.h"

MovraLoginField::MovraLoginField(QQuickItem* parent) : QQuickItem(parent) {}

// The input holds its validator by a guarded pointer, so the rule may go first.
MovraLoginField::~MovraLoginField() = default;

void MovraLoginField::setLabel(const QString& label) {
    if (label == m_label) return;
    m_label = label;
    emit labelTextChanged();
}

void MovraLoginField::setRule(LoginInputValidator::Kind kind) {
    auto rule = std::make_unique<LoginInputValidator>(kind);
    rule->setAccepted(text());
    // The input lets go of the old rule (its binding moves on) before the rule is deleted.
    std::swap(m_rule, rule);
    emit ruleChanged();
}

QString MovraLoginField::text() const {
    return tText ? tText->property("text").toString() : QString();
}

void MovraLoginField::setText(const QString& text) {
    if (!tText) return;
    if (m_rule) m_rule->setAccepted(text);
    tText->setProperty("text", text);
}
