#pragma once

#include "LibrarySound.h"
#include "SoundOutput.h"

#include <QtGlobal>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The voices that sound at the moment and their sum. The UI thread adds voices and hands
// generated voices their finished blocks; the output side (the audio thread of a device, or
// the null sink's timer) only sums what is there. One mutex guards the voices; nothing else
// is shared between the two sides.
class SoundMixer {
public:
    // The part of a voice that its channel and the engine see.
    struct Voice {
        std::atomic<bool> finished{false};
        std::atomic<qint64> framesPlayed{0};
        // For generated voices: a request is on its way to the UI thread.
        std::atomic<bool> requestPending{false};
        // Generated voices keep their sound's reader state here (UI thread only).
        std::shared_ptr<void> generator;
    };
    using VoicePtr = std::shared_ptr<Voice>;
    // Asks the UI thread (as a queued event) for the next block of a generated voice.
    using RequestBlock = std::function<void(const VoicePtr&)>;

    // Queued frames below which a generated voice asks for its next block.
    static constexpr qint64 lowWaterFrames = 8192;

    explicit SoundMixer(RequestBlock requestBlock);

    VoicePtr addLibraryVoice(LibrarySound::Samples samples, float volume);
    VoicePtr addGeneratedVoice(std::shared_ptr<void> generator);
    // Hands a generated voice its next block. A block shorter than the end size ends the voice
    // once it has played. Blocks of a stopped voice are dropped. True when the voice still
    // wants more now.
    bool pushBlock(const VoicePtr& voice, std::vector<float>&& block);
    void stop(const VoicePtr& voice);
    void stopAll();
    int activeVoices() const;

    // Writes the sum of all voices into frames stereo frames of out (silence without voices).
    void render(float* out, qint64 frames);

private:
    struct Entry {
        VoicePtr voice;
        // Library voice.
        LibrarySound::Samples samples;
        float volume = 1.0f;
        qint64 position = 0; // frames
        // Generated voice.
        bool generated = false;
        bool ended = false;
        std::deque<std::vector<float>> blocks;
        qint64 blockPosition = 0; // frames into blocks.front()
        qint64 queuedFrames = 0;
    };
    static void mixLibrary(Entry& e, float* out, qint64 frames);
    static void mixGenerated(Entry& e, float* out, qint64 frames);
    static bool done(const Entry& e);
    bool wantsBlock(const Entry& e) const;

    RequestBlock m_requestBlock;
    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
};
