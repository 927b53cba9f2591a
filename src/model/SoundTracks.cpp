#include "SoundTracks.h"

#include "FilmSession.h"

#include "FilmTiming.h"
#include "ModelHost.h"
#include "ProjectStore.h"
#include "SoundCatalogue.h"
#include "SoundTracksMix.h"
#include "model/FilesReadWrite.h"
#include "platform/LibrarySound.h"
#include "platform/SoundLibrary.h"
#include "platform/SoundOutput.h"
#include "platform/StorageError.h"

#include <QJsonObject>

#include <cstring>

namespace {

constexpr int CHANNELS = 2;
constexpr int BITS = 16;
constexpr int RATE = 44100;

// Every sample appended twice, as left and right.
QByteArray doubledToStereo(const QByteArray& mono) {
    const qsizetype samples = mono.size() / 2;
    QByteArray stereo(samples * 4, Qt::Uninitialized);
    const char* in = mono.constData();
    char* out = stereo.data();
    for (qsizetype i = 0; i < samples; ++i) {
        std::memcpy(out + 4 * i, in + 2 * i, 2);
        std::memcpy(out + 4 * i + 2, in + 2 * i, 2);
    }
    return stereo;
}

} // namespace

SoundTracks::SoundTracks(ProjectStore& store, FilesReadWrite& files, SoundLibrary& library,
                         FilmTiming& timing, ModelHost& host, SoundOutput* output)
    : m_store(store), m_files(files), m_library(library), m_timing(timing), m_host(host),
      wavUtil(CHANNELS, BITS, RATE, output), m_output(output) {
    connect(&store, &ProjectStore::currentSoundsChanged, this, &SoundTracks::takeProjectSounds);
}

void SoundTracks::setFilm(FilmSession* film) {
    disconnect(m_filmVoice);
    m_film = film;
    if (!film) return;
    m_filmVoice = connect(film, &FilmSession::changed, this, [this](const FilmOperation& op) {
        if (op.kind() != FilmOperation::Kind::Voice || !m_film) return;
        const QByteArray& voice = m_film->film().voice;
        m_recording = voice.isEmpty() ? std::nullopt : std::optional<QByteArray>(voice);
    });
}

void SoundTracks::takeProjectSounds(const std::optional<QByteArray>& recording, int trackId) {
    m_recording = recording;
    loadBackgroundTrack(trackId);
}

// Choosing the background track.

void SoundTracks::setBackgroundTrack(int id) {
    if (m_film)
        m_film->setTrack(id);
    else
        m_store.setCurrentBackgroundTrack(id);
    loadBackgroundTrack(id);
    if (m_store.currentProjectIndex() < 0) m_trackId = 0; // no project keeps the choice
}

void SoundTracks::loadBackgroundTrack(int id) {
    m_trackId = id;
    m_background.reset();
    if (const BackgroundTrack* track = SoundCatalogue::backgroundTrack(id)) {
        if (const std::optional<LibrarySound> sound = m_library.sound(track->file)) {
            QByteArray data;
            wavUtil.extractFromSound(data, *sound);
            data = wavUtil.loopToTime(data, FilmTiming::MAX_DURATION);
            m_background = Wave::encode(data, CHANNELS, BITS, RATE);
        }
    }
}

// The voice recording.

bool SoundTracks::setSoundRecording(const QByteArray& wav) {
    try {
        const DecodedWave decoded = Wave::extractFromWave(wav);
        m_recording = Wave::encode(doubledToStereo(decoded.data), CHANNELS, BITS, RATE);
        return true;
    } catch (const WaveError& e) {
        m_host.reportError(QStringLiteral("SoundTracks::setSoundRecording"), QString::fromUtf8(e.what()));
        return false;
    }
}

bool SoundTracks::saveRecordedSound() {
    FilesReadWrite& files = m_files;
    m_host.debugLine({"rec snd disk space:",
                      QString::number(files.getFreeDiskSpace(FilesReadWrite::APP_STORAGE) / 1000000) + "Mb"});
    const QString path = m_store.getFilePathByType(ProjectStore::FileType::Rec);
    if (!m_recording || path.isEmpty()) return false;
    // Through the film, so that a replaced recording can be taken back.
    if (m_film && m_film->film().isOpen()) return m_film->setVoice(*m_recording);
    try {
        files.writeBinFile(FilesReadWrite::APP_STORAGE, path, *m_recording);
        return true;
    } catch (const StorageError& e) {
        m_host.reportError(QStringLiteral("SoundTracks::saveRecordedSound"), QString::fromUtf8(e.what()));
        return false;
    }
}

// A "rec" file is written in the stereo form; an older mono one of the same rate is doubled, and
// any other form is refused like an unreadable file, because its samples would play at the
// wrong speed.
std::optional<QByteArray> SoundTracks::recordingSampleData() {
    if (!m_recording) return std::nullopt;
    const QByteArray& stored = *m_recording;
    try {
        DecodedWave decoded = Wave::extractFromWave(stored);
        if (decoded.bit == BITS && decoded.rate == RATE && decoded.chn == CHANNELS)
            return std::move(decoded.data);
        if (decoded.bit == BITS && decoded.rate == RATE && decoded.chn == 1)
            return doubledToStereo(decoded.data);
        throw WaveError("unsupported format: " + std::to_string(decoded.chn) + " channels, " +
                        std::to_string(decoded.bit) + " bits, " + std::to_string(decoded.rate) + " Hz");
    } catch (const WaveError& e) {
        // The film plays and renders without its voice; the file stays as it is.
        if (m_reportedRecording != stored.constData()) {
            m_reportedRecording = stored.constData();
            m_host.reportError(QStringLiteral("SoundTracks::recordingSampleData ") +
                                   m_store.getFilePathByType(ProjectStore::FileType::Rec),
                               QString::fromUtf8(e.what()));
        }
        return std::nullopt;
    }
}

std::optional<QByteArray> SoundTracks::backgroundSampleData() const {
    if (!m_background) return std::nullopt;
    return Wave::extractFromWave(*m_background).data;
}

// Playing both tracks with the film.

void SoundTracks::playSoundTracks(std::function<void()> cbPlayStarted) {
    QList<QByteArray> tracks;
    if (std::optional<QByteArray> recording = recordingSampleData()) tracks.append(std::move(*recording));
    if (std::optional<QByteArray> background = backgroundSampleData()) tracks.append(std::move(*background));
    std::shared_ptr<SoundChannel> channel;
    if (!tracks.isEmpty() && m_output) channel = wavUtil.rePlayMulti(tracks, cbPlayStarted);
    if (channel) {
        replayChannel = std::move(channel);
        return;
    }
    // Nothing to hear (or nowhere to play it): an earlier playback does not sound on under this
    // film, and the pictures start at once.
    wavUtil.clear();
    stopPlaySoundTracks();
    if (cbPlayStarted) cbPlayStarted();
}

void SoundTracks::stopPlaySoundTracks() {
    if (replayChannel) replayChannel->stop();
}

// Mixing for server rendering.

QByteArray SoundTracks::mixSoundTracks() {
    const double sec = double(m_store.getCurrentProjectLength()) / double(m_timing.FPS());
    const std::optional<QByteArray>& background = m_background;
    const std::optional<QByteArray>& recording = m_recording;
    // Buffers as this studio writes them are mixed in one pass; any other form is decoded first.
    std::optional<QByteArray> encoded = SoundTracksMix::mixEncoded(
        wavUtil, background ? &*background : nullptr, recording ? &*recording : nullptr, sec);
    QByteArray mixed;
    if (encoded) {
        mixed = std::move(*encoded);
    } else {
        std::optional<QByteArray> back = backgroundSampleData();
        std::optional<QByteArray> voice = recordingSampleData();
        mixed = SoundTracksMix::mixParts(wavUtil, std::move(back), std::move(voice), sec);
    }
    const QString path = m_store.getFilePathByType(ProjectStore::FileType::Mixed);
    if (!path.isEmpty()) {
        try {
            m_files.writeBinFile(FilesReadWrite::APP_STORAGE, path, mixed);
        } catch (const StorageError& e) {
            // The mix is still handed back, so rendering can go on with it.
            m_host.reportError(QStringLiteral("SoundTracks::mixSoundTracks"), QString::fromUtf8(e.what()));
        }
    }
    return mixed;
}
