#pragma once

#include "ScrollSwipeBase.h"

// Horizontal finger scrolling of a content container inside a mask (the intro's project row).
// The container receives the touches and must not move with the content.
class ScrollSwipeV : public ScrollSwipeBase {
public:
    ScrollSwipeV() : ScrollSwipeBase(Axis::X) {}
    void init(QQuickItem* container, QQuickItem* content, QQuickItem* mask) {
        attach(container, content, mask);
    }
};
