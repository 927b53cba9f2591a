// The sound tracks of the current film on a test-driven output: the mix and its file, the
// background track, the recording, and playback sample by sample.
#include "ModelFixture.h"

#include "model/SoundTracksMix.h"
#include "model/Wave.h"

#include <QJsonDocument>
#include <QtEndian>

#include <algorithm>
#include <random>

namespace {

// 44,100 frames x 2 channels x 2 bytes.
constexpr qint64 SECOND = 176400; // bytes of stereo sample data

// Sample data of the given length whose samples come from value(sample index).
template <class F> QByteArray samples(qint64 bytes, F value) {
    // The bytes start out unset because the loop fills them, two at a time; bytes must therefore
    // be even.
    QByteArray data(bytes, Qt::Uninitialized);
    for (qint64 i = 0; i < bytes / 2; ++i)
        qToLittleEndian<qint16>(qint16(value(i)), data.data() + 2 * i);
    return data;
}
QByteArray constant(qint64 bytes, int value) {
    return samples(bytes, [value](qint64) { return value; });
}
// The offset is in bytes. In stereo data frame i has its left sample at 4 * i and its right one at
// 4 * i + 2.
int sampleAt(const QByteArray& data, qint64 offset) {
    return qFromLittleEndian<qint16>(data.constData() + offset);
}
QByteArray dataOf(const QByteArray& wav) {
    return Wave::extractFromWave(wav).data;
}

// Each test starts with the model running but makes its own film, since the buffers and the folder
// belong to the current project.
class SoundTracksTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        start();
    }
    // Follows the current project, so the path changes when another film is made or opened.
    QString folder() { return store->getFilePathByType(ProjectStore::FileType::Folder); }
    // Reads the list as stored on disk, not the track id held in memory. The -1 tells a missing
    // project from one stored with track 0.
    int storedTrackId(int projectId) {
        for (const QJsonValue& v : storedList())
            if (v.toObject().value("id").toInt() == projectId) return v.toObject().value("bgtrackID").toInt();
        return -1;
    }
};

} // namespace

TEST_F(SoundTracksTest, MixIsExactlyTheFilmsLengthAndIsWrittenAsAudiomixed) {
    struct Case {
        int frames, fps;
        bool recording, background;
        qint64 bytes;
    };
    // The size follows from frames / fps: 5 / 12 s x 176,400 is 73,500 bytes and 3 / 4 s is
    // 132,300. Neither the 0.5 s recording nor the 90 s background may change it.
    const Case cases[] = {
        {24, 12, true, true, 352800},   // 2 s
        {24, 12, false, false, 352800}, // silence of the film's length
        {5, 12, true, false, 73500},    // under one second
        {3, 4, false, true, 132300},    // 0.75 s at another rate
        {0, 12, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames at " << c.fps);
        film(c.frames, c.fps);
        // Buffers from the round before are dropped. Each call sets both tracks, so the calls
        // below pass the other one back in to keep it.
        tracks->setSoundBuffers(std::nullopt, std::nullopt);
        if (c.recording)
            tracks->setSoundBuffers(Wave::encode(constant(SECOND / 2, 700)), tracks->backgroundTrack());
        if (c.background)
            tracks->setSoundBuffers(tracks->getSoundRecording(), Wave::encode(constant(90 * SECOND, -900)));
        const QByteArray mixed = tracks->mixSoundTracks();
        // The 44 bytes are the WAV header, which is there even for a film without frames.
        EXPECT_EQ(mixed.size(), c.bytes + 44);
        EXPECT_EQ(stored(folder() + "audiomixed.wav"), mixed);
        const DecodedWave decoded = Wave::extractFromWave(mixed);
        EXPECT_EQ(decoded.chn, 2);
        EXPECT_EQ(decoded.rate, 44100);
        EXPECT_EQ(decoded.bit, 16);
        if (!c.recording && !c.background) {
            EXPECT_EQ(decoded.data, QByteArray(c.bytes, '\0'));
        }
        // An empty mix has no last sample to read.
        if (c.bytes > 0) {
            EXPECT_EQ(sampleAt(decoded.data, c.bytes - 2), 0) << "the final fade ends in 0";
        }
    }
}

// A 1-second recording in a 2-second film: the recording fades over its last 10 ms, then the
// background sounds alone, and the whole mix fades out over its last second.
TEST_F(SoundTracksTest, AShortRecordingFadesAtItsOwnEndAndTheMixFadesOverItsLastSecond) {
    film(24);
    tracks->setSoundBuffers(Wave::encode(constant(SECOND, 1000)), tracks->backgroundTrack());
    tracks->setSoundBuffers(tracks->getSoundRecording(), Wave::encode(constant(90 * SECOND, 2000)));
    const QByteArray mix = dataOf(tracks->mixSoundTracks());
    ASSERT_EQ(mix.size(), 2 * SECOND);
    // 10 ms is 441 frames of 4 bytes, or 1,764 bytes.
    const qint64 recordingFade = SECOND - 1764;
    EXPECT_EQ(sampleAt(mix, 0), 3000);
    EXPECT_EQ(sampleAt(mix, recordingFade - 2), 3000);
    EXPECT_EQ(sampleAt(mix, recordingFade), 3000) << "the fade's first sample keeps its value";
    // Halfway through the fade the recording gives 500 on top of the background's 2000.
    EXPECT_EQ(sampleAt(mix, recordingFade + 882), 2500);
    // The fade goes down sample by sample over 882 samples, so the last one keeps 1000 x 1 / 882,
    // about 1.
    EXPECT_EQ(sampleAt(mix, SECOND - 2), 2001);
    EXPECT_EQ(sampleAt(mix, SECOND), 2000) << "background alone where the final fade starts";
    EXPECT_EQ(sampleAt(mix, SECOND + SECOND / 2), 1000);
    // Steps of 4 bytes compare a left sample with the left sample before it; the final fade may
    // not rise anywhere.
    for (qint64 at = SECOND + 4; at < 2 * SECOND; at += 4)
        ASSERT_LE(sampleAt(mix, at), sampleAt(mix, at - 4)) << at;
    EXPECT_EQ(sampleAt(mix, 2 * SECOND - 2), 0);
}

TEST_F(SoundTracksTest, AFilmOverNinetySecondsRepeatsTheBackgroundFromItsStart) {
    // 100 frames at 1 frame per second make a 100 s film, 10 s longer than the background.
    film(100, 1);
    // Each sample holds the second it belongs to, times 100.
    tracks->setSoundBuffers(tracks->getSoundRecording(),
                            Wave::encode(samples(90 * SECOND, [](qint64 i) { return i / 88200 * 100; })));
    const QByteArray mix = dataOf(tracks->mixSoundTracks());
    ASSERT_EQ(mix.size(), 100 * SECOND);
    // Read two frames past the second's start. The 90 s buffer begins again at 90 s, so second 95
    // sounds like second 5 and gives 500. All three points lie before the final fade, which starts
    // at 99 s.
    EXPECT_EQ(sampleAt(mix, 89 * SECOND + 8), 8900);
    EXPECT_EQ(sampleAt(mix, 90 * SECOND + 8), 0);
    EXPECT_EQ(sampleAt(mix, 95 * SECOND + 8), 500);
}

TEST_F(SoundTracksTest, AMonoRecordingBecomesStereoAndIsStoredAsItIsHeld) {
    film(12);
    EXPECT_FALSE(tracks->recordingExists());
    const int n = 1000;
    // 1,000 mono samples rising from -500 to 499, so a swapped or skipped sample would show.
    const QByteArray mono = Wave::encode(samples(2 * n, [](qint64 i) { return int(i) - 500; }), 1, 16, 44100);
    ASSERT_TRUE(tracks->setSoundRecording(mono));
    ASSERT_TRUE(tracks->recordingExists());
    const QByteArray stereo = *tracks->getSoundRecording();
    // Each 2-byte mono sample becomes a 4-byte stereo frame: 4,000 bytes and the header.
    ASSERT_EQ(stereo.size(), 4 * n + 44);
    const DecodedWave decoded = Wave::extractFromWave(stereo);
    EXPECT_EQ(decoded.chn, 2);
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(sampleAt(decoded.data, 4 * i), i - 500);
        ASSERT_EQ(sampleAt(decoded.data, 4 * i + 2), i - 500);
    }
    EXPECT_TRUE(stored(folder() + "audiorecording.wav").isEmpty()) << "nothing stored yet";
    // The host drops diagnostics while its console is off, so it has to be on before the save.
    host.console = true;
    ASSERT_TRUE(tracks->saveRecordedSound());
    EXPECT_EQ(stored(folder() + "audiorecording.wav"), stereo);
    EXPECT_EQ(host.linesWith("rec snd disk space:"), 1);

    // Not a WAV: the recording stays as it was.
    EXPECT_FALSE(tracks->setSoundRecording("not a wav"));
    // The rejected call must leave the held recording untouched, not empty it.
    EXPECT_EQ(*tracks->getSoundRecording(), stereo);
}

TEST_F(SoundTracksTest, BackgroundTrackIsPreparedToNinetySecondsOrDroppedAndTheIdIsSaved) {
    const int project = film(0);
    struct Case {
        int id;
        bool track;
    };
    // Ids 0 and 999 give no track, yet the id is held and stored all the same. 196 comes last
    // because the checks after the loop use its track.
    for (const Case c : {Case{151, true}, Case{0, false}, Case{999, false}, Case{196, true}}) {
        SCOPED_TRACE(c.id);
        tracks->setBackgroundTrack(c.id);
        EXPECT_EQ(tracks->getCurrentTrackID(), c.id);
        EXPECT_EQ(storedTrackId(project), c.id);
        ASSERT_EQ(tracks->backgroundTrack().has_value(), c.track);
        if (c.track) {
            // 90 x 176,400 bytes of samples and 44 of header.
            EXPECT_EQ(tracks->backgroundTrack()->size(), 15876044);
        }
    }
    // The shipped tracks are shorter than 90 s: the prepared track repeats from its start.
    const QByteArray data = dataOf(*tracks->backgroundTrack());
    const std::optional<LibrarySound> sound = library->sound("snd196");
    ASSERT_TRUE(sound);
    QByteArray once;
    tracks->wave().extractFromSound(once, *sound);
    // Rounded down to whole 4-byte stereo frames; repeating from the middle of a frame would swap
    // the channels.
    const qint64 soundBytes = once.size() / 4 * 4;
    // Without this the track would hold no second pass to compare.
    ASSERT_LT(soundBytes, data.size());
    // What follows the first pass has to equal the start of the track.
    EXPECT_EQ(data.mid(soundBytes, 40000), data.left(40000));
}

TEST_F(SoundTracksTest, ProjectSetUpReadsTheRecordingAndRebuildsTheBackgroundTrack) {
    const int first = film(0);
    tracks->setBackgroundTrack(155);
    const QByteArray recording = Wave::encode(constant(SECOND, 123));
    // Written straight to disk while the first film is current, so the model has not seen it until
    // that film is opened again.
    put(folder() + "audiorecording.wav", recording);
    const int second = film(0);
    // A new film must not inherit the sound of the one before.
    EXPECT_FALSE(tracks->recordingExists());
    EXPECT_FALSE(tracks->backgroundTrack());

    open(first);
    EXPECT_EQ(tracks->getSoundRecording(), std::optional<QByteArray>(recording));
    ASSERT_TRUE(tracks->backgroundTrack());
    EXPECT_EQ(tracks->backgroundTrack()->size(), 15876044);
    // Opening a film rebuilds its track from the stored id and must not change the id of either
    // project.
    EXPECT_EQ(storedTrackId(first), 155);
    EXPECT_EQ(storedTrackId(second), 0);
}

// Recording 0.1 s of 1000 and background of 2000: both sound together, then the background
// alone; the pictures start at the first request.
TEST_F(SoundTracksTest, PlaybackSumsBothTracksFromTheFirstRequestOn) {
    film(12);
    // 17,640 bytes, or 4,410 stereo frames.
    tracks->setSoundBuffers(Wave::encode(constant(SECOND / 10, 1000)), tracks->backgroundTrack());
    tracks->setSoundBuffers(tracks->getSoundRecording(), Wave::encode(constant(90 * SECOND, 2000)));
    int started = 0;
    tracks->playSoundTracks([&] { ++started; });
    // Starting playback isn't enough: the callback waits until the output asks for its first
    // block, which keeps pictures and sound together.
    EXPECT_EQ(started, 0);
    ASSERT_TRUE(output.generatedChannel);
    const std::vector<float> block = output.pull();
    EXPECT_EQ(started, 1);
    ASSERT_EQ(block.size(), size_t(2 * Wave::multiBlockFrames));
    // The block holds left and right in turn as floats, where a 16-bit sample is divided by
    // 32,768.
    EXPECT_FLOAT_EQ(block[0], 3000.0f / 32768);
    EXPECT_FLOAT_EQ(block[1], 3000.0f / 32768);
    // Frame 4409 is the recording's last and frame 4410 the first with background alone. Playback
    // adds the full values here, without the fades of the mix.
    EXPECT_FLOAT_EQ(block[2 * 4409 + 1], 3000.0f / 32768);
    EXPECT_FLOAT_EQ(block[2 * 4410], 2000.0f / 32768);
    output.pull();
    // A later request must not start the pictures again.
    EXPECT_EQ(started, 1);

    tracks->stopPlaySoundTracks();
    EXPECT_FALSE(output.generatedChannel->isPlaying());
    // The held buffers are the project's, untouched by playback.
    EXPECT_EQ(tracks->getSoundRecording()->size(), SECOND / 10 + 44);
}

TEST_F(SoundTracksTest, PlaybackWithNeitherTrackStartsThePicturesAtOnceAndEndsAnEarlierOne) {
    film(12);
    int started = 0;
    tracks->playSoundTracks([&] { ++started; });
    // With no sound there is no first request to wait for, so the callback runs inside the call
    // itself.
    EXPECT_EQ(started, 1);
    EXPECT_EQ(output.generatedPlays, 0);

    tracks->setSoundBuffers(Wave::encode(constant(SECOND, 1000)), tracks->backgroundTrack());
    // An empty callback is allowed.
    tracks->playSoundTracks({});
    ASSERT_EQ(output.generatedPlays, 1);
    tracks->setSoundBuffers(std::nullopt, tracks->backgroundTrack());
    tracks->playSoundTracks([&] { ++started; });
    EXPECT_EQ(started, 2);
    // Playing without tracks also has to stop the sound still running from the call before.
    EXPECT_FALSE(output.generatedChannel->isPlaying());
    EXPECT_TRUE(output.pull().empty());
}

// A stored recording that is not a readable WAV: the film plays and mixes with its background,
// the failure is reported once, and the file is kept.
TEST_F(SoundTracksTest, AnUnreadableRecordingIsLeftOutReportedAndKept) {
    const int broken = film(24);
    tracks->setBackgroundTrack(0);
    // The length is given because the bytes contain zeros, which would otherwise end the text
    // early.
    const QByteArray garbage("RIFF\x10\0\0\0WAVEjunk", 16);
    put(folder() + "audiorecording.wav", garbage);
    // Another film is made current, so that opening the broken one reads its recording from disk.
    film(0);
    open(broken);
    // The bytes are held exactly as read, even though they can't be decoded.
    ASSERT_EQ(tracks->getSoundRecording(), std::optional<QByteArray>(garbage));
    tracks->setSoundBuffers(tracks->getSoundRecording(), Wave::encode(constant(90 * SECOND, 2000)));
    host.console = true;

    int started = 0;
    tracks->playSoundTracks([&] { ++started; });
    const std::vector<float> block = output.pull();
    EXPECT_EQ(started, 1);
    ASSERT_FALSE(block.empty());
    // The background alone is heard, and the pictures still started at the first request.
    EXPECT_FLOAT_EQ(block[0], 2000.0f / 32768);

    const QByteArray mix = dataOf(tracks->mixSoundTracks());
    ASSERT_EQ(mix.size(), 2 * SECOND);
    EXPECT_EQ(sampleAt(mix, 0), 2000);
    // Playback and mixing both met the same broken recording, yet it gives one line.
    EXPECT_EQ(host.linesWith("audiorecording.wav"), 1);
    EXPECT_EQ(stored(folder() + "audiorecording.wav"), garbage);
    EXPECT_TRUE(tracks->recordingExists());
}

TEST_F(SoundTracksTest, AnOlderMonoRecordingFilePlaysAsStereo) {
    film(12);
    // 8,820 bytes of mono are 4,410 samples, so 0.1 s. Read as stereo they would last half as
    // long.
    tracks->setSoundBuffers(Wave::encode(constant(SECOND / 20, 1500), 1, 16, 44100),
                            tracks->backgroundTrack());
    tracks->playSoundTracks({});
    const std::vector<float> block = output.pull();
    ASSERT_EQ(block.size(), size_t(2 * Wave::multiBlockFrames));
    EXPECT_FLOAT_EQ(block[0], 1500.0f / 32768);
    EXPECT_FLOAT_EQ(block[2 * 4409 + 1], 1500.0f / 32768) << "0.1 s of stereo frames";
    // The recording has ended and there is no background, so the rest of the block is silence.
    EXPECT_FLOAT_EQ(block[2 * 4410], 0.0f);
}

// The one-pass mix of buffers as the studio writes them gives the step-by-step mix byte for byte.
TEST(SoundTracksMixing, OnePassMixEqualsTheStepByStepMix) {
    struct Case {
        double sec, background, recording; // seconds; < 0: none
    };
    // The edges covered: a recording longer than the film, a film longer than the background, a
    // film of no length, no tracks at all, a recording of 5 ms that is shorter than its own 10 ms
    // fade, and one of length 0, which is a track that is present but empty.
    const Case cases[] = {
        {2, 90, 1}, {5.0 / 12, 90, 3},  {100, 90, 95},  {2, 0.5, -1},       {2, -1, 2},
        {0, 90, 1}, {7.0 / 12, -1, -1}, {2, 90, 0.005}, {1, 1.0 / 3, 0.25}, {3, 90, 0},
    };
    const Wave wave;
    // The fixed seed gives the same noise on each run. The full 16-bit range makes many sums too
    // large for a sample, so both ways must also treat overflow alike.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> loud(-32768, 32767);
    auto noise = [&](double seconds) {
        // The result of getNumFramesAtTime is used as a count of bytes here.
        return samples(wave.getNumFramesAtTime(seconds), [&](qint64) { return loud(rng); });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.sec << " s, background " << c.background << ", recording " << c.recording);
        std::optional<QByteArray> back, voice;
        if (c.background >= 0) back = noise(c.background);
        if (c.recording >= 0) voice = noise(c.recording);
        const std::optional<QByteArray> backWav = back ? std::optional(Wave::encode(*back)) : std::nullopt;
        const std::optional<QByteArray> voiceWav = voice ? std::optional(Wave::encode(*voice)) : std::nullopt;
        // Takes whole WAV buffers by pointer, with null for no track; mixParts below takes bare
        // sample data instead.
        const std::optional<QByteArray> onePass = SoundTracksMix::mixEncoded(
            wave, backWav ? &*backWav : nullptr, voiceWav ? &*voiceWav : nullptr, c.sec);
        ASSERT_TRUE(onePass);
        const QByteArray stepByStep = SoundTracksMix::mixParts(wave, back, voice, c.sec);
        ASSERT_EQ(onePass->size(), stepByStep.size());
        EXPECT_TRUE(*onePass == stepByStep);
    }
}

TEST(SoundTracksMixing, BuffersInAnotherFormTakeTheStepByStepPath) {
    const Wave wave;
    const QByteArray stereo = Wave::encode(constant(SECOND, 5));
    const QByteArray mono = Wave::encode(constant(SECOND, 5), 1, 16, 44100);
    QByteArray withList = stereo;
    // Byte 36 is where the data chunk starts after a plain header. The extra 12-byte chunk is
    // legal WAV but moves the samples away from byte 44.
    withList.insert(36, QByteArray("LIST\4\0\0\0INFO", 12));
    EXPECT_TRUE(SoundTracksMix::isEncodedLayout(stereo));
    EXPECT_FALSE(SoundTracksMix::isEncodedLayout(withList));
    // One byte short of a full header.
    EXPECT_FALSE(SoundTracksMix::isEncodedLayout(stereo.left(43)));
    // An empty result means the one-pass way declines, as it does for mono and for a moved data
    // chunk.
    EXPECT_FALSE(SoundTracksMix::mixEncoded(wave, nullptr, &mono, 1));
    EXPECT_FALSE(SoundTracksMix::mixEncoded(wave, &withList, nullptr, 1));
    EXPECT_TRUE(SoundTracksMix::mixEncoded(wave, &stereo, &stereo, 1));
}
