#pragma once

#include "model/Wave.h"

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class FilesReadWrite;
class FilmSession;
class FilmTiming;
class ModelHost;
class ProjectStore;
class SoundChannel;
class SoundLibrary;
class SoundOutput;

// The two sound tracks of the current project: the voice recording and the background track
// (both sound buffers: stereo, 16-bit, 44 100 Hz), choosing the background track, taking over and
// storing a recording, playing both with the film and mixing them into "audiomixed.wav" of
// exactly the film's length. It takes the current project's sounds from the store when it is
// set up; a choice of track is stored through the store.
class SoundTracks : public QObject {
    Q_OBJECT
public:
    SoundTracks(ProjectStore& store, FilesReadWrite& files, SoundLibrary& library, FilmTiming& timing,
                ModelHost& host, SoundOutput* output);

    // Chooses the current project's background track and stores the choice.
    // The open film, which stores a chosen track and the recording (without one the store
    // does); the recording follows it when a change is taken back.
    void setFilm(FilmSession* film);
    void setBackgroundTrack(int id);
    int getCurrentTrackID() const { return m_trackId; }
    // Takes over the recorder's mono WAV as a stereo sound buffer. False, with the recording
    // unchanged and the failure reported, when the input is not a readable WAV.
    bool setSoundRecording(const QByteArray& wav);
    // Writes the recording to the project's "rec" file. False, with the failure reported, when
    // there is none or it could not be written.
    bool saveRecordedSound();
    std::optional<QByteArray> getSoundRecording() const { return m_recording; }
    bool recordingExists() const { return m_recording.has_value(); }
    // The background track's sound buffer; none when the project has none.
    const std::optional<QByteArray>& backgroundTrack() const { return m_background; }
    // Puts two sound buffers in place of the current project's (a mix or a playback of given
    // sounds); the stored files stay as they are.
    void setSoundBuffers(std::optional<QByteArray> recording, std::optional<QByteArray> background) {
        m_recording = std::move(recording);
        m_background = std::move(background);
    }
    // cbPlayStarted is called when the output first asks for samples, or at once when there is
    // nothing to play.
    void playSoundTracks(std::function<void()> cbPlayStarted);
    void stopPlaySoundTracks();
    // Writes "audiomixed.wav" of exactly the film's length and returns it.
    QByteArray mixSoundTracks();

    Wave& wave() { return wavUtil; }
    const std::shared_ptr<SoundChannel>& channel() const { return replayChannel; }

private:
    void takeProjectSounds(const std::optional<QByteArray>& recording, int trackId);
    // Builds the background buffer of a track, looped to the longest film.
    void loadBackgroundTrack(int id);
    // The recording as stereo 16-bit sample data; none when there is none or it cannot be read
    // (reported once per stored buffer, the file is kept).
    std::optional<QByteArray> recordingSampleData();
    std::optional<QByteArray> backgroundSampleData() const;

    ProjectStore& m_store;
    FilesReadWrite& m_files;
    SoundLibrary& m_library;
    FilmTiming& m_timing;
    ModelHost& m_host;
    Wave wavUtil;
    SoundOutput* m_output;
    std::shared_ptr<SoundChannel> replayChannel;
    std::optional<QByteArray> m_recording;
    std::optional<QByteArray> m_background;
    int m_trackId = 0;
    FilmSession* m_film = nullptr;
    QMetaObject::Connection m_filmVoice;
    // The buffer last reported as unreadable, so that each play or mix does not report it again.
    const char* m_reportedRecording = nullptr;
};
