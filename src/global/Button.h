#pragma once

#include "ButtonTouch.h"

// The button for a pointer that can hover: adds the "over" look and the hand cursor.
class Button : public ButtonTouch {
    Q_OBJECT
    QML_ELEMENT
public:
    static inline const QString OVER = QStringLiteral("over");
    explicit Button(QQuickItem* parent = nullptr);

protected:
    void attachHandlers(Stage& stage) override;
};
