#pragma once

#include <QtGlobal>

#include <functional>

// Where the mixed sound goes: a sink pulls stereo float frames at 44 100 Hz while it runs.
class SoundSink {
public:
    // Fills frames stereo frames at out; called on the sink's own thread.
    using Render = std::function<void(float* out, qint64 frames)>;

    virtual ~SoundSink() = default;
    virtual void start(Render render) = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};
