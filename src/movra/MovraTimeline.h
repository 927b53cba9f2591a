#pragma once

#include "MovraComponent.h"

// The timeline strip. Its behaviour comes with its own change; until then it only shows and hides.
class MovraTimeline : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit MovraTimeline(QQuickItem* parent = nullptr) : MovraComponent(parent) {}
    void showTimeline();
    void hideTimeline();
    void clearTimeline();

protected:
    void componentComplete() override;
};
