#pragma once

#include "MovraComponent.h"

// The load queue with its progress bar and text. Its behaviour comes with its own change; until then it only shows and hides.
class MovraUtilLoad : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraUtilLoad(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

protected:
    void componentComplete() override;
};
