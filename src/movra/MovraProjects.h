#pragma once

#include "MovraComponent.h"

// The projects screen. Behaviour comes with its own change; the interface is fixed here.
class MovraProjects : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraProjects(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    // Builds the list and shows the screen over the studio page.
    void openProjects();

protected:
    void componentComplete() override;
};
