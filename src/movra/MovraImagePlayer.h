#pragma once

#include "MovraComponent.h"

// The frame player. Its behaviour comes with its own change; until then it only shows and hides.
class MovraImagePlayer : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraImagePlayer(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

protected:
    void componentComplete() override;
};
