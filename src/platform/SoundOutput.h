#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

class LibrarySound;

// The handle of one playing sound.
class SoundChannel {
public:
    virtual ~SoundChannel() = default;
    // Halts the sound at once; further calls do nothing.
    virtual void stop() = 0;
    // True until the sound has played out or was stopped.
    virtual bool isPlaying() const = 0;
    // Stereo frames of the sound handed to the output so far.
    virtual qint64 framesPlayed() const = 0;
};

// A sound whose samples the application supplies: once played, the output asks the reader again
// and again (on the UI thread, as queued events) for its next block. The reader appends stereo
// frames, each two floats (left, right) in -1..1 at 44 100 Hz. A block of fewer than
// `endBlockFrames` frames ends the sound once it has played; with no reader a request gets no
// frames. The reader may be changed or removed at any time, also from within a request.
class GeneratedSound {
public:
    using Reader = std::function<void(std::vector<float>& frames)>;
    static constexpr int endBlockFrames = 2048;

    virtual ~GeneratedSound() = default;
    virtual void setReader(Reader reader) = 0;
    // Starts the sound; its first request follows as an event of the UI thread.
    virtual std::shared_ptr<SoundChannel> play() = 0;
};

// Sound output: library sounds and generated sounds, mixed onto one output.
class SoundOutput {
public:
    static constexpr int rate = 44100;

    virtual ~SoundOutput() = default;
    // Plays a library sound once from its start; volume is a linear factor.
    virtual std::shared_ptr<SoundChannel> play(const LibrarySound& sound, double volume = 1.0) = 0;
    virtual std::unique_ptr<GeneratedSound> createGeneratedSound() = 0;
};
