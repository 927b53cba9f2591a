#pragma once

#include "MovraServerPanel.h"

// The server rendering screen over the studio page. The run that uploads the film and the
// download of the finished film come with their own change, so no OK is offered yet.
class MovraRenderVideo : public MovraServerPanel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraRenderVideo(QQuickItem* parent = nullptr) : MovraServerPanel(parent) {}
    void setParameters(Movra* controller) override;
    void openRender();
    void closeRender();
};
