/*
 * Exercises the editing operations of Wave on raw 16-bit sample data: silence, fades, paste, loop,
 * section, mix, volume, pan and merge. Tests pack small integers into bytes with samples or ramp,
 * run one operation and unpack the result with values. Positions and lengths in the AtFrame calls
 * are byte offsets, two bytes to a sample and four to a stereo frame, while the AtTime calls take
 * seconds at 176400 bytes each. Some operations change the buffer they are given and others return
 * a new one.
 */
#include "WaveTestData.h"

#include "model/Wave.h"

#include <gtest/gtest.h>

using namespace wave_test;

namespace {
const Wave wave; // 2 channels, 16 bits, 44 100 Hz
}

TEST(WaveEdit, SilenceAtFrame) {
    struct Case {
        const char* name;
        std::vector<int> in;
        qint64 start, end;
        std::vector<int> out;
    };
    // Bytes 2 up to but not including 6 are the second and third samples. An end of -1 means the
    // end of the data or, when the start lies beyond it, the start: 4 bytes with start 8 grow to
    // 8.
    const Case cases[] = {
        {"middle", {1, 2, 3, 4, 5}, 2, 6, {1, 0, 0, 4, 5}},
        {"to the end", {1, 2, 3, 4, 5}, 4, -1, {1, 2, 0, 0, 0}},
        {"past the end lengthens", {1, 2}, 2, 8, {1, 0, 0, 0}},
        {"start past the end only lengthens", {1, 2}, 8, -1, {1, 2, 0, 0}},
        {"empty range", {1, 2}, 2, 2, {1, 2}},
        {"on empty data", {}, 0, 6, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        QByteArray data = samples(c.in);
        wave.silenceAtFrame(data, c.start, c.end);
        EXPECT_EQ(values(data), c.out) << c.name;
    }
    QByteArray silence;
    wave.silenceAtTime(silence, 0, 2);
    EXPECT_EQ(silence, QByteArray(352800, '\0'));
}

TEST(WaveEdit, SilenceWithStartAfterEndFailsAndKeepsTheData) {
    QByteArray data = ramp(100);
    // Compared after the throw, to show that the range is checked before any byte is changed.
    const QByteArray before = data;
    try {
        wave.silenceAtFrame(data, 100, 50);
        FAIL() << "no error";
    } catch (const WaveError& e) {
        EXPECT_STREQ(e.what(), "silenceAtFrame: fStart > fEnd (100,50)");
    }
    EXPECT_EQ(data, before);
}

TEST(WaveEdit, FadeDownFallsLinearlyToZeroAtItsEnd) {
    // 88 200 bytes faded over 176 400 before their end: the whole buffer fades.
    QByteArray data = samples(std::vector<int>(44100, 10000));
    // The arguments are the end of the fade and its length. Only 88200 bytes lie before the end,
    // so the fade is shortened to them and begins at full level; sample 22050, at byte 44100, is
    // halfway.
    wave.fadeDownAtFrame(data, 88200, 176400);
    const std::vector<int> v = values(data);
    EXPECT_EQ(v.front(), 10000);
    EXPECT_EQ(v[22050], 5000);
    EXPECT_EQ(v.back(), 0); // 2 bytes before the end: 10000 x 2/88200, rounded
    for (size_t i = 1; i < v.size(); ++i)
        ASSERT_LE(v[i], v[i - 1]);

    // In the middle: the level after the fade stays.
    QByteArray mid = samples({100, 100, 100, 100, 100, 100, 100});
    // Bytes 4, 6 and 8 get the levels 1, 0.5 and 0: the sample at the end offset itself is
    // silenced.
    wave.fadeDownAtFrame(mid, 8, 4);
    EXPECT_EQ(values(mid), (std::vector<int>{100, 100, 100, 50, 0, 100, 100}));

    // Rounding of halves: 3 x 0.5 = 1.5 gives 2, -3 x 0.5 = -1.5 gives -1.
    QByteArray halves = samples({9, 3, 7, 9, -3, 7});
    wave.fadeDownAtFrame(halves, 4, 4);
    wave.fadeDownAtFrame(halves, 10, 4);
    EXPECT_EQ(values(halves), (std::vector<int>{9, 2, 0, 9, -1, 0}));

    QByteArray zeroCount = samples({5, 5, 5});
    // A fade of no length still silences the sample at its end, and must not divide by the zero
    // count.
    wave.fadeDownAtFrame(zeroCount, 2, 0);
    EXPECT_EQ(values(zeroCount), (std::vector<int>{5, 0, 5}));

    QByteArray t = samples(std::vector<int>(1000, 1000));
    wave.fadeDownAtTime(t, 0.01, 0.01); // ends at 1764 over 1764 bytes
    EXPECT_EQ(values(t)[0], 1000);
    // Byte 1764 is sample 882, the silent end of the fade; the next sample is already back at its
    // old level.
    EXPECT_EQ(values(t)[882], 0);
    EXPECT_EQ(values(t)[883], 1000);
}

TEST(WaveEdit, FadeUpRisesFromZeroAndLeavesWhatIsBefore) {
    QByteArray data = samples({100, 100, 100, 100, 100, 100, 100});
    wave.fadeUpAtFrame(data, 4, 4);
    EXPECT_EQ(values(data), (std::vector<int>{100, 100, 0, 50, 100, 100, 100}));

    QByteArray shortData = samples({100, 100, 100});
    // Unlike the fade down, the rise is not shortened to fit: byte 4 is 2 of 8 bytes in, so it
    // gets a quarter of the level.
    wave.fadeUpAtFrame(shortData, 2, 8); // the data ends before full level
    EXPECT_EQ(values(shortData), (std::vector<int>{100, 0, 25}));

    QByteArray halves = samples({-3, -3, 3});
    // Halves round upward here too: -3 x 0.5 = -1.5 gives -1.
    wave.fadeUpAtFrame(halves, 0, 4);
    EXPECT_EQ(values(halves), (std::vector<int>{0, -1, 3}));
}

TEST(WaveEdit, PasteOverwritesFromTheWholeFrameAndExtends) {
    struct Case {
        std::vector<int> in;
        qint64 pos;
        std::vector<int> out;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, 4, {1, 2, 8, 9}},
        {{1, 2, 3, 4}, 6, {1, 2, 8, 9}}, // lowered to the frame at 4
        {{1, 2, 3, 4}, 8, {1, 2, 3, 4, 8, 9}},
        {{1, 2}, 12, {1, 2, 0, 0, 0, 0, 8, 9}}, // zeros up to the position
        {{1, 2, 3, 4, 5, 6}, 0, {8, 9, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        QByteArray data = samples(c.in);
        wave.pasteAtFrame(data, samples({8, 9}), c.pos);
        EXPECT_EQ(values(data), c.out) << c.pos;
    }
}

TEST(WaveEdit, LoopRepeatsAndCuts) {
    QByteArray second = ramp(88200);
    const QByteArray original = second;
    // The source is 176400 bytes, so 441000 takes two whole copies and the first 88200 bytes of a
    // third.
    const QByteArray looped = wave.loopToFrame(second, 441000);
    ASSERT_EQ(looped.size(), 441000);
    EXPECT_EQ(looped.mid(0, 176400), original);
    EXPECT_EQ(looped.mid(176400, 176400), original);
    EXPECT_EQ(looped.mid(352800), original.left(88200));

    QByteArray longer = ramp(100);
    EXPECT_EQ(wave.loopToFrame(longer, 40), ramp(20));
    EXPECT_EQ(longer, ramp(100)) << "data already long enough is only cut";

    QByteArray empty;
    EXPECT_TRUE(wave.loopToFrame(empty, 400).isEmpty());
    // One sample is half a stereo frame, so there is no whole frame to repeat and the result stays
    // at 2 bytes although 8 are asked for.
    QByteArray halfFrame = samples({7});
    EXPECT_EQ(values(wave.loopToFrame(halfFrame, 8)), (std::vector<int>{7})) << "cannot grow, must end";

    QByteArray track = ramp(4 * 44100);
    EXPECT_EQ(wave.loopToTime(track, 90).size(), 15876000);
}

TEST(WaveEdit, Section) {
    // The data is 20 bytes. An end beyond it is cut back, so 16 to 400 gives the last two samples,
    // and a reversed range gives nothing instead of the error that silence raises.
    const QByteArray data = ramp(10);
    EXPECT_EQ(wave.sectionFromFrame(data, 4, 8), ramp(2, 3));
    EXPECT_EQ(wave.sectionFromFrame(data, 16, 400), ramp(2, 9));
    EXPECT_TRUE(wave.sectionFromFrame(data, 8, 8).isEmpty());
    EXPECT_TRUE(wave.sectionFromFrame(data, 8, 4).isEmpty());
    EXPECT_TRUE(wave.sectionFromFrame(data, 40, 60).isEmpty());
    EXPECT_EQ(wave.sectionFromTime(ramp(88200 * 2), 0, 1), ramp(88200));
}

TEST(WaveEdit, MixAddsClipsAndExtends) {
    struct Case {
        std::vector<int> in;
        std::vector<int> src;
        qint64 pos;
        std::vector<int> out;
    };
    // The position is not lowered to a whole frame as in paste: at byte 2 the mix starts on the
    // second sample. A gap before the position is filled with zeros, and sums beyond 16 bits stop
    // at the limits.
    const Case cases[] = {
        {{1, 2, 3}, {10, 20}, 2, {1, 12, 23}},
        {{1, 2, 3}, {10, 20}, 4, {1, 2, 13, 20}},
        {{1}, {10}, 6, {1, 0, 0, 10}},
        {{30000, -30000}, {30000, -30000}, 0, {32767, -32768}},
    };
    for (const Case& c : cases) {
        QByteArray data = samples(c.in);
        wave.mixAtFrame(data, samples(c.src), c.pos);
        EXPECT_EQ(values(data), c.out) << c.pos;
    }
}

// Products lose their fraction here, where the fades round: 3 x 0.5 gives 1, and 7 x 0.5 gives 3.
TEST(WaveEdit, VolumeAndPanCutTowardZeroAndClip) {
    EXPECT_EQ(values(wave.applyVolume(samples({-3, 3, 20000, -20000, 7}), 0.5)),
              (std::vector<int>{-1, 1, 10000, -10000, 3}));
    EXPECT_EQ(values(wave.applyVolume(samples({20000, -20000}), 2)), (std::vector<int>{32767, -32768}));
    // The first factor applies to the first sample of each pair and the second to the other, so
    // 100, 100 becomes 25, 300.
    EXPECT_EQ(values(*wave.applyPan(samples({100, 100, -100, -100}), 0.25, 3)),
              (std::vector<int>{25, 300, -25, -300}));
    EXPECT_EQ(values(*wave.applyPan(samples({20000, 20000}), 2, -2)), (std::vector<int>{32767, -32768}));
    // A single channel has no pair to balance, so there is no result; the dereferences above rely
    // on wave being stereo.
    EXPECT_FALSE(Wave(1).applyPan(samples({1, 2}), 1, 1).has_value());
}

// Shorter inputs count as silence past their end. In the three-way case, clipping after each
// addition would give 32767 - 30000 = 2767 for the first sample instead of 30000.
TEST(WaveEdit, MergeSumsClippedAsLongAsTheLongest) {
    EXPECT_EQ(values(Wave::merge(samples({30000, -30000, 5}), samples({30000, -30000, -7}))),
              (std::vector<int>{32767, -32768, -2}));
    EXPECT_EQ(values(Wave::merge(samples({1, 2}), samples({10, 20, 30, 40}))),
              (std::vector<int>{11, 22, 30, 40}));
    EXPECT_EQ(values(Wave::merge(samples({10, 20, 30, 40}), QByteArray())),
              (std::vector<int>{10, 20, 30, 40}));
    // Several inputs are summed before the one clip.
    EXPECT_EQ(values(Wave::mergeMultiple({samples({30000, 1}), samples({30000}), samples({-30000, 2, 3})})),
              (std::vector<int>{30000, 3, 3}));
    EXPECT_TRUE(Wave::mergeMultiple({}).isEmpty());
}
