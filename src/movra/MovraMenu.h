#pragma once

#include "MovraComponent.h"

// The studio menu. Its behaviour comes with its own change; until then it only shows and hides.
class MovraMenu : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraMenu(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void showMenu();
    void hideMenu();
    void moveIn();
    void moveOut();

protected:
    void componentComplete() override;
};
