#pragma once

#include "ScrollSwipeBase.h"

// Vertical finger scrolling of a content container inside a mask (project list, film list).
// The container receives the touches and must not move with the content.
class ScrollSwipe : public ScrollSwipeBase {
public:
    ScrollSwipe() : ScrollSwipeBase(Axis::Y) {}
    void init(QQuickItem* container, QQuickItem* content, QQuickItem* mask) {
        attach(container, content, mask);
    }
};
