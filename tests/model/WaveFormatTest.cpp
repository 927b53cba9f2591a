/*
 * Checks how Wave turns times into byte offsets, writes and reads wave files, and converts and
 * loops library sounds. Buffers are put together from the chunk helpers, so a layout, good or
 * broken, can be read off the expression that builds it. Nothing is played here, so a Wave without
 * an output or the static functions are enough. The last test runs the whole path: a shipped sound
 * is converted to samples, looped to 90 seconds, encoded and extracted again.
 */
#include "WaveTestData.h"

#include "model/Wave.h"
#include "platform/LibrarySound.h"
#include "platform/SoundLibrary.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace wave_test;

// One film frame at 12 per second is 176400 / 12 = 14700 bytes, or 3675 stereo frames. Thirds and
// twelfths have no exact double, so an offset cut one byte short, 14699, would show up as a
// remainder of 3.
TEST(WaveFormat, TimeToOffset) {
    struct Case {
        double seconds;
        quint32 offset;
    };
    // The results are bytes, not frames: one second is 44100 frames of 4 bytes. Fractions are cut,
    // so 0.001 s gives 176 from 176.4. Negative times and NaN give 0, and a time too long for 32
    // bits stops at an even maximum.
    const Case cases[] = {
        {0.001, 176},      {0.01, 1764},     {1, 176400}, {90, 15876000},      {1.0 / 24, 7350},  {0, 0},
        {5.0 / 12, 73500}, {1.0 / 3, 58800}, {-1, 0},     {1e12, 4294967294u}, {std::nan(""), 0},
    };
    const Wave wave;
    for (const Case& c : cases)
        EXPECT_EQ(wave.getNumFramesAtTime(c.seconds), c.offset) << c.seconds;
    // Film lengths of whole frames at every frame rate fall on whole stereo frames.
    for (int fps : {1, 2, 3, 4, 6, 12})
        for (int n = 0; n <= 1080; ++n)
            ASSERT_EQ(wave.getNumFramesAtTime(double(n) / fps) % 4, 0u) << n << "/" << fps;
}

TEST(WaveFormat, EncodeWritesTheHeaderByteForByte) {
    const QByteArray data = samples({1, -2});
    // The RIFF size counts what follows its own field: 36 header bytes and 4 data bytes make 40.
    // The byte rate is 44100 * 2 channels * 2 bytes = 176400.
    const QByteArray expected = QByteArray("RIFF") + le32(40) + "WAVE" + "fmt " + le32(16) + le16(1) +
                                le16(2) + le32(44100) + le32(176400) + le16(4) + le16(16) + "data" + le32(4) +
                                data;
    EXPECT_EQ(Wave::encode(data), expected);

    const QByteArray empty = Wave::encode(QByteArray());
    ASSERT_EQ(empty.size(), 44);
    EXPECT_EQ(qFromLittleEndian<quint32>(empty.constData() + 4), 36u);
    EXPECT_EQ(qFromLittleEndian<quint32>(empty.constData() + 40), 0u);

    // The given format, not the toolkit's, goes into the header.
    const QByteArray mono = Wave::encode(samples({7}), 1, 8, 8000);
    // The 14 bytes from offset 22 run from the channel count to the bit depth. Mono 8-bit frames
    // take one byte, so the byte rate equals the sample rate.
    EXPECT_EQ(mono.mid(22, 14), le16(1) + le32(8000) + le32(8000) + le16(1) + le16(8));
}

TEST(WaveFormat, EncodeAndExtractRoundTrip) {
    // The single sample is half a stereo frame: 2 bytes / 4.0 gives a length of 0.5, which must
    // survive the round trip as well.
    for (const QByteArray& data : {QByteArray(), ramp(1), ramp(2, -32768), ramp(44100 * 2, -20000)}) {
        const QByteArray wav = Wave::encode(data);
        const DecodedWave decoded = Wave::extractFromWave(wav);
        EXPECT_EQ(decoded.chn, 2);
        EXPECT_EQ(decoded.rate, 44100);
        EXPECT_EQ(decoded.bit, 16);
        EXPECT_EQ(decoded.length, data.size() / 4.0);
        EXPECT_EQ(decoded.data, data);
        EXPECT_EQ(Wave::encode(decoded.data, decoded.chn, decoded.bit, decoded.rate), wav);
    }
}

TEST(WaveFormat, ExtractAcceptsTheChunkLayoutsItShould) {
    // Six samples are 12 bytes, or three stereo frames, hence the length of 3.0 expected from
    // every layout below.
    const QByteArray data = ramp(6, -3);
    const QByteArray fmt = chunk("fmt ", fmtContent(2, 22050, 16));
    const QByteArray riff = QByteArray("RIFF") + le32(0xdeadbeef) + "XXXX"; // not looked at
    struct Case {
        const char* name;
        QByteArray buffer;
    };
    // Chunks may come in either order, so a length in frames can only be settled once both format
    // and data are known. Unknown chunks are skipped by their size plus the pad byte after odd
    // content.
    const Case cases[] = {
        {"plain file", riff + fmt + chunk("data", data)},
        {"bare chunks without RIFF header", fmt + chunk("data", data)},
        {"LIST before data",
         riff + fmt + chunk("LIST", QByteArray("INFO") + chunk("INAM", "film")) + chunk("data", data)},
        {"empty LIST", riff + chunk("LIST", "adtl") + fmt + chunk("data", data)},
        {"odd chunk and its pad byte", riff + chunk("junk", "abc") + fmt + chunk("data", data)},
        {"chunk of size 0", riff + chunk("fact", QByteArray()) + fmt + chunk("data", data)},
        {"data before fmt", riff + chunk("data", data) + fmt},
        {"later data replaces earlier", riff + fmt + chunk("data", ramp(2)) + chunk("data", data)},
        {"longer fmt chunk", riff + chunk("fmt ", fmtContent(2, 22050, 16) + le16(0)) + chunk("data", data)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedWave d = Wave::extractFromWave(c.buffer);
        EXPECT_EQ(d.chn, 2);
        EXPECT_EQ(d.rate, 22050);
        EXPECT_EQ(d.bit, 16);
        EXPECT_EQ(d.length, 3.0);
        EXPECT_EQ(d.data, data);
    }
}

TEST(WaveFormat, ExtractFailsOnBrokenFiles) {
    const QByteArray fmt = chunk("fmt ", fmtContent(2, 44100, 16));
    const QByteArray riff = QByteArray("RIFF") + le32(0) + "WAVE";
    const QByteArray data = chunk("data", ramp(4));
    const QByteArray cases[] = {
        QByteArray(),
        "RIF",
        riff,
        riff + fmt,                                        // no data
        riff + data,                                       // no fmt
        riff + fmt + data + "dat",                         // partial chunk header
        riff + fmt + "data" + le32(100) + ramp(4),         // content runs past the end
        riff + fmt + "data" + le32(0x80000000u) + ramp(4), // negative size
        riff + fmt + "LIST" + le32(2) + "ab" + data,       // list size below its type
        riff + fmt + "LIST" + le32(8),                     // list type missing
        riff + fmt + "junk" + le32(3) + "abc",             // pad byte missing
        riff + chunk("fmt ", QByteArray(14, '\0')) + data, // fmt too short
        riff + fmt + "data" + le32(5) + "abcde" + '\0',    // odd 16-bit data
    };
    // The index goes into the failure message, since the buffers themselves have no names.
    int i = 0;
    for (const QByteArray& buffer : cases) {
        EXPECT_THROW(Wave::extractFromWave(buffer), WaveError) << "case " << i;
        ++i;
    }
}

TEST(WaveFormat, DecodeDataCountsFramesWithoutRounding) {
    struct Case {
        int bit, chn;
        int bytes;
        double length;
    };
    // The length is bytes / (bytes per sample * channels): 10 / (2 * 2) = 2.5 and 7 / (1 * 2) =
    // 3.5. Zero channels or zero bits give 0 instead of a division by zero.
    const Case cases[] = {{16, 2, 10, 2.5}, {16, 1, 10, 5}, {8, 1, 7, 7},
                          {8, 2, 7, 3.5},   {16, 0, 8, 0},  {0, 2, 8, 0}};
    for (const Case& c : cases) {
        DecodedWave record;
        record.bit = c.bit;
        record.chn = c.chn;
        const QByteArray bytes(c.bytes, '\x05');
        Wave::decodeData(bytes, record);
        EXPECT_EQ(record.length, c.length) << c.bit << "/" << c.chn << "/" << c.bytes;
        EXPECT_EQ(record.data, bytes);
    }
    // Half a frame is accepted, half a sample is not: 5 bytes cannot be split into 16-bit values.
    DecodedWave odd;
    odd.bit = 16;
    odd.chn = 2;
    EXPECT_THROW(Wave::decodeData(QByteArray(5, '\0'), odd), WaveError);
}

TEST(WaveFormat, ExtractFromSoundCutsTowardZeroIntoStereo16Bit) {
    const std::vector<float> floats{0.5f, -0.5f, 1.0f, -1.0f, 0.99999f, 1e-5f, 1.5f, -1.5f};
    const LibrarySound sound(QStringLiteral("t"), std::make_shared<const std::vector<float>>(floats));
    const Wave wave;
    // Old content that must be replaced, not added to; the check below expects exactly eight
    // samples.
    QByteArray target = ramp(100);
    wave.extractFromSound(target, sound);
    // Values beyond -1..1 are limited to the 16-bit range.
    EXPECT_EQ(values(target), (std::vector<int>{16383, -16383, 32767, -32767, 32766, 0, 32767, -32768}));
}

TEST(WaveFormat, ShippedTrackPreparesToExactlyNinetySeconds) {
    SoundLibrary library(QStringLiteral(VIDORA_ASSETS_DIR "/sounds"));
    const std::optional<LibrarySound> sound = library.sound(QStringLiteral("snd151"));
    ASSERT_TRUE(sound.has_value());
    const Wave wave;
    QByteArray data;
    wave.extractFromSound(data, *sound);
    EXPECT_EQ(data.size(), sound->frameCount() * 4);
    // This constructor copies the bytes, which keeps the single pass for comparison after
    // loopToTime has changed data.
    const QByteArray original(data.constData(), data.size());
    const QByteArray track = Wave::encode(wave.loopToTime(data, 90));
    EXPECT_GE(data.size(), 15876000) << "the input grows in place while it loops";
    // 90 s * 176400 bytes = 15876000, plus the 44 header bytes.
    EXPECT_EQ(track.size(), 15876044);
    const DecodedWave decoded = Wave::extractFromWave(track);
    EXPECT_EQ(decoded.length, 90 * 44100);
    EXPECT_EQ(decoded.data.left(original.size()), original);
    // Two whole passes must fit into the track for this to hold, so the sound may last 45 seconds
    // at most.
    EXPECT_EQ(decoded.data.mid(original.size(), original.size()), original)
        << "the track repeats from its start";
}
