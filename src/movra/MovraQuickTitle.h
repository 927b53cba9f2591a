#pragma once

#include "MovraComponent.h"

// The title dialog. Its behaviour comes with its own change; until then it only shows and hides.
class MovraQuickTitle : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraQuickTitle(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

protected:
    void componentComplete() override;
};
