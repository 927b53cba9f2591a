#pragma once

#include "MovraComponent.h"

// The capture screen. Its behaviour comes with its own change; until then it only shows and hides.
class MovraRecImage : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraRecImage(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void trySetUpRecorder();
    void closeRecorder();
    void clearOnionImage();

protected:
    void componentComplete() override;
};
