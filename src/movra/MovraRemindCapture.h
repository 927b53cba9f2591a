#pragma once

#include "MovraComponent.h"

// The capture reminder. Its behaviour comes with its own change; until then it only shows and hides.
class MovraRemindCapture : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraRemindCapture(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

protected:
    void componentComplete() override;
};
