#pragma once

#include "MovraComponent.h"

// The voice recorder. Its behaviour comes with its own change; until then it only shows and hides.
class MovraRecSound : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraRecSound(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void trySetUpRecorder();

protected:
    void componentComplete() override;
};
