#include "MicrophoneRecord.h"

#include "model/Wave.h"
#include "model/WaveSamples.h"
#include "platform/FileOffer.h"
#include "platform/Microphone.h"
#include "platform/Stage.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <cstring>

Q_LOGGING_CATEGORY(lcMicrophoneRecord, "vidora.microphonerecord")

MicrophoneRecord::MicrophoneRecord(Microphone* device, Stage* stage, SoundOutput* output,
                                   ReadyCallback callBack, std::optional<Meter> meter, int rate, int gain)
    : mic(device), oVU(std::move(meter)), gGain(gain), gRate(rate), callBackReady(std::move(callBack)),
      m_stage(stage), m_output(output) {}

MicrophoneRecord::~MicrophoneRecord() {
    destroy();
    QObject::disconnect(m_permission);
    QObject::disconnect(m_lost);
    if (mic) {
        mic->setSamplesHandler(nullptr);
        mic->close();
    }
}

QStringList MicrophoneRecord::names() const {
    return mic ? mic->names() : QStringList();
}

QString MicrophoneRecord::active() const {
    return mic ? mic->activeName() : QString();
}

// Set-up.

void MicrophoneRecord::select(int index) {
    if (!mic || !mic->isSupported()) return report(false);
    QObject::disconnect(m_permission);
    if (!mic->select(index)) return report(false);
    permissionStep();
}

void MicrophoneRecord::permissionStep() {
    if (mic->permission() == Microphone::Permission::Granted) return setReady();
    m_permission =
        QObject::connect(mic, &Microphone::permissionChanged, mic, [this](Microphone::Permission status) {
            QObject::disconnect(m_permission);
            if (status == Microphone::Permission::Granted)
                setReady();
            else
                report(false);
        });
    // A request that cannot be made never gets an answer: the set-up ends here as refused.
    if (!mic->requestPermission()) {
        qCWarning(lcMicrophoneRecord) << "microphone permission request failed:" << mic->error();
        QObject::disconnect(m_permission);
        report(false);
    }
}

void MicrophoneRecord::setReady() {
    // This platform's microphones have no silence level, no echo suppression and no loop-back
    // to the speaker: every sample reaches the recorder and nothing is heard back, so there is
    // nothing to set for them.
    mic->setGain(gGain);
    mic->setRate(gRate);
    mic->setSamplesHandler([this](const float* samples, qsizetype count) { onSamples(samples, count); });
    QObject::disconnect(m_lost);
    m_lost = QObject::connect(mic, &Microphone::lost, mic, [this] {
        m_recentAt = 0;
        m_recent.fill(0);
        if (callBackLost) callBackLost();
    });
    m_ready = true;
    if (oVU) startMeter();
    report(true);
}

void MicrophoneRecord::report(bool ready) {
    // Told at most once.
    ReadyCallback callback = std::exchange(callBackReady, nullptr);
    if (callback) callback(ready);
}

// The meter.

void MicrophoneRecord::onSamples(const float* samples, qsizetype count) {
    if (m_recording) m_store.insert(m_store.end(), samples, samples + count);
    const qsizetype keep = std::min<qsizetype>(count, LEVEL_SAMPLES);
    for (qsizetype i = count - keep; i < count; ++i) {
        m_recent[size_t(m_recentAt)] = samples[i];
        m_recentAt = (m_recentAt + 1) % LEVEL_SAMPLES;
    }
}

int MicrophoneRecord::activityLevel() const {
    float peak = 0;
    for (float s : m_recent)
        peak = std::max(peak, std::fabs(s));
    return std::clamp(int(std::lround(peak * 100)), 0, 100);
}

void MicrophoneRecord::startMeter() {
    if (m_meterHandle || !m_stage) return;
    m_meterHandle = m_stage->addFrameListener([this] { updateMeter(); });
}

void MicrophoneRecord::stopMeter() {
    if (m_stage && m_meterHandle) m_stage->removeFrameListener(m_meterHandle);
    m_meterHandle = 0;
}

void MicrophoneRecord::updateMeter() {
    if (!oVU || !oVU->show) return;
    int level = activityLevel();
    if (level <= 0) level = 1;
    oVU->show(double(oVU->wi) * level / 100);
}

// The recorder.

bool MicrophoneRecord::listen() {
    if (!mic || !m_ready) return false;
    startMeter();
    if (mic->isOpen()) return true;
    if (mic->open()) return true;
    // A microphone that went away and came back (or another one) is taken as the default.
    return mic->select(-1) && mic->open();
}

bool MicrophoneRecord::start() {
    if (!mic || !m_ready) return false;
    startMeter();
    // The recorder takes every sample as it comes.
    mic->setGain(100);
    mic->setRate(44);
    m_store.clear();
    m_wav.reset();
    if (!listen()) return false;
    mic->drain();
    m_startNs = mic->nowNs();
    m_firstIndex = mic->framesDelivered();
    m_recording = true;
    return true;
}

void MicrophoneRecord::stop() {
    stopMeter();
    if (m_recording) {
        if (mic && mic->isOpen()) mic->drain();
        m_recording = false;
        alignStart();
        m_wav = encodeFromRaw(m_store);
    }
    if (mic) mic->close();
    m_recent.fill(0);
}

// The store begins with the first sample delivered after start; the sample captured at start
// lies the input delay further on (or, for a stream that only began capturing after start,
// before the store, where silence stands in for it).
void MicrophoneRecord::alignStart() {
    if (!mic || m_store.empty()) return;
    const qint64 offset = mic->captureIndexAt(m_startNs) - m_firstIndex;
    m_lastLatencyMs = double(offset) * 1000.0 / Microphone::rate;
    if (offset > 0)
        m_store.erase(m_store.begin(), m_store.begin() + std::min<qint64>(offset, qint64(m_store.size())));
    else if (offset < 0)
        m_store.insert(m_store.begin(), size_t(-offset), 0.f);
}

QByteArray MicrophoneRecord::rawData() const {
    return QByteArray(reinterpret_cast<const char*>(m_store.data()),
                      qsizetype(m_store.size() * sizeof(float)));
}

QByteArray MicrophoneRecord::encodeFromRaw(const float* samples, qsizetype count) {
    QByteArray pcm(count * 2, Qt::Uninitialized);
    char* out = pcm.data();
    for (qsizetype i = 0; i < count; ++i)
        wave_samples::write(out + 2 * i, wave_samples::clipAndStore(double(samples[i]) * 32767.0));
    return Wave::encode(pcm, 1, 16, 44100);
}

// Playback and saving.

void MicrophoneRecord::save(const PointerEvent& event) {
    Q_UNUSED(event);
    if (!m_wav || !m_fileOffer) return;
    m_fileOffer->offer(fileName, *m_wav);
}

int MicrophoneRecord::playBack() {
    if (!m_wav || m_wav->size() <= 44) return 0;
    if (!wavSnd) wavSnd = std::make_unique<Wave>(1, 16, 44100, m_output);
    const DecodedWave decoded = Wave::extractFromWave(*m_wav);
    playChannel = wavSnd->rePlay(decoded.data);
    return int(std::lround(double(decoded.data.size() / 2) * 1000.0 / 44100));
}

void MicrophoneRecord::stopPlayBack() {
    if (playChannel) playChannel->stop();
    playChannel.reset();
    if (wavSnd) wavSnd->clear();
}

void MicrophoneRecord::clean() {
    m_recording = false;
    m_store.clear();
    m_store.shrink_to_fit();
    m_wav.reset();
}

void MicrophoneRecord::destroy() {
    stopPlayBack();
    clean();
    stopMeter();
}
