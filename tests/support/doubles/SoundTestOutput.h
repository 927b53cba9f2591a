#pragma once

#include "platform/LibrarySound.h"
#include "platform/SoundOutput.h"

#include <QString>

#include <memory>
#include <vector>

// A sound output driven by the test: it records the library sounds played, and the test pulls
// the blocks of the generated sound itself, so playback is checked sample by sample without
// waiting for a device.
class SoundTestOutput : public SoundOutput {
public:
    struct Channel : SoundChannel {
        bool playing = true;
        void stop() override { playing = false; }
        bool isPlaying() const override { return playing; }
        qint64 framesPlayed() const override { return 0; }
    };
    struct Played {
        QString name;
        double volume = 0;
        qint64 frames = 0;
        std::shared_ptr<Channel> channel;
    };

    std::shared_ptr<SoundChannel> play(const LibrarySound& sound, double volume) override {
        auto channel = std::make_shared<Channel>();
        played.push_back({sound.name(), volume, sound.frameCount(), channel});
        return channel;
    }

    std::unique_ptr<GeneratedSound> createGeneratedSound() override {
        return std::make_unique<Generated>(*this);
    }

    // The next block of the generated sound (interleaved stereo); empty when it has no reader.
    std::vector<float> pull() {
        std::vector<float> frames;
        if (reader) {
            GeneratedSound::Reader current = reader; // the reader may detach itself
            current(frames);
        }
        return frames;
    }

    std::vector<Played> played;
    GeneratedSound::Reader reader;
    std::shared_ptr<Channel> generatedChannel;
    int generatedPlays = 0;

private:
    class Generated : public GeneratedSound {
    public:
        explicit Generated(SoundTestOutput& output) : m_output(output) {}
        void setReader(Reader r) override { m_output.reader = std::move(r); }
        std::shared_ptr<SoundChannel> play() override {
            m_output.generatedChannel = std::make_shared<Channel>();
            ++m_output.generatedPlays;
            return m_output.generatedChannel;
        }

    private:
        SoundTestOutput& m_output;
    };
};
