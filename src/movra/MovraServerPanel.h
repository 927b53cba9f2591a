#pragma once

#include "MovraComponent.h"

#include <QString>

class ButtonTouch;

Q_MOC_INCLUDE("global/ButtonTouch.h")

// What the two server screens over the studio page share: a heading, an instruction text and
// Cancel. Open, it is modal behind the click screener; closing gives the studio menu and the
// strip back.
class MovraServerPanel : public MovraComponent {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QQuickItem* tHead MEMBER tHead)
    Q_PROPERTY(QQuickItem* tText MEMBER tText)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
public:
    explicit MovraServerPanel(QQuickItem* parent = nullptr) : MovraComponent(parent) {}

    bool isClosed = true;
    QQuickItem* tHead = nullptr;
    QQuickItem* tText = nullptr;
    ButtonTouch* btnCancel = nullptr;

protected:
    void componentComplete() override;
    // The heading's text key; Cancel closes the panel.
    void setUpPanel(const QString& headerKey);
    void openPanel(const QString& infoKey);
    void closePanel();
};
