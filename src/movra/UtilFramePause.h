#pragma once

#include "services/FrameDelay.h"

#include <functional>

class Stage;

// Runs one callback a given number of display frames later; a new request replaces the pending
// one, whose callback is then never called.
class UtilFramePause : public FrameDelay {
public:
    ~UtilFramePause() override;
    void setParameters(Stage* stage);
    void pause(std::function<void()> callback, int frames = 3) override;
    bool pending() const override { return bool(fCallBackFramePause); }

    int gFramePauseCount = 0;
    std::function<void()> fCallBackFramePause;

private:
    void onFrame();

    Stage* m_stage = nullptr;
    int m_handle = 0;
};
