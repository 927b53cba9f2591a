#pragma once

#include "global/Wave.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

class Movra;
class SoundChannel;
class SoundOutput;

// The two sound tracks of the current project behind the controller's sound operations: the
// voice recording and the background track (both held by the controller as sound buffers),
// choosing the background track, taking over and storing a recording, playing both with the
// film and mixing them into "audiomixed.wav" of exactly the film's length.
class SoundTracks {
public:
    SoundTracks(Movra& movra, SoundOutput* output);

    void setBackgroundTrack(int id);
    int getCurrentTrackID() const;
    // Takes over the recorder's mono WAV as a stereo sound buffer. False, with the recording
    // unchanged and the failure reported, when the input is not a readable WAV.
    bool setSoundRecording(const QByteArray& wav);
    // Writes the recording to the project's "rec" file. False, with the failure reported, when
    // there is none or it could not be written.
    bool saveRecordedSound();
    std::optional<QByteArray> getSoundRecording() const;
    bool recordingExists() const;
    void playSoundTracks(std::function<void()> cbPlayStarted);
    void stopPlaySoundTracks();
    QByteArray mixSoundTracks();
    // The 16-bit samples of decoded data as little-endian sample data. The toolkit already keeps
    // decoded 16-bit data in that form, so the buffer is taken over as it is.
    static QByteArray convertWaveDataToShort(QByteArray data);

    Wave& wave() { return wavUtil; }
    const std::shared_ptr<SoundChannel>& channel() const { return replayChannel; }

private:
    // The recording as stereo 16-bit sample data; none when there is none or it cannot be read
    // (reported once per stored buffer, the file is kept).
    std::optional<QByteArray> recordingSampleData();
    std::optional<QByteArray> backgroundSampleData() const;

    Movra& m_movra;
    Wave wavUtil;
    SoundOutput* m_output;
    std::shared_ptr<SoundChannel> replayChannel;
    // The buffer last reported as unreadable, so that each play or mix does not report it again.
    const char* m_reportedRecording = nullptr;
};
