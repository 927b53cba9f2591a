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
    Q_PROPERTY(QQuickItem* tText MEMBER tText)
    Q_PROPERTY(QString labelText READ labelText NOTIFY labelTextChanged)
    // The input's typing rule.
    Q_PROPERTY(QValidator* rule READ rule NOTIFY ruleChanged)
public:
    explicit MovraLoginField(QQuickItem* parent = nullptr);
    ~MovraLoginField() override;

    void setLabel(const QString& label);
    QString labelText() const { return m_label; }
    QValidator* rule() const { return m_rule.get(); }
    // The characters that can be typed into the input.
    void setRule(LoginInputValidator::Kind kind);
    QString text() const;
    // Placed by the program: kept as it is, also characters that cannot be typed.
    void setText(const QString& text);

    QQuickItem* tText = nullptr;

signals:
    void labelTextChanged();
    void ruleChanged();

private:
    QString m_label;
    std::unique_ptr<LoginInputValidator> m_rule;
};
