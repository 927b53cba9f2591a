#include "Wave.h"

#include "model/WaveSamples.h"

#include <algorithm>
#include <utility>

// The replay half of the toolkit: one generated sound of the output, reused by every replay,
// whose reader converts the held sample data block by block as the output asks for it.

using wave_samples::read;

namespace {
constexpr float scale = 1.0f / 32768.0f;
}

Wave::~Wave() {
    clear();
    if (replayChannel) replayChannel->stop();
}

void Wave::detachAndStop() {
    if (replaySound) replaySound->setReader(nullptr);
    if (replayChannel) replayChannel->stop();
}

void Wave::attach(GeneratedSound::Reader reader) {
    if (!replaySound) replaySound = m_output->createGeneratedSound();
    replaySound->setReader(std::move(reader));
    replayChannel = replaySound->play();
}

std::shared_ptr<SoundChannel> Wave::rePlay(const QByteArray& data, std::function<void()> onStarted) {
    if (!m_output) return nullptr;
    detachAndStop();
    ++m_replayGeneration;
    aMultiTracks.clear();
    callBackPlayStarted = std::move(onStarted);
    baReplay = Track{data, 0};
    attach([this](std::vector<float>& frames) { readSound(frames); });
    return replayChannel;
}

std::shared_ptr<SoundChannel> Wave::rePlayMulti(const QList<QByteArray>& tracks,
                                                std::function<void()> onStarted) {
    if (!m_output) return nullptr;
    detachAndStop();
    ++m_replayGeneration;
    baReplay = Track{};
    callBackPlayStarted = std::move(onStarted);
    aMultiTracks.clear();
    for (const QByteArray& track : tracks)
        aMultiTracks.append(Track{track, 0});
    attach([this](std::vector<float>& frames) { readMultiSound(frames); });
    return replayChannel;
}

void Wave::clear() {
    if (replaySound) replaySound->setReader(nullptr);
    ++m_replayGeneration;
    baReplay = Track{};
    aMultiTracks.clear();
}

// Calls the started callback once; false when the callback replaced or cleared this replay, whose
// block then no longer matters.
bool Wave::takeStartedCallback() {
    if (!callBackPlayStarted) return true;
    const quint64 generation = m_replayGeneration;
    std::function<void()> callback = std::exchange(callBackPlayStarted, nullptr);
    callback();
    return generation == m_replayGeneration;
}

void Wave::readSound(std::vector<float>& frames) {
    if (!takeStartedCallback()) return;
    const QByteArray& data = baReplay.data;
    const qsizetype samples = data.size() / 2;
    const char* p = data.constData();
    qsizetype at = baReplay.position;
    const size_t first = frames.size();
    frames.resize(first + 2 * singleBlockFrames);
    float* out = frames.data() + first;
    int filled = 0;
    if (_chn == 2) {
        const qsizetype whole = std::min<qsizetype>((samples - at) / 2, singleBlockFrames);
        for (qsizetype i = 0; i < 2 * whole; ++i)
            out[i] = float(read(p + 2 * (at + i))) * scale;
        filled = int(whole);
        at += 2 * whole;
    }
    // A trailing half frame, and data of other channel counts, repeat left on the right.
    while (filled < singleBlockFrames && at < samples) {
        const float left = float(read(p + 2 * at++)) * scale;
        float right = left;
        if (_chn == 2 && at < samples) right = float(read(p + 2 * at++)) * scale;
        out[2 * filled] = left;
        out[2 * filled + 1] = right;
        ++filled;
    }
    frames.resize(first + 2 * size_t(filled));
    baReplay.position = at;
    if (at >= samples) clear();
}

void Wave::readMultiSound(std::vector<float>& frames) {
    if (!takeStartedCallback()) return;
    // Any track with samples left fills the whole block (with silence after its end); otherwise
    // the block is a single silent frame, which ends the sound.
    bool any = false;
    for (const Track& track : aMultiTracks)
        any = any || track.position < track.data.size() / 2;
    const size_t first = frames.size();
    if (!any) {
        frames.resize(first + 2, 0.f);
        clear();
        return;
    }
    m_mixLeft.assign(multiBlockFrames, 0.0);
    m_mixRight.assign(multiBlockFrames, 0.0);
    double* left = m_mixLeft.data();
    double* right = m_mixRight.data();
    // Track by track in list order, which sums every frame in the same order as frame by frame.
    for (Track& track : aMultiTracks) {
        const qsizetype samples = track.data.size() / 2;
        const char* p = track.data.constData();
        qsizetype at = track.position;
        int f = 0;
        if (_chn == 2) {
            const qsizetype whole = std::min<qsizetype>((samples - at) / 2, multiBlockFrames);
            for (; f < whole; ++f, at += 2) {
                left[f] += read(p + 2 * at) * double(scale);
                right[f] += read(p + 2 * at + 2) * double(scale);
            }
        }
        // A trailing half frame, and other channel counts: right takes the sum of left so far.
        for (; f < multiBlockFrames && at < samples; ++f) {
            left[f] += read(p + 2 * at++) * double(scale);
            if (_chn == 2 && at < samples)
                right[f] += read(p + 2 * at++) * double(scale);
            else
                right[f] = left[f];
        }
        track.position = at;
    }
    frames.resize(first + 2 * multiBlockFrames);
    float* out = frames.data() + first;
    for (int f = 0; f < multiBlockFrames; ++f) {
        out[2 * f] = float(std::clamp(left[f], -1.0, 1.0));
        out[2 * f + 1] = float(std::clamp(right[f], -1.0, 1.0));
    }
}
