#pragma once

#include "LoginInputValidator.h"

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

// One input of the login form: a label and a one-line text input.
class MovraLoginField : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* tTitle MEMBER tTitle)
    Q_PROPERTY(QQuickItem* tText MEMBER tText)
public:
    explicit MovraLoginField(QQuickItem* parent = nullptr);
    ~MovraLoginField() override;

    void setLabel(const QString& label);
    // The characters that can be typed into the input.
    void setRule(LoginInputValidator::Kind kind);
    QString text() const;
    // Placed by the program: kept as it is, also characters that cannot be typed.
    void setText(const QString& text);

    QQuickItem* tTitle = nullptr;
    QQuickItem* tText = nullptr;

private:
    std::unique_ptr<LoginInputValidator> m_rule;
};
