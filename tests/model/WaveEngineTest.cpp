/*
 * Plays replays through a sound engine whose clock the test moves, and checks what reaches the
 * sink. Each test hands the rig's engine to a Wave, starts a replay and runs playUntil until the
 * returned channel has stopped. Only then are frame counts and captured samples compared. Samples
 * are interleaved stereo, so index 2 * n is the left sample of frame n and 2 * n + 1 the right
 * one.
 */
#include "WaveTestData.h"

#include "core/ManualSoundEngine.h"
#include "model/Wave.h"

#include <gtest/gtest.h>

using namespace wave_test;

namespace {

// The engine on the manual clock, with what the sink heard.
struct Rig : vidora::test::ManualSoundEngine {
    // The captured output from its first sounding frame.
    std::vector<float> heard() const {
        const std::vector<float>& out = sink->captured();
        size_t first = 0;
        while (first < out.size() && out[first] == 0.f)
            ++first;
        // Rounding down to an even index keeps left and right in place: if the first nonzero
        // sample is at 7, a right one, the copy starts at 6.
        return std::vector<float>(out.begin() + qsizetype(first - first % 2), out.end());
    }
};

} // namespace

TEST(WaveEngine, MultiReplaySoundsAsLongAsTheLongestTrackSummedAndLimited) {
    Rig rig;
    Wave wave(2, 16, 44100, rig.engine.get());
    const QByteArray shortTrack = samples(std::vector<int>(2 * 8820, 24576)); // 0.2 s at 0.75
    const QByteArray longTrack = samples(std::vector<int>(2 * 22050, -8192)); // 0.5 s at -0.25
    int started = 0;
    qint64 playedAtStart = -1;
    // Declared before the call because the callback captures it by reference; the callback runs
    // during playUntil, when the channel has been assigned.
    std::shared_ptr<SoundChannel> channel;
    channel = wave.rePlayMulti({shortTrack, longTrack}, [&] {
        ++started;
        playedAtStart = channel->framesPlayed();
    });
    ASSERT_TRUE(rig.playUntil([&] { return !channel->isPlaying(); }));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(playedAtStart, 0) << "the callback comes before the first frame";
    // Three blocks of 8192 frames and the one silent frame of the last request.
    EXPECT_EQ(channel->framesPlayed(), 3 * 8192 + 1);
    const std::vector<float> heard = rig.heard();
    ASSERT_GE(heard.size(), 2u * 22050);
    // Both tracks sound up to frame 8819, giving 0.75 - 0.25 = 0.5; from frame 8820 only -0.25 is
    // left.
    EXPECT_FLOAT_EQ(heard[0], 0.5f);
    EXPECT_FLOAT_EQ(heard[2 * 8819 + 1], 0.5f);
    EXPECT_FLOAT_EQ(heard[2 * 8820], -0.25f);
    EXPECT_FLOAT_EQ(heard[2 * 22049 + 1], -0.25f);
    for (size_t i = 2 * 22050; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], 0.f) << i;
}

TEST(WaveEngine, ReplayEndsByItselfAndANewReplayCutsTheOldOne) {
    Rig rig;
    Wave wave(2, 16, 44100, rig.engine.get());
    // Ten seconds of sound, so this replay cannot have ended by itself when the second one starts.
    auto first = wave.rePlay(samples(std::vector<int>(2 * 441000, 1000)));
    ASSERT_TRUE(rig.playUntil([&] { return first->framesPlayed() > 0; }));
    bool started = false;
    auto second = wave.rePlay(samples(std::vector<int>(2 * 5000, 16384)), [&] { started = true; });
    EXPECT_FALSE(first->isPlaying());
    ASSERT_TRUE(rig.playUntil([&] { return !second->isPlaying(); }));
    EXPECT_TRUE(started);
    EXPECT_EQ(second->framesPlayed(), 5000);
    EXPECT_EQ(rig.engine->activeVoices(), 0);

    bool emptyStarted = false;
    auto empty = wave.rePlay(QByteArray(), [&] { emptyStarted = true; });
    ASSERT_TRUE(rig.playUntil([&] { return !empty->isPlaying(); }));
    EXPECT_TRUE(emptyStarted);
    EXPECT_EQ(empty->framesPlayed(), 0);
}
