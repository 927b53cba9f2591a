/*
 * Sums the playing voices into one stereo float buffer. The entries sit behind one mutex, while
 * callers hold the shared Voice and follow its progress through atomics. A library voice is read
 * straight from its samples; a generated voice runs in a loop, where a request goes out, pushBlock
 * queues the answer, and render drains it and asks again when the queue runs low. requestPending
 * keeps a second request from going out before the first is answered.
 */
#include "SoundMixer.h"

#include <algorithm>
#include <cstring>

SoundMixer::SoundMixer(RequestBlock requestBlock) : m_requestBlock(std::move(requestBlock)) {}

SoundMixer::VoicePtr SoundMixer::addLibraryVoice(LibrarySound::Samples samples, float volume) {
    auto voice = std::make_shared<Voice>();
    // Less than one stereo frame gives a voice that is already finished and never enters the list,
    // so the caller still gets a usable handle.
    if (!samples || samples->size() < 2) {
        voice->finished = true;
        return voice;
    }
    Entry e;
    e.voice = voice;
    e.samples = std::move(samples);
    e.volume = volume;
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(e));
    return voice;
}

SoundMixer::VoicePtr SoundMixer::addGeneratedVoice(std::shared_ptr<void> generator) {
    auto voice = std::make_shared<Voice>();
    voice->generator = std::move(generator);
    // Set before the entry becomes visible to render, which would otherwise find an empty queue
    // and send a second request.
    voice->requestPending = true;
    Entry e;
    e.voice = voice;
    e.generated = true;
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back(std::move(e));
    }
    // The first request goes out at once; the reader's started callback hangs on it.
    m_requestBlock(voice);
    return voice;
}

bool SoundMixer::pushBlock(const VoicePtr& voice, std::vector<float>&& block) {
    std::lock_guard lock(m_mutex);
    voice->requestPending = false;
    auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.voice == voice; });
    // The voice was stopped or has ended since the request went out, so its late block is dropped.
    if (it == m_entries.end()) return false;
    // A trailing half frame is cut off: 4095 floats make 2047 frames, which is below the end size
    // and ends the voice.
    const qint64 frames = qint64(block.size() / 2);
    block.resize(size_t(frames) * 2);
    if (frames < GeneratedSound::endBlockFrames) it->ended = true;
    if (frames > 0) {
        it->queuedFrames += frames;
        it->blocks.push_back(std::move(block));
    }
    if (done(*it)) {
        it->voice->finished = true;
        m_entries.erase(it);
        return false;
    }
    const bool more = wantsBlock(*it);
    // A true result counts as the next request, so render stays quiet until the caller pushes
    // again. With blocks of 2048 frames and no playback in between, the fourth reaches 8192 and
    // returns false.
    if (more) voice->requestPending = true;
    return more;
}

void SoundMixer::stop(const VoicePtr& voice) {
    std::lock_guard lock(m_mutex);
    // Waiting for the mutex means that no render still mixes this voice once stop returns.
    voice->finished = true;
    std::erase_if(m_entries, [&](const Entry& e) { return e.voice == voice; });
}

void SoundMixer::stopAll() {
    std::lock_guard lock(m_mutex);
    for (Entry& e : m_entries)
        e.voice->finished = true;
    m_entries.clear();
}

int SoundMixer::activeVoices() const {
    std::lock_guard lock(m_mutex);
    return int(m_entries.size());
}

bool SoundMixer::done(const Entry& e) {
    // An empty queue alone only means that the voice is starved; it is over when the reader has
    // ended it too.
    if (e.generated) return e.ended && e.queuedFrames == 0;
    return e.position * 2 >= qint64(e.samples->size());
}

bool SoundMixer::wantsBlock(const Entry& e) const {
    return e.generated && !e.ended && !e.voice->requestPending && e.queuedFrames < lowWaterFrames;
}

void SoundMixer::mixLibrary(Entry& e, float* out, qint64 frames) {
    const qint64 total = qint64(e.samples->size() / 2);
    // Clipped to what is left: with 1000 frames remaining and 4096 wanted, the other 3096 get
    // nothing from this voice.
    const qint64 n = std::min(frames, total - e.position);
    const float* in = e.samples->data() + 2 * e.position;
    for (qint64 i = 0; i < 2 * n; ++i)
        out[i] += in[i] * e.volume;
    e.position += n;
    e.voice->framesPlayed += n;
}

void SoundMixer::mixGenerated(Entry& e, float* out, qint64 frames) {
    // A starved voice pauses rather than skipping: the sound resumes with its next block.
    qint64 written = 0;
    while (written < frames && !e.blocks.empty()) {
        const std::vector<float>& block = e.blocks.front();
        const qint64 available = qint64(block.size() / 2) - e.blockPosition;
        const qint64 n = std::min(frames - written, available);
        const float* in = block.data() + 2 * e.blockPosition;
        float* o = out + 2 * written;
        for (qint64 i = 0; i < 2 * n; ++i)
            o[i] += in[i];
        written += n;
        e.blockPosition += n;
        // Blocks may be split across calls: 3000 frames from blocks of 2048 pop the first and
        // leave blockPosition at 952 in the second.
        if (e.blockPosition * 2 >= qint64(block.size())) {
            e.blocks.pop_front();
            e.blockPosition = 0;
        }
    }
    e.queuedFrames -= written;
    e.voice->framesPlayed += written;
}

void SoundMixer::render(float* out, qint64 frames) {
    // The mix functions add to the buffer, so it has to start at zero.
    std::memset(out, 0, size_t(frames) * 2 * sizeof(float));
    std::vector<VoicePtr> requests;
    {
        std::lock_guard lock(m_mutex);
        for (Entry& e : m_entries) {
            if (e.generated)
                mixGenerated(e, out, frames);
            else
                mixLibrary(e, out, frames);
            if (wantsBlock(e)) {
                e.voice->requestPending = true;
                requests.push_back(e.voice);
            }
        }
        std::erase_if(m_entries, [](const Entry& e) {
            if (!done(e)) return false;
            e.voice->finished = true;
            return true;
        });
    }
    // Sent after the mutex is released, because a callback that led straight back into the mixer
    // would deadlock.
    for (const VoicePtr& voice : requests)
        m_requestBlock(voice);
}
