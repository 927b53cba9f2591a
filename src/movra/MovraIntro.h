#pragma once

#include "MovraComponent.h"

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The start page: the intro film, the user's films as tiles, "LAV NY FILM" and "TIPS & TRICKS".
class MovraIntro : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* mcVideoContainer MEMBER mcVideoContainer)
    Q_PROPERTY(ButtonTouch* btnPlay MEMBER btnPlay)
    Q_PROPERTY(ButtonTouch* btnAddProject MEMBER btnAddProject)
    Q_PROPERTY(ButtonTouch* btnInspiration MEMBER btnInspiration)
    Q_PROPERTY(QQuickItem* tProjectsHeader MEMBER tProjectsHeader)
    Q_PROPERTY(QQuickItem* mcContent MEMBER mcContent)
    Q_PROPERTY(QQuickItem* mcMask MEMBER mcMask)
public:
    static constexpr int VID_WIDTH = 1024;
    static constexpr int VID_HEIGHT = 576;

    explicit MovraIntro(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void setParameters(Movra* controller) override;
    void openIntro();
    void closeIntro();

    QQuickItem* mcVideoContainer = nullptr;
    ButtonTouch* btnPlay = nullptr;
    ButtonTouch* btnAddProject = nullptr;
    ButtonTouch* btnInspiration = nullptr;
    QQuickItem* tProjectsHeader = nullptr;
    QQuickItem* mcContent = nullptr;
    QQuickItem* mcMask = nullptr;

protected:
    void componentComplete() override;

private:
    void clickInspiration();
};
