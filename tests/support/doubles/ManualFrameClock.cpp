/*
 * Emits frame() on demand, each emission within its own EventGuard::run.
 */
#include "ManualFrameClock.h"

#include "platform/EventGuard.h"

void ManualFrameClock::tick(int frames) {
    for (int i = 0; i < frames; ++i)
        EventGuard::run([this] { emit frame(); });
}
