#include "MovraLoginField.h"

MovraLoginField::MovraLoginField(QQuickItem* parent) : QQuickItem(parent) {}

// The input holds its validator by a guarded pointer, so the rule may go first.
MovraLoginField::~MovraLoginField() = default;

void MovraLoginField::setLabel(const QString& label) {
    if (tTitle) tTitle->setProperty("text", label);
}

void MovraLoginField::setRule(LoginInputValidator::Kind kind) {
    if (!tText) return;
    auto rule = std::make_unique<LoginInputValidator>(kind);
    rule->setAccepted(text());
    tText->setProperty("validator", QVariant::fromValue<QValidator*>(rule.get()));
    m_rule = std::move(rule);
}

QString MovraLoginField::text() const {
    return tText ? tText->property("text").toString() : QString();
}

void MovraLoginField::setText(const QString& text) {
    if (!tText) return;
    if (m_rule) m_rule->setAccepted(text);
    tText->setProperty("text", text);
}
