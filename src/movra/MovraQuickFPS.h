#pragma once

#include "MovraComponent.h"

// The frame-rate picker inside the studio menu. Behaviour comes with its own change; the
// interface is fixed here.
class MovraQuickFPS : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraQuickFPS(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    // The stored rate of a project that was set up; no report back.
    void setFPS(int fps);
};
