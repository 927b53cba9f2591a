#pragma once

#include <functional>

// Runs one callback a number of display frames later (the studio's way to let the wait overlay
// show before work that blocks); a new request replaces the pending one, whose callback is then
// never called.
class FrameDelay {
public:
    virtual ~FrameDelay() = default;
    virtual void pause(std::function<void()> callback, int frames = 3) = 0;
    virtual bool pending() const = 0;
};
