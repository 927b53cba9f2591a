#include "ui/StudioFixture.h"

#include "model/SoundTracks.h"
#include "model/Wave.h"
#include "movra/Movra.h"

#include <QtEndian>

#include <algorithm>

namespace {

constexpr qint64 SECOND = 176400; // bytes of stereo sample data

QByteArray constant(qint64 bytes, int value) {
    QByteArray data(bytes, Qt::Uninitialized);
    for (qint64 i = 0; i < bytes / 2; ++i)
        qToLittleEndian<qint16>(qint16(value), data.data() + 2 * i);
    return data;
}

} // namespace

// The studio's own output on the null sink: the pictures start when the output first asks for
// samples, and the recording is what the sink receives.
class SoundTracksOutputTest : public StudioFixture {};

TEST_F(SoundTracksOutputTest, TheRecordingReachesTheOutputAfterThePicturesAreStarted) {
    startToIntro();
    movra()->projectStore().selectProject(movra()->projectStore().createNewProject());
    frames(3 + 3 * 12 + 4);
    movra()->soundTracks().setSoundBuffers(Wave::encode(constant(SECOND / 20, 1000)),
                                           movra()->soundTracks().backgroundTrack());
    soundSink->setCapture(true);
    soundSink->clearCaptured();
    bool started = false;
    movra()->soundTracks().playSoundTracks([&] { started = true; });
    EXPECT_FALSE(started);
    ASSERT_TRUE(framesUntil([&] { return started; }, 300));
    ASSERT_TRUE(framesUntil([&] { return soundSink->captured().size() >= 2 * 2205; }, 300));
    const std::vector<float>& heard = soundSink->captured();
    const auto first = std::find_if(heard.begin(), heard.end(), [](float v) { return v != 0; });
    ASSERT_NE(first, heard.end());
    EXPECT_FLOAT_EQ(*first, 1000.0f / 32768);
    movra()->soundTracks().stopPlaySoundTracks();
    EXPECT_FALSE(movra()->soundTracks().channel()->isPlaying());
}
