#pragma once

#include "Clock.h"
#include "SoundOutput.h"
#include "SoundSink.h"

#include <QObject>

#include <memory>

class SoundMixer;

// Sound output on one sink: library sounds and generated sounds are voices of one mixer. The
// sample requests of generated sounds are served on the thread of the engine (the UI thread)
// as queued events; the sink's side only sums finished blocks. The sink runs while something
// sounds and is stopped after a second of silence. Given a clock, that second is counted on it
// (the manual clock of tests, which then drives a null sink too); otherwise on the system's.
class SoundEngine : public QObject, public SoundOutput {
    Q_OBJECT
public:
    explicit SoundEngine(std::unique_ptr<SoundSink> sink, Clock* clock = nullptr, QObject* parent = nullptr);
    ~SoundEngine() override;

    std::shared_ptr<SoundChannel> play(const LibrarySound& sound, double volume = 1.0) override;
    std::unique_ptr<GeneratedSound> createGeneratedSound() override;

    // Stops every sound.
    void stopAll();
    int activeVoices() const;
    SoundSink& sink() { return *m_sink; }

private:
    class Generated;
    struct GeneratorState;
    void serve(const std::shared_ptr<void>& voice);
    void ensureRunning();
    void stopWhenIdle();

    std::shared_ptr<SoundMixer> m_mixer;
    std::unique_ptr<SoundSink> m_sink;
    std::unique_ptr<ClockTimer> m_idleTimer;
    bool m_activeSinceCheck = false;
};
