#pragma once

#include "MovraComponent.h"

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The server rendering screen over the studio page. It opens with its title and instructions
// and closes with Cancel, giving the studio menu and the strip back; the run that uploads the
// film and the download of the finished film come with their own change, so no OK is offered.
class MovraRenderVideo : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* tHead MEMBER tHead)
    Q_PROPERTY(QQuickItem* tText MEMBER tText)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
public:
    explicit MovraRenderVideo(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void setParameters(Movra* controller) override;
    void openRender();
    void closeRender();

    bool isClosed = true;
    QQuickItem* tHead = nullptr;
    QQuickItem* tText = nullptr;
    ButtonTouch* btnCancel = nullptr;

protected:
    void componentComplete() override;
};
