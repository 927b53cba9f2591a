#pragma once

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QValidator;

// One input of the login form: a label and a one-line text input.
class MovraLoginField : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* tTitle MEMBER tTitle)
    Q_PROPERTY(QQuickItem* tText MEMBER tText)
public:
    explicit MovraLoginField(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

    void setLabel(const QString& label);
    void setValidator(QValidator* validator);
    QString text() const;
    void setText(const QString& text);

    QQuickItem* tTitle = nullptr;
    QQuickItem* tText = nullptr;
};
