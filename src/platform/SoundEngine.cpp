#include "SoundEngine.h"

#include "EventGuard.h"
#include "LibrarySound.h"
#include "SoundMixer.h"

#include <QPointer>

namespace {

class MixerChannel : public SoundChannel {
public:
    MixerChannel(std::weak_ptr<SoundMixer> mixer, SoundMixer::VoicePtr voice)
        : m_mixer(std::move(mixer)), m_voice(std::move(voice)) {}
    void stop() override {
        if (auto mixer = m_mixer.lock()) mixer->stop(m_voice);
        m_voice->finished = true;
    }
    bool isPlaying() const override { return !m_voice->finished; }
    qint64 framesPlayed() const override { return m_voice->framesPlayed; }

private:
    std::weak_ptr<SoundMixer> m_mixer;
    SoundMixer::VoicePtr m_voice;
};

constexpr int idleCheckMs = 1000;

} // namespace

// The reader of one generated sound, shared by all its voices (UI thread only).
struct SoundEngine::GeneratorState {
    GeneratedSound::Reader reader;
};

class SoundEngine::Generated : public GeneratedSound {
public:
    explicit Generated(SoundEngine* engine) : m_engine(engine), m_state(std::make_shared<GeneratorState>()) {}
    void setReader(Reader reader) override { m_state->reader = std::move(reader); }
    std::shared_ptr<SoundChannel> play() override {
        if (!m_engine) return nullptr;
        auto voice = m_engine->m_mixer->addGeneratedVoice(m_state);
        m_engine->ensureRunning();
        return std::make_shared<MixerChannel>(m_engine->m_mixer, voice);
    }

private:
    QPointer<SoundEngine> m_engine;
    std::shared_ptr<GeneratorState> m_state;
};

SoundEngine::SoundEngine(std::unique_ptr<SoundSink> sink, Clock* clock, QObject* parent)
    : QObject(parent), m_sink(std::move(sink)),
      m_idleTimer(clock ? clock->createTimer() : SystemClock().createTimer()) {
    // Requests may come from the sink's thread; they are served here as queued events.
    m_mixer = std::make_shared<SoundMixer>([this](const SoundMixer::VoicePtr& voice) {
        QMetaObject::invokeMethod(
            this, [this, voice] { serve(voice); }, Qt::QueuedConnection);
    });
    m_idleTimer->onTimeout([this] { stopWhenIdle(); });
}

SoundEngine::~SoundEngine() {
    m_sink->stop();
    m_mixer->stopAll();
}

std::shared_ptr<SoundChannel> SoundEngine::play(const LibrarySound& sound, double volume) {
    auto voice = m_mixer->addLibraryVoice(sound.samples(), float(volume));
    if (!voice->finished) ensureRunning();
    return std::make_shared<MixerChannel>(m_mixer, voice);
}

std::unique_ptr<GeneratedSound> SoundEngine::createGeneratedSound() {
    return std::make_unique<Generated>(this);
}

void SoundEngine::stopAll() {
    m_mixer->stopAll();
}

int SoundEngine::activeVoices() const {
    return m_mixer->activeVoices();
}

void SoundEngine::serve(const std::shared_ptr<void>& voicePtr) {
    auto voice = std::static_pointer_cast<SoundMixer::Voice>(voicePtr);
    if (voice->finished) return;
    auto state = std::static_pointer_cast<GeneratorState>(voice->generator);
    // A copy: the reader may replace or remove itself while it runs.
    const GeneratedSound::Reader reader = state->reader;
    std::vector<float> block;
    if (reader) EventGuard::run([&] { reader(block); });
    // A stop, a new replay or a clear during the request leaves the voice finished or without
    // reader; pushBlock drops blocks of finished voices.
    if (m_mixer->pushBlock(voice, std::move(block)))
        QMetaObject::invokeMethod(
            this, [this, voice] { serve(voice); }, Qt::QueuedConnection);
}

void SoundEngine::ensureRunning() {
    if (!m_sink->isRunning())
        m_sink->start([mixer = m_mixer.get()](float* out, qint64 frames) { mixer->render(out, frames); });
    m_activeSinceCheck = true;
    if (!m_idleTimer->isActive()) m_idleTimer->start(idleCheckMs);
}

void SoundEngine::stopWhenIdle() {
    // Silent for a whole period: what the device still buffered has played by now.
    if (m_mixer->activeVoices() > 0 || m_activeSinceCheck) {
        m_activeSinceCheck = m_mixer->activeVoices() > 0;
        return;
    }
    m_idleTimer->stop();
    m_sink->stop();
}
