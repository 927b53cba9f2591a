#pragma once

#include <functional>

class Movra;

// Runs one callback a given number of display frames later; a new request replaces the pending
// one, whose callback is then never called.
class UtilFramePause {
public:
    ~UtilFramePause();
    void setParameters(Movra* controller);
    void pause(std::function<void()> callback, int frames = 3);
    bool pending() const { return bool(fCallBackFramePause); }

    int gFramePauseCount = 0;
    std::function<void()> fCallBackFramePause;

private:
    void onFrame();

    Movra* m_movra = nullptr;
    int m_handle = 0;
};
