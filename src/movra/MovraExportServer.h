#pragma once

#include "MovraComponent.h"

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The online export screen over the studio page. It opens with its title and instructions
// and closes with Cancel, giving the studio menu and the strip back; the login and the rebuilding
// of the project on the server come with their own change, so no OK is offered.
class MovraExportServer : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* tHead MEMBER tHead)
    Q_PROPERTY(QQuickItem* tText MEMBER tText)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
public:
    explicit MovraExportServer(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void setParameters(Movra* controller) override;
    void openExport();
    void closeExport();

    bool isClosed = true;
    QQuickItem* tHead = nullptr;
    QQuickItem* tText = nullptr;
    ButtonTouch* btnCancel = nullptr;

protected:
    void componentComplete() override;
};
