/*
 * Carries a voice recording from microphone set-up to the stored sound as a chain of callbacks.
 * startRecord opens the replay, bufferReady starts a timer, runCountdown starts film and
 * microphone together, and stopRecord ends both and hands the sound on. Storing then runs in two
 * steps, each after a frame pause, with m_previous and m_storeFailed carrying the state between
 * them. m_active guards the replay, timer and lost-microphone callbacks.
 */
#include "MovraRecSound.h"

#include "StudioContext.h"
#include "global/MicrophoneRecord.h"
#include "global/TidTight.h"
#include "model/Wave.h"

#include <cmath>
#include <exception>

namespace {
const QString NO_MICROPHONE = QStringLiteral("alert_no_microphone");
const QString NO_DISK_SPACE = QStringLiteral("alert_insufficient_diskspace");
} // namespace

MovraRecSound::MovraRecSound(QQuickItem* parent) : MovraComponent(parent) {}

MovraRecSound::~MovraRecSound() = default;

void MovraRecSound::componentComplete() {
    MovraComponent::componentComplete();
    setVisible(false);
}

void MovraRecSound::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    if (context->platform().clock) playerTime = std::make_unique<TidTight>(*context->platform().clock);
    showCountDown(false);
    // m_showsMeter starts out true, so this first call does emit the change, while the countdown
    // above already counts as hidden.
    showMeter(false);
}

// Set-up at start-up.

bool MovraRecSound::trySetUpRecorder() {
    // Comes off again in setUpRecorder or setUpFailed. A true result only means that nothing
    // threw: an empty microphone list still ends in setUpFailed.
    studio->wait(true);
    bool ok = true;
    try {
        if (!mic) {
            const Platform& platform = studio->platform();
            mic = std::make_unique<MicrophoneRecord>(
                platform.microphone, &studio->stage(), platform.sound,
                [this](bool ready) { setUpRecorder(ready); },
                MicrophoneRecord::Meter{[this](double width) { setMeterWidth(width); }, METER_WIDTH}, 44, 0);
            mic->setFileOffer(platform.fileOffer);
            mic->callBackLost = [this] {
                if (m_active) endWithAlert(NO_MICROPHONE);
            };
            mic->select(-1);
        } else {
            setUpRecorder(true);
        }
    } catch (const std::exception& e) {
        studio->reportError(QStringLiteral("MovraRecSound::trySetUpRecorder"), QString::fromUtf8(e.what()));
        ok = false;
    }
    if (!ok) setUpFailed();
    return ok;
}

void MovraRecSound::setUpRecorder(bool ready) {
    if (!ready || mic->names().isEmpty()) return setUpFailed();
    // Set-up can run again on the same recorder, so the list is rebuilt rather than extended.
    aMics.clear();
    for (const QString& name : mic->names())
        aMics.append(QJsonObject{{"title", name}});
    m_setUp = true;
    showCountDown(false);
    showMeter(false);
    studio->wait(false);
    setVisible(true);
}

void MovraRecSound::setUpFailed() {
    m_setUp = false;
    studio->alert(NO_MICROPHONE, nullptr, QStringLiteral("no_cancel"));
    studio->wait(false);
}

void MovraRecSound::selectMicrophone(int index) {
    if (mic) mic->select(index);
}

// A recording.

void MovraRecSound::startRecord() {
    // Without a working microphone there is nothing to record with: say so again.
    if (!m_setUp || !mic || !mic->listen()) {
        emit recordingEnded();
        studio->alert(NO_MICROPHONE, nullptr, QStringLiteral("no_cancel"));
        return;
    }
    showMeter(true);
    const std::vector<ProjectStore::TimelineURL> timeline = studio->projectStore().getTimelineURLs();
    if (timeline.empty()) {
        emit recordingEnded();
        showMeter(false);
        // listen() has already succeeded at this point, so an empty film has to stop the
        // microphone again.
        mic->stop();
        return;
    }
    // Set before openReplay, because bufferReady returns at once when it finds no active
    // recording.
    m_active = true;
    // Length and speed are noted now, and takeOver fits the sound to these values.
    m_filmFrames = int(timeline.size());
    m_filmFps = studio->timing().FPS();
    studio->openReplay(timeline, [this] { bufferReady(); });
}

void MovraRecSound::bufferReady() {
    if (!m_active || !playerTime) return;
    gCountDown = 3;
    showCountDown(true, gCountDown);
    // With ticks 1000 ms apart, 3 shows at once, 2 after one second, 1 after two, and film and
    // microphone start on the third tick.
    playerTime->start([this] { runCountdown(); }, 1000);
}

void MovraRecSound::runCountdown() {
    gCountDown -= 1;
    if (gCountDown > 0) return showCountDown(true, gCountDown);
    gRecording = true;
    showCountDown(false);
    playerTime->stop();
    studio->playReplay(studio->timing().MSF(), [this] { stopRecord(); });
    if (!mic->start()) endWithAlert(NO_MICROPHONE);
}

void MovraRecSound::stopRecord() {
    // The end of the film calls this too, so a second call, or one after an abort, does nothing.
    if (!m_active) return;
    m_active = false;
    emit recordingEnded();
    mic->stop();
    showMeter(false);
    const std::optional<QByteArray> wav = mic->data();
    // A plain WAV header takes 44 bytes, so only a longer result holds any sound.
    const bool taken = gRecording && wav && wav->size() > 44;
    gRecording = false;
    studio->closeReplay();
    if (!taken) {
        // Nothing came from the microphone: the earlier recording stays as it is.
        mic->clean();
        studio->alert(NO_MICROPHONE, nullptr, QStringLiteral("no_cancel"));
        return;
    }
    takeOver();
}

void MovraRecSound::takeOver() {
    // Fetched before the new recording replaces it, for saveRecordedSound to put back if storing
    // fails.
    m_previous = studio->soundTracks().getSoundRecording();
    if (!studio->soundTracks().setSoundRecording(
            fitToLength(*mic->data(), filmSamples(m_filmFrames, m_filmFps)))) {
        mic->clean();
        studio->alert(NO_MICROPHONE, nullptr, QStringLiteral("no_cancel"));
        return;
    }
    studio->wait(true);
    studio->framePause().pause([this] { saveRecordedSound(); }, STORE_PAUSE_FRAMES);
}

void MovraRecSound::saveRecordedSound() {
    // Stores what the sound tracks now hold, not the microphone's own data.
    const std::optional<QByteArray> recording = studio->soundTracks().getSoundRecording();
    m_storeFailed = !recording || !studio->film().setVoice(*recording);
    // What is on disk is what the project plays: a recording that could not be stored gives
    // way to the earlier one again.
    if (m_storeFailed)
        studio->soundTracks().setSoundBuffers(m_previous, studio->soundTracks().backgroundTrack());
    m_previous.reset();
    studio->framePause().pause([this] { saveRecordedSoundDone(); }, STORE_PAUSE_FRAMES);
}

void MovraRecSound::saveRecordedSoundDone() {
    studio->wait(false);
    mic->clean();
    if (m_storeFailed) studio->alert(NO_DISK_SPACE, nullptr, QStringLiteral("no_cancel"));
    m_storeFailed = false;
}

// The microphone went away, or would not start: the film stops, nothing is taken over.
void MovraRecSound::endWithAlert(const QString& key) {
    abortRecording();
    emit recordingEnded();
    studio->alert(key, nullptr, QStringLiteral("no_cancel"));
}

void MovraRecSound::abortRecording() {
    // Cleared first, so that a callback set off by the stops below finds nothing active.
    m_active = false;
    gRecording = false;
    // A tick still to come would otherwise go on counting and start the film.
    if (playerTime) playerTime->stop();
    studio->closeReplay();
    if (mic) {
        mic->stop();
        mic->clean();
    }
    showCountDown(false);
    showMeter(false);
}

void MovraRecSound::closeRecorder() {
    abortRecording();
    setVisible(false);
}

// Looks.

void MovraRecSound::showCountDown(bool on, int value) {
    // The text changes before the countdown appears, so an old number never shows. Hiding leaves
    // the text as it was.
    if (on && m_countDownText != QString::number(value)) {
        m_countDownText = QString::number(value);
        emit countDownTextChanged();
    }
    if (on == m_showsCountDown) return;
    m_showsCountDown = on;
    emit showsCountDownChanged();
}

void MovraRecSound::showMeter(bool on) {
    if (on == m_showsMeter) return;
    m_showsMeter = on;
    emit showsMeterChanged();
}

void MovraRecSound::setMeterWidth(double width) {
    if (width == m_meterWidth) return;
    m_meterWidth = width;
    emit meterWidthChanged();
}

// Length.

qint64 MovraRecSound::filmSamples(int frames, int fps) {
    if (frames <= 0 || fps <= 0) return 0;
    // One frame at 24 fps gives 1837.5 samples, rounded to 1838. Multiplying as double keeps long
    // films from overflowing int.
    return qint64(std::llround(double(frames) * 44100.0 / fps));
}

QByteArray MovraRecSound::fitToLength(const QByteArray& monoWav, qint64 samples) {
    DecodedWave decoded = Wave::extractFromWave(monoWav);
    // Two bytes per 16-bit mono sample: 1838 samples need 3676 bytes, so 4000 decoded bytes lose
    // 324 and 3000 gain 676 zeros.
    const qsizetype bytes = qsizetype(samples) * 2;
    if (decoded.data.size() > bytes)
        decoded.data.truncate(bytes);
    else
        decoded.data.append(QByteArray(bytes - decoded.data.size(), '\0'));
    return Wave::encode(decoded.data, 1, 16, 44100);
}
