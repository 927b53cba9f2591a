#pragma once

#include "MovraComponent.h"

class Clip;

Q_MOC_INCLUDE("platform/Clip.h")

// The wait overlay: a spinner and "Vent venligst..." over a click screener.
class MovraUtilWait : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* tText MEMBER tText)
    Q_PROPERTY(Clip* mcTimer MEMBER mcTimer)
public:
    explicit MovraUtilWait(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void setParameters(Movra* controller) override;
    void wait(bool on);

    QQuickItem* tText = nullptr;
    Clip* mcTimer = nullptr;

protected:
    void componentComplete() override;
};
