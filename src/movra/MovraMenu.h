#pragma once

#include "MovraComponent.h"

class MovraQuickFPS;

Q_MOC_INCLUDE("movra/MovraQuickFPS.h")

// The studio menu. Behaviour comes with its own change; the interface is fixed here.
class MovraMenu : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MovraQuickFPS* mcQuickFPS MEMBER mcQuickFPS)
public:
    explicit MovraMenu(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void showMenu();
    void hideMenu();
    void moveIn();
    void moveOut();
    void clickRender();
    void clickServerExport();
    void playProjectDone();
    void recordSoundDone();

    // True once the panel has settled rolled down; false from the start of every gesture.
    bool isDocked = false;
    MovraQuickFPS* mcQuickFPS = nullptr;

protected:
    void componentComplete() override;
};
