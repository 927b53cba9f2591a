#pragma once

#include "MovraComponent.h"

// The save-and-export menu. Its behaviour comes with its own change; until then it only shows and hides.
class MovraExpRenderMenu : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraExpRenderMenu(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

protected:
    void componentComplete() override;
};
