#pragma once

// Header only: for test programs that link the test doubles (the manual clock) beside the core.

#include "core/TestApp.h"
#include "doubles/ManualClock.h"
#include "platform/SoundEngine.h"
#include "platform/SoundNullSink.h"

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace vidora::test {

// The sound engine on a capturing null sink, both on a manual clock: sound time moves only when
// the test moves it, and the engine's block requests are served between the sink's ticks.
struct ManualSoundEngine {
    ManualSoundEngine() {
        ensureApp();
        auto owned = std::make_unique<SoundNullSink>(&clock);
        sink = owned.get();
        sink->setCapture(true);
        engine = std::make_unique<SoundEngine>(std::move(owned), &clock);
    }
    // Moves sound time on in 10 ms steps, handling the queued requests before each, until
    // pred() holds or boundMs of sound time have passed; returns pred().
    bool playUntil(const std::function<bool()>& pred, int boundMs = 5000) {
        for (int ms = 0;; ms += 10) {
            QCoreApplication::processEvents();
            if (pred()) return true;
            if (ms >= boundMs) return false;
            clock.advance(10);
        }
    }
    ManualClock clock;
    SoundNullSink* sink;
    std::unique_ptr<SoundEngine> engine;
};

} // namespace vidora::test
