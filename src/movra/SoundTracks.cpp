/*
 * Manages the film's background track and voice recording, which Movra holds as encoded wave
 * buffers in optionals, empty when there is no such sound. Setting a sound decodes it and encodes
 * it again in the common format; playing and mixing take the buffers from there. Wave and storage
 * errors met while setting, saving or reading the recording, or storing the mix, are reported
 * through Movra, and the film goes on without the part that failed.
 */
#include "SoundTracks.h"

#include "Movra.h"
#include "SoundCatalogue.h"
#include "ProjectStore.h"
#include "SoundTracksMix.h"
#include "global/FilesReadWrite.h"
#include "platform/LibrarySound.h"
#include "platform/SoundLibrary.h"
#include "platform/SoundOutput.h"
#include "platform/StorageError.h"

#include <QJsonObject>

#include <cstring>

namespace {

// The common form of both buffers. wavUtil is built with these values, and recordingSampleData
// compares a stored recording against them.
constexpr int CHANNELS = 2;
constexpr int BITS = 16;
constexpr int RATE = 44100;

// Every sample appended twice, as left and right.
QByteArray doubledToStereo(const QByteArray& mono) {
    // Two bytes make one 16-bit sample, so 6 bytes of mono give 3 samples and 12 bytes of stereo.
    // An odd last byte is dropped.
    const qsizetype samples = mono.size() / 2;
    // The buffer can start uninitialized because the loop writes all four bytes of each stereo
    // pair.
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

SoundTracks::SoundTracks(Movra& movra, SoundOutput* output)
    : m_movra(movra), wavUtil(CHANNELS, BITS, RATE, output), m_output(output) {}

// Choosing the background track.

void SoundTracks::setBackgroundTrack(int id) {
    QJsonArray& projects = m_movra.getProjects();
    const int position = m_movra.gCurrentProjectIndex;
    if (position >= 0 && position < projects.size()) {
        // toObject gives a copy, so the changed record has to be put back into the array to take
        // effect.
        QJsonObject record = projects.at(position).toObject();
        record["bgtrackID"] = id;
        projects.replace(position, record);
    }
    // Cleared before the lookup, so an id without a catalogue entry or a sound that cannot be
    // found leaves the film without a background instead of with the previous one.
    m_movra.baBackgroundTrack.reset();
    if (const BackgroundTrack* track = SoundCatalogue::backgroundTrack(id)) {
        if (const std::optional<LibrarySound> sound = m_movra.soundLibrary().sound(track->file)) {
            QByteArray data;
            wavUtil.extractFromSound(data, *sound);
            // Looped to Movra::MAX_DURATION, so the buffer does not depend on the film's current
            // length and needs no rebuilding when frames are added.
            data = wavUtil.loopToTime(data, Movra::MAX_DURATION);
            m_movra.baBackgroundTrack = Wave::encode(data, CHANNELS, BITS, RATE);
        }
    }
    m_movra.projectStore().saveProjects();
}

int SoundTracks::getCurrentTrackID() const {
    const QJsonArray& projects = m_movra.getProjects();
    const int position = m_movra.gCurrentProjectIndex;
    // 0 stands for no current project, and also for a record without a bgtrackID.
    if (position < 0 || position >= projects.size()) return 0;
    return projects.at(position).toObject().value("bgtrackID").toInt();
}

// The voice recording.

bool SoundTracks::setSoundRecording(const QByteArray& wav) {
    try {
        // The input must be 16-bit mono at RATE, because its samples are doubled without a look at
        // the decoded format. Decoding comes before the assignment, so a WaveError leaves the
        // earlier recording in place.
        const DecodedWave decoded = Wave::extractFromWave(wav);
        m_movra.baSoundRecording = Wave::encode(doubledToStereo(decoded.data), CHANNELS, BITS, RATE);
        return true;
    } catch (const WaveError& e) {
        m_movra.reportError(QStringLiteral("SoundTracks::setSoundRecording"), QString::fromUtf8(e.what()));
        return false;
    }
}

bool SoundTracks::saveRecordedSound() {
    FilesReadWrite& files = m_movra.files();
    m_movra.debugLine(
        {"rec snd disk space:",
         QString::number(files.getFreeDiskSpace(FilesReadWrite::APP_STORAGE) / 1000000) + "Mb"});
    const QString path = m_movra.getFilePathByType(Movra::FileType::Rec);
    // Having no recording or no path is not reported as an error; the caller just gets false.
    if (!m_movra.baSoundRecording || path.isEmpty()) return false;
    try {
        files.writeBinFile(FilesReadWrite::APP_STORAGE, path, *m_movra.baSoundRecording);
        return true;
    } catch (const StorageError& e) {
        m_movra.reportError(QStringLiteral("SoundTracks::saveRecordedSound"), QString::fromUtf8(e.what()));
        return false;
    }
}

std::optional<QByteArray> SoundTracks::getSoundRecording() const {
    return m_movra.baSoundRecording;
}

bool SoundTracks::recordingExists() const {
    return m_movra.baSoundRecording.has_value();
}

// A "rec" file is written in the stereo form; an older mono one of the same rate is doubled, and
// any other form is refused like an unreadable file, because its samples would play at the
// wrong speed.
std::optional<QByteArray> SoundTracks::recordingSampleData() {
    if (!m_movra.baSoundRecording) return std::nullopt;
    const QByteArray& stored = *m_movra.baSoundRecording;
    try {
        DecodedWave decoded = Wave::extractFromWave(stored);
        if (decoded.bit == BITS && decoded.rate == RATE && decoded.chn == CHANNELS)
            return std::move(decoded.data);
        if (decoded.bit == BITS && decoded.rate == RATE && decoded.chn == 1)
            return doubledToStereo(decoded.data);
        // Thrown to the catch just below, so an unsupported format and undecodable data take the
        // same path: one report and no voice.
        throw WaveError("unsupported format: " + std::to_string(decoded.chn) + " channels, " +
                        std::to_string(decoded.bit) + " bits, " + std::to_string(decoded.rate) + " Hz");
    } catch (const WaveError& e) {
        // The film plays and renders without its voice; the file stays as it is.
        if (m_reportedRecording != stored.constData()) {
            m_reportedRecording = stored.constData();
            m_movra.reportError(QStringLiteral("SoundTracks::recordingSampleData ") +
                                    m_movra.getFilePathByType(Movra::FileType::Rec),
                                QString::fromUtf8(e.what()));
        }
        return std::nullopt;
    }
}

std::optional<QByteArray> SoundTracks::backgroundSampleData() const {
    if (!m_movra.baBackgroundTrack) return std::nullopt;
    // A WaveError is not caught here and passes to the caller, unlike in recordingSampleData.
    return Wave::extractFromWave(*m_movra.baBackgroundTrack).data;
}

// Playing both tracks with the film.

void SoundTracks::playSoundTracks(std::function<void()> cbPlayStarted) {
    QList<QByteArray> tracks;
    if (std::optional<QByteArray> recording = recordingSampleData()) tracks.append(std::move(*recording));
    if (std::optional<QByteArray> background = backgroundSampleData()) tracks.append(std::move(*background));
    std::shared_ptr<SoundChannel> channel;
    // The callback is passed on without being moved, because it is still needed below when no
    // channel comes back.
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
    // The channel is kept after stopping, and is null until a first playback has started.
    if (replayChannel) replayChannel->stop();
}

// Mixing for server rendering.

QByteArray SoundTracks::convertWaveDataToShort(QByteArray data) {
    // The bytes pass through unchanged; mixSoundTracks calls this for both decoded tracks before
    // mixing the parts.
    return data;
}

QByteArray SoundTracks::mixSoundTracks() {
    // The casts keep fractions of a second: a length of 30 at 12 FPS gives 2.5, where integer
    // division would give 2.
    const double sec = double(m_movra.getCurrentProjectLength()) / double(m_movra.FPS());
    // References avoid copying the optionals, and a missing track goes to mixEncoded as a null
    // pointer.
    const std::optional<QByteArray>& background = m_movra.baBackgroundTrack;
    const std::optional<QByteArray>& recording = m_movra.baSoundRecording;
    // Buffers as this studio writes them are mixed in one pass; any other form is decoded first.
    std::optional<QByteArray> encoded = SoundTracksMix::mixEncoded(
        wavUtil, background ? &*background : nullptr, recording ? &*recording : nullptr, sec);
    QByteArray mixed;
    if (encoded) {
        mixed = std::move(*encoded);
    } else {
        // Reached when mixEncoded returned nothing. A recording that cannot be used has been
        // reported by then and counts as missing, so the mix is made from what remains.
        std::optional<QByteArray> back = backgroundSampleData();
        std::optional<QByteArray> voice = recordingSampleData();
        if (back) back = convertWaveDataToShort(std::move(*back));
        if (voice) voice = convertWaveDataToShort(std::move(*voice));
        mixed = SoundTracksMix::mixParts(wavUtil, std::move(back), std::move(voice), sec);
    }
    const QString path = m_movra.getFilePathByType(Movra::FileType::Mixed);
    // Without a path the mix is not stored, but it is still returned.
    if (!path.isEmpty()) {
        try {
            m_movra.files().writeBinFile(FilesReadWrite::APP_STORAGE, path, mixed);
        } catch (const StorageError& e) {
            // The mix is still handed back, so rendering can go on with it.
            m_movra.reportError(QStringLiteral("SoundTracks::mixSoundTracks"), QString::fromUtf8(e.what()));
        }
    }
    return mixed;
}
