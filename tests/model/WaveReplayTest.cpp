/*
 * Checks which blocks Wave hands to a sound output and when a replay ends. ScriptedOutput stands
 * in for the audio device: its generated sound stores the reader that Wave sets, and the test
 * pulls blocks with request or playOut, so nothing runs between those calls. A single replay
 * delivers up to 4096 frames at a time and ends with a shorter block, which may be empty. A
 * multi-track replay delivers 8192 at a time and ends with one silent frame. Blocks are
 * interleaved stereo, so a block has half as many frames as values.
 */
#include "WaveTestData.h"

#include "model/Wave.h"
#include "platform/SoundOutput.h"

#include <gtest/gtest.h>

using namespace wave_test;

namespace {

// An output whose generated sound is asked for blocks by the test, one request at a time.
class ScriptedOutput : public SoundOutput {
public:
    // Nothing but stop() changes the state, so a channel that no longer plays proves that Wave
    // stopped it; running out of data does not show here.
    struct Channel : SoundChannel {
        bool stopped = false;
        void stop() override { stopped = true; }
        bool isPlaying() const override { return !stopped; }
        qint64 framesPlayed() const override { return 0; }
    };
    struct Sound : GeneratedSound {
        // Not owned. The tests declare the output before the Wave, so it is destroyed after it and
        // outlives the sound.
        ScriptedOutput* output;
        explicit Sound(ScriptedOutput* o) : output(o) {}
        void setReader(Reader r) override { output->reader = std::move(r); }
        std::shared_ptr<SoundChannel> play() override {
            // Every play gets a fresh channel, so stopping an old replay cannot touch the new one.
            output->channels.push_back(std::make_shared<Channel>());
            return output->channels.back();
        }
    };

    std::shared_ptr<SoundChannel> play(const LibrarySound&, double) override { return nullptr; }
    std::unique_ptr<GeneratedSound> createGeneratedSound() override {
        ++created;
        return std::make_unique<Sound>(this);
    }

    // One request; the block's frames (interleaved).
    std::vector<float> request() {
        std::vector<float> block;
        // The call goes through a copy because a started callback may set or clear the reader
        // while it runs, which would otherwise destroy the function being executed.
        GeneratedSound::Reader r = reader;
        if (r) r(block);
        return block;
    }
    // Requests until a block ends the sound; the frame count of every block.
    std::vector<size_t> playOut(std::vector<float>* all = nullptr) {
        std::vector<size_t> sizes;
        // The bound keeps a reader that never delivers a short block from hanging the test.
        for (int guard = 0; guard < 10000; ++guard) {
            const std::vector<float> block = request();
            sizes.push_back(block.size() / 2);
            if (all) all->insert(all->end(), block.begin(), block.end());
            if (block.size() / 2 < size_t(GeneratedSound::endBlockFrames)) break;
        }
        return sizes;
    }

    GeneratedSound::Reader reader;
    std::vector<std::shared_ptr<Channel>> channels;
    int created = 0;
};

} // namespace

TEST(WaveReplay, SingleTrackIsReadInBlocksOf4096) {
    ScriptedOutput output;
    Wave wave(2, 16, 44100, &output);
    int started = 0;
    const QByteArray data = ramp(2 * 10000, -10000); // 10 000 frames
    wave.rePlay(data, [&] { ++started; });
    EXPECT_EQ(started, 0) << "called at the first request, not at the start";
    std::vector<float> all;
    EXPECT_EQ(output.playOut(&all), (std::vector<size_t>{4096, 4096, 1808}));
    EXPECT_EQ(started, 1);
    ASSERT_EQ(all.size(), 20000u);
    EXPECT_FLOAT_EQ(all[0], -10000.f / 32768);
    // The ramp runs from -10000 over 20000 samples to 9999. Replay divides by 32768, so 16384
    // becomes exactly 0.5.
    EXPECT_FLOAT_EQ(all[19999], 9999.f / 32768);
    EXPECT_FALSE(output.reader) << "used-up data clears the readers";
}

TEST(WaveReplay, WholeBlocksEndWithAnEmptyRequestAndEmptyDataAtOnce) {
    ScriptedOutput output;
    Wave wave(2, 16, 44100, &output);
    wave.rePlay(ramp(2 * 8192));
    // 8192 frames are exactly two full blocks, and neither is short enough to end the sound, so a
    // third, empty one has to.
    EXPECT_EQ(output.playOut(), (std::vector<size_t>{4096, 4096, 0}));

    int started = 0;
    wave.rePlay(QByteArray(), [&] { ++started; });
    EXPECT_EQ(output.playOut(), (std::vector<size_t>{0}));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(output.created, 1) << "one generated sound serves every replay";
}

TEST(WaveReplay, TrailingHalfFrameRepeatsLeft) {
    ScriptedOutput output;
    Wave wave(2, 16, 44100, &output);
    // One and a half frames: the last left sample, 8192 / 32768 = 0.25, has no right partner and
    // is used for both sides.
    wave.rePlay(samples({16384, -16384, 8192}));
    const std::vector<float> block = output.request();
    EXPECT_EQ(block, (std::vector<float>{0.5f, -0.5f, 0.25f, 0.25f}));
}

TEST(WaveReplay, MultiTrackSumsClipsAndLastsAsTheLongest) {
    ScriptedOutput output;
    Wave wave(2, 16, 44100, &output);
    int started = 0;
    // 24576 / 32768 = 0.75 and, below, 16384 / 32768 = 0.5. Together they exceed full scale for
    // the first second.
    const QByteArray oneSecond = samples(std::vector<int>(2 * 44100, 24576));
    const QByteArray threeSeconds = samples(std::vector<int>(2 * 3 * 44100, 16384));
    wave.rePlayMulti({oneSecond, threeSeconds}, [&] { ++started; });
    std::vector<float> all;
    const std::vector<size_t> sizes = output.playOut(&all);
    // 132 300 frames fill 17 blocks of 8192; the next request finds nothing and ends with one frame.
    ASSERT_EQ(sizes.size(), 18u);
    EXPECT_EQ(sizes.back(), 1u);
    EXPECT_EQ(started, 1);
    EXPECT_FLOAT_EQ(all[0], 1.0f) << "0.75 + 0.5 is limited to 1";
    EXPECT_FLOAT_EQ(all[2 * 44100], 0.5f) << "after the short track ends";
    // The last right sample of the long track; the 17 blocks hold 139264 frames, so 6964 silent
    // ones follow it.
    EXPECT_FLOAT_EQ(all[2 * 132299 + 1], 0.5f);
    EXPECT_FLOAT_EQ(all[2 * 132300], 0.0f) << "silence fills the last block";
    EXPECT_FALSE(output.reader);
}

TEST(WaveReplay, MultiTrackOfNothingEndsWithOneSilentFrame) {
    ScriptedOutput output;
    Wave wave(2, 16, 44100, &output);
    wave.rePlayMulti({QByteArray(), QByteArray()});
    // Unlike a single replay, which ends with an empty block, the multi-track one puts out a zero
    // frame even without data.
    EXPECT_EQ(output.request(), (std::vector<float>{0.f, 0.f}));
    EXPECT_FALSE(output.reader);
}

TEST(WaveReplay, NewReplayStopsTheOldAndClearDetaches) {
    ScriptedOutput output;
    Wave wave(2, 16, 44100, &output);
    auto first = wave.rePlay(ramp(2 * 50000));
    output.request();
    auto second = wave.rePlayMulti({ramp(2 * 50000)});
    EXPECT_FALSE(first->isPlaying());
    EXPECT_TRUE(second->isPlaying());
    // The size also tells the readers apart: 8192 frames come from the multi-track reader, while
    // the old single replay would give 4096.
    EXPECT_EQ(output.request().size(), 2u * 8192) << "the new replay starts from its start";
    wave.clear();
    EXPECT_TRUE(output.request().empty());
    // A stopped channel halts the sound, but the toolkit keeps its data until the next replay.
    auto third = wave.rePlay(ramp(2 * 50000));
    third->stop();
    EXPECT_EQ(output.request().size(), 2u * 4096);
}

TEST(WaveReplay, StartedCallbackThatReplacesTheReplayGetsItsOwnBlocks) {
    ScriptedOutput output;
    Wave wave(2, 16, 44100, &output);
    int inner = 0;
    // The callback runs inside the first request and sets a new reader while the old one is still
    // active. That request must return nothing, or samples of the old ramp would sound before the
    // new replay; the next request then delivers the single new frame.
    wave.rePlay(ramp(2 * 5000), [&] { wave.rePlay(samples({16384, 16384}), [&] { ++inner; }); });
    EXPECT_TRUE(output.request().empty()) << "the replaced replay's block is dropped";
    EXPECT_EQ(output.request(), (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(inner, 1);

    wave.rePlay(ramp(2 * 5000), [&] { wave.clear(); });
    EXPECT_TRUE(output.request().empty());
    EXPECT_FALSE(output.reader);
}

TEST(WaveReplay, WithoutOutputNothingPlays) {
    Wave wave;
    bool started = false;
    // Without an output there is no channel to return, so callers must expect a null pointer, and
    // the callback is not called.
    EXPECT_EQ(wave.rePlay(ramp(10), [&] { started = true; }), nullptr);
    EXPECT_FALSE(started);
}

TEST(WaveReplay, MultiTrackHalfFrameSetsRightToTheLeftSumSoFar) {
    ScriptedOutput output;
    Wave wave(2, 16, 44100, &output);
    // In frame 1 the first track gives 0.25 and -0.25, and the second has only a left sample,
    // 0.125. Left becomes 0.375 and right is set to that sum; adding to the right side would give
    // -0.125. The half frame must come in the later track for the two to differ.
    wave.rePlayMulti({samples({0, 0, 8192, -8192}), samples({16384, 16384, 4096})});
    const std::vector<float> block = output.request();
    ASSERT_EQ(block.size(), 2u * 8192);
    EXPECT_FLOAT_EQ(block[0], 0.5f);
    EXPECT_FLOAT_EQ(block[1], 0.5f);
    EXPECT_FLOAT_EQ(block[2], 0.375f);
    EXPECT_FLOAT_EQ(block[3], 0.375f) << "right := left, not right + the half frame's sample";
    EXPECT_FLOAT_EQ(block[4], 0.f);
}
