#pragma once

#include "MovraComponent.h"

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The tutorial films page. For now it shows its heading and leaves through btnClose.
class MovraInspiration : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(ButtonTouch* btnClose MEMBER btnClose)
    Q_PROPERTY(QQuickItem* tHeader MEMBER tHeader)
public:
    explicit MovraInspiration(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void setParameters(Movra* controller) override;
    void openInspiration();
    void closeInspiration();

    ButtonTouch* btnClose = nullptr;
    QQuickItem* tHeader = nullptr;

protected:
    void componentComplete() override;
};
