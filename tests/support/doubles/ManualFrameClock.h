#pragma once

#include "platform/FrameClock.h"

// Frames advanced by hand, for tests and the screenshot tour.
class ManualFrameClock : public FrameClock {
    Q_OBJECT
public:
    using FrameClock::FrameClock;
    void tick(int frames = 1);
};
