#pragma once

#include "MovraComponent.h"

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// The save-and-export menu over the studio page: it tells that films save themselves and leads
// to server rendering or to the online export, through the studio menu, which checks that the
// film has frames.
class MovraExpRenderMenu : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* tHead MEMBER tHead)
    Q_PROPERTY(QQuickItem* tSave MEMBER tSave)
    Q_PROPERTY(QQuickItem* tDownloadHead MEMBER tDownloadHead)
    Q_PROPERTY(QQuickItem* tDownload MEMBER tDownload)
    Q_PROPERTY(QQuickItem* tExportHead MEMBER tExportHead)
    Q_PROPERTY(QQuickItem* tExport MEMBER tExport)
    Q_PROPERTY(ButtonTouch* btnRender MEMBER btnRender)
    Q_PROPERTY(ButtonTouch* btnServerExport MEMBER btnServerExport)
    Q_PROPERTY(ButtonTouch* btnClose MEMBER btnClose)
public:
    explicit MovraExpRenderMenu(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void setParameters(Movra* controller) override;
    void openMenu();
    void closeMenu();
    void clickRender();
    void clickServerExport();

    QQuickItem* tHead = nullptr;
    QQuickItem* tSave = nullptr;
    QQuickItem* tDownloadHead = nullptr;
    QQuickItem* tDownload = nullptr;
    QQuickItem* tExportHead = nullptr;
    QQuickItem* tExport = nullptr;
    ButtonTouch* btnRender = nullptr;
    ButtonTouch* btnServerExport = nullptr;
    ButtonTouch* btnClose = nullptr;

protected:
    void componentComplete() override;
};
