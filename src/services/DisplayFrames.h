#pragma once

#include <functional>

// The studio's one display-frame clock: listeners run once per display frame, in the order they
// were added.
class DisplayFrames {
public:
    virtual ~DisplayFrames() = default;
    // Returns a handle for removeFrameListener; removing an unknown handle is harmless.
    virtual int addFrameListener(std::function<void()> listener) = 0;
    virtual void removeFrameListener(int handle) = 0;
};
