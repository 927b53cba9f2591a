#pragma once

#include "MovraComponent.h"

// The server rendering panel. Its behaviour comes with its own change; until then it only shows and hides.
class MovraRenderVideo : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraRenderVideo(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

protected:
    void componentComplete() override;
};
