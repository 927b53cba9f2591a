#pragma once

#include "MovraComponent.h"

// The online export panel. Its behaviour comes with its own change; until then it only shows and hides.
class MovraExportServer : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraExportServer(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

protected:
    void componentComplete() override;
};
