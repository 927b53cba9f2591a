#include "MovraLoginField.h"

#include <QValidator>

void MovraLoginField::setLabel(const QString& label) {
    if (tTitle) tTitle->setProperty("text", label);
}

void MovraLoginField::setValidator(QValidator* validator) {
    if (tText) tText->setProperty("validator", QVariant::fromValue(validator));
}

QString MovraLoginField::text() const {
    return tText ? tText->property("text").toString() : QString();
}

void MovraLoginField::setText(const QString& text) {
    if (tText) tText->setProperty("text", text);
}
