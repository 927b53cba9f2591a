#pragma once

#include "MovraComponent.h"

// The login panel. Its behaviour comes with its own change; until then it only shows and hides.
class MovraLogin : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraLogin(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

protected:
    void componentComplete() override;
};
