#pragma once

#include "SoundSink.h"

#include <QString>

#include <memory>

// The sink on an audio output device (QAudioSink, pulled from its own thread). When the device
// fails to open or fails while running, output goes on in a null sink at real-time rate, so
// sounds still end in time.
class SoundDeviceSink : public SoundSink {
public:
    // The default output device, or a null sink when the system has no output device.
    static std::unique_ptr<SoundSink> createDefault();

    // The output device with this description, or the default one when empty.
    explicit SoundDeviceSink(const QString& deviceDescription = QString());
    ~SoundDeviceSink() override;

    void start(Render render) override;
    void stop() override;
    bool isRunning() const override;
    // The description of the device in use; empty when output went to the null sink.
    QString deviceDescription() const;

private:
    class Impl;
    std::unique_ptr<Impl> d;
};
