#pragma once

#include "MovraComponent.h"

// The background track picker. Its behaviour comes with its own change; until then it only shows and hides.
class MovraSelectSound : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraSelectSound(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

protected:
    void componentComplete() override;
};
