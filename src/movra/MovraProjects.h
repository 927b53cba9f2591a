#pragma once

#include "MovraComponent.h"

// The projects screen. Its behaviour comes with its own change; until then it only shows and hides.
class MovraProjects : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraProjects(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

protected:
    void componentComplete() override;
};
