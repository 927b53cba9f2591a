/*
 * Follows microphone sound from raw device bytes to a mono stream whose samples can be placed on
 * the steady clock. The converter, timing and synthetic tests use made-up data and compare
 * numbers; the rig tests run MicrophoneQt against a sound server and skip without the rig. Where
 * samples are collected, the handler is set before open(), so an index in the collected vector is
 * an index in the stream. The rig test relies on that to compare where a click was heard with
 * where captureIndexAt() puts it. The last test covers the file offer.
 */
#include "core/AudioRig.h"
#include "core/TestApp.h"

#include "platform/FileOfferDialog.h"
#include "platform/MicrophoneConverter.h"
#include "platform/MicrophoneQt.h"
#include "platform/MicrophoneSynthetic.h"
#include "platform/MicrophoneTiming.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

using namespace vidora::test;

namespace {

constexpr double pi = 3.14159265358979323846;

// A sine at hz of frames frames at rate, as bytes of the sample type, the same on every channel.
QByteArray encodedSine(MicrophoneConverter::Sample type, int channels, int rate, int frames, double hz) {
    QByteArray out;
    for (int i = 0; i < frames; ++i) {
        // Half of full scale, so the expected peak is 0.5 for each sample type. The phase depends
        // on the frame alone, so averaging the channels leaves the sine unchanged.
        const double v = 0.5 * std::sin(2 * pi * hz * i / rate);
        for (int c = 0; c < channels; ++c) {
            char b[4];
            switch (type) {
            case MicrophoneConverter::Sample::UInt8:
                // Unsigned bytes are centred on 128: v = 0.5 gives 128 + 64 = 192, v = -0.5 gives
                // 64.
                b[0] = char(quint8(128 + std::lround(v * 127)));
                out.append(b, 1);
                break;
            case MicrophoneConverter::Sample::Int16:
                qToLittleEndian<qint16>(qint16(std::lround(v * 32767)), b);
                out.append(b, 2);
                break;
            case MicrophoneConverter::Sample::Int32:
                qToLittleEndian<qint32>(qint32(std::lround(v * 2147483647.0)), b);
                out.append(b, 4);
                break;
            case MicrophoneConverter::Sample::Float: {
                const float f = float(v);
                // Copied in the host's byte order, unlike the integer types, which are written
                // little-endian.
                std::memcpy(b, &f, 4);
                out.append(b, 4);
                break;
            }
            }
        }
    }
    return out;
}

// The result is 0 when from is at or past the end, so a caller that expects silence must also
// check that samples arrived.
float peak(const std::vector<float>& s, size_t from) {
    float p = 0;
    for (size_t i = from; i < s.size(); ++i)
        p = std::max(p, std::fabs(s[i]));
    return p;
}

} // namespace

// Whatever the device delivers, the stream is mono float at 44 100 Hz: one second of a 1 kHz
// sine stays one second of a 1 kHz sine at the same loudness, however the bytes are split.
TEST(MicrophoneConverter, EveryDeviceFormatBecomesMonoFloatAt44100) {
    using S = MicrophoneConverter::Sample;
    struct Case {
        const char* name;
        S type;
        int channels;
        int rate;
    };
    const Case cases[] = {
        {"float mono 44100", S::Float, 1, 44100},   {"int16 stereo 48000", S::Int16, 2, 48000},
        {"uint8 mono 22050", S::UInt8, 1, 22050},   {"int32 mono 44100", S::Int32, 1, 44100},
        {"float stereo 96000", S::Float, 2, 96000}, {"int16 mono 16000", S::Int16, 1, 16000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As many frames as the rate makes one second, so the output should hold 44100 frames
        // whatever the input rate.
        const QByteArray bytes = encodedSine(c.type, c.channels, c.rate, c.rate, 1000);
        MicrophoneConverter whole;
        whole.configure(c.type, c.channels, c.rate);
        std::vector<float> out;
        whole.convert(bytes.constData(), bytes.size(), out);
        EXPECT_NEAR(double(out.size()), 44100, 2);
        EXPECT_NEAR(zeroCrossingHz(out, 0, qsizetype(out.size())), 1000, 1);
        EXPECT_NEAR(peak(out, 0), 0.5, 0.02);

        MicrophoneConverter split;
        split.configure(c.type, c.channels, c.rate);
        std::vector<float> pieces;
        // Seven bytes cut through frames of 2, 4 and 8 bytes, so the converter has to keep the
        // partial frame for the next call. The minimum keeps the last piece inside the buffer:
        // 192000 bytes of int16 stereo end in a piece of 4.
        for (qsizetype at = 0; at < bytes.size(); at += 7)
            split.convert(bytes.constData() + at, std::min<qsizetype>(7, bytes.size() - at), pieces);
        // Asserted before the memcmp, which reads out.size() floats from both vectors. The
        // comparison is bitwise: splitting the input may not change even the rounding.
        ASSERT_EQ(pieces.size(), out.size());
        EXPECT_EQ(std::memcmp(pieces.data(), out.data(), out.size() * 4), 0);
    }
}

TEST(MicrophoneConverter, ChannelsAreAveraged) {
    MicrophoneConverter converter;
    converter.configure(MicrophoneConverter::Sample::Int16, 2, 44100);
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint16>(16384, bytes.data());
    qToLittleEndian<qint16>(0, bytes.data() + 2);
    std::vector<float> out;
    converter.convert(bytes.constData(), bytes.size(), out);
    // One stereo frame in, one mono frame out: (16384 / 32768 + 0) / 2 = 0.25. Scaling by 32767
    // would give about 0.2500076 and fail.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0], 0.25f);
}

// Deliveries come late by varying amounts, never early; the quickest one fixes the origin.
TEST(MicrophoneTiming, TheQuickestDeliveryFixesWhenTheFirstSampleWasCaptured) {
    MicrophoneTiming timing;
    const qint64 origin = 5'000'000'000;
    // The open lies 40 ms before the first sample is captured. Until a delivery arrives the model
    // can only count from the open, so one second after it is index 44100.
    timing.reset(origin - 40'000'000);
    EXPECT_FALSE(timing.measured());
    EXPECT_EQ(timing.captureIndexAt(origin - 40'000'000 + 1'000'000'000), 44100)
        << "unmeasured: from the open";
    // A fixed seed gives the same sequence of delays in each run.
    std::mt19937 random(7);
    std::uniform_int_distribution<qint64> lateNs(2'000'000, 40'000'000);
    qint64 frames = 0;
    for (int block = 0; block < 200; ++block) {
        frames += 441;
        // The moment the last frame of the block was captured: after the first block of 441 frames
        // that is 10 ms past the origin.
        const qint64 capturedNs = origin + qint64(std::llround(double(frames) * 1e9 / 44100));
        // Block 120 comes 0.2 ms late, the others at least 2 ms. Its error is about 9 frames,
        // inside the tolerance of 10; the next best would be off by 88 or more.
        timing.arrived(capturedNs + (block == 120 ? 200'000 : lateNs(random)), frames);
    }
    EXPECT_TRUE(timing.measured());
    EXPECT_NEAR(double(timing.captureIndexAt(origin + 1'000'000'000)), 44100, 10) << "within 0.2 ms";
    EXPECT_NEAR(double(timing.captureIndexAt(origin)), 0, 10);
}

TEST(MicrophoneSynthetic, ItsLatencyIsWhatItReportsAndItsGainScalesTheSamples) {
    MicrophoneSynthetic mic;
    ASSERT_TRUE(mic.select(-1));
    EXPECT_EQ(mic.activeName(), MicrophoneSynthetic::NAME);
    std::vector<float> got;
    mic.setSamplesHandler([&](const float* s, qsizetype n) { got.insert(got.end(), s, s + n); });
    mic.setLatencyMs(30);
    mic.setSinging(true);
    ASSERT_TRUE(mic.open());
    mic.advanceMs(1000);
    // 30 ms of latency are 30 * 44.1 = 1323 frames, captured but not yet delivered.
    EXPECT_EQ(mic.framesDelivered(), 44100 - 1323);
    EXPECT_NEAR(mic.inputLatencyMs(), 30, 0.05);
    mic.setGain(0);
    // Marks where the samples made after the gain change begin; the earlier ones stay in got.
    const size_t before = got.size();
    mic.advanceMs(100);
    EXPECT_GT(got.size(), before);
    EXPECT_EQ(peak(got, before), 0.f) << "gain 0 silences";
}

TEST(MicrophoneSynthetic, DisappearingClosesTheStreamAndSaysSo) {
    MicrophoneSynthetic mic;
    ASSERT_TRUE(mic.select(-1));
    ASSERT_TRUE(mic.open());
    // Attached after open(), so it counts what disappear() causes.
    QSignalSpy lost(&mic, &Microphone::lost);
    mic.disappear();
    EXPECT_EQ(lost.count(), 1);
    EXPECT_FALSE(mic.isOpen());
    EXPECT_TRUE(mic.names().isEmpty());
    EXPECT_FALSE(mic.open());
}

// The real device path on the audio rig: QAudioSource on the remapped monitor of "micfeed".

TEST(MicrophoneRig, HearsAToneIntoTheFeedAtItsFrequencyAndPlacesAClickWhereItSounded) {
    if (!audioRig()) GTEST_SKIP() << "needs the audio rig (scripts/test.sh)";
    ensureApp();
    // The feed exists before the microphone, which is built with the feed's microphone name.
    MicFeed feed;
    ASSERT_TRUE(feed.create());
    MicrophoneQt mic(feed.microphoneName());
    ASSERT_FALSE(mic.names().isEmpty());
    ASSERT_TRUE(mic.select(-1));
    EXPECT_EQ(mic.activeName(), feed.microphoneName());
    std::vector<float> got;
    mic.setSamplesHandler([&](const float* s, qsizetype n) { got.insert(got.end(), s, s + n); });
    ASSERT_TRUE(mic.open()) << mic.error().toStdString();
    ASSERT_TRUE(feed.start());
    // A new null sink renders its first block only after its default latency (2 s), so the
    // device path runs once samples come; then a tone.
    ASSERT_TRUE(waitFor(
        [&] {
            feed.pump();
            return mic.framesDelivered() > 0;
        },
        5000));
    // A condition that stays false turns waitFor into a timed wait that keeps pumping the feed, so
    // its result is ignored.
    waitFor(
        [&] {
            feed.pump();
            return false;
        },
        300);
    feed.setTone(440);
    waitFor(
        [&] {
            feed.pump();
            return false;
        },
        600);
    feed.setTone(0);
    // Scheduled 400 ms ahead; the 800 ms of pumping below leave time for the click to play and
    // come back through the microphone.
    const qint64 click = feed.clickAt(steadyNs() + 400'000'000);
    ASSERT_GE(click, 0);
    waitFor(
        [&] {
            feed.pump();
            return false;
        },
        800);
    // When the click sounded, by the feed's clock of what it has played by now.
    const qint64 clickNs = feed.soundsAt(click);
    mic.drain();
    const double latency = mic.inputLatencyMs();
    std::printf("[ measured ] input latency of the rig: %.2f ms (%s)\n", latency,
                qPrintable(mic.formatText()));
    EXPECT_GE(latency, -1.0);
    EXPECT_LT(latency, 200.0);

    const qint64 clickIndex = mic.captureIndexAt(clickNs);
    // The threshold of 0.8 is meant to pass over the tone, which came earlier in the stream, and
    // stop at the click.
    const qsizetype heard = firstLoud(got, 0.8f);
    ASSERT_GE(heard, 0) << "the click arrived";
    // The two clocks (the feed's played time, the microphone's delivery model) agree to a few
    // milliseconds on the rig; half a display frame is the bound.
    EXPECT_NEAR(double(heard), double(clickIndex), 8 * 44.1) << "within 8 ms of where the feed played it";
    std::printf("[ measured ] click heard %.2f ms after the feed played it\n",
                double(heard - clickIndex) / 44.1);
    // The lower threshold finds the tone, because it precedes the click.
    const qsizetype toneStart = firstLoud(got, 0.3f);
    ASSERT_GE(toneStart, 0);
    // The window skips 2205 samples (50 ms) of onset and ends 500 ms after the start, inside the
    // 600 ms for which the tone was on.
    EXPECT_NEAR(zeroCrossingHz(got, toneStart + 2205, toneStart + 22050), 440, 1.5);
}

// A microphone that leaves the device while it records closes its stream and says so.
TEST(MicrophoneRig, AMicrophoneThatIsUnpluggedWhileOpenIsReportedLost) {
    if (!audioRig()) GTEST_SKIP() << "needs the audio rig (scripts/test.sh)";
    ensureApp();
    QProcess load;
    load.start(QStringLiteral("pactl"),
               {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                QStringLiteral("master=micfeed.monitor"), QStringLiteral("source_name=plugmic"),
                QStringLiteral("source_properties=device.description=Plugmic")});
    ASSERT_TRUE(load.waitForFinished(5000));
    // pactl prints the index of the loaded module, which is needed below to unload it again.
    const QString module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(module.isEmpty());
    MicrophoneQt mic;
    int index = -1;
    // The new source shows up in names() some time after pactl returns, so the list is polled;
    // index stays -1 until then.
    ASSERT_TRUE(waitFor(
        [&] {
            index = int(mic.names().indexOf(QStringLiteral("Plugmic")));
            return index >= 0;
        },
        5000));
    ASSERT_TRUE(mic.select(index));
    ASSERT_TRUE(mic.open());
    QSignalSpy lost(&mic, &Microphone::lost);
    // Unloading the module removes the source from the server, which stands for pulling the plug.
    EXPECT_EQ(QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module}), 0);
    EXPECT_TRUE(waitFor([&] { return lost.count() == 1; }, 5000)) << mic.names().join(", ").toStdString();
    EXPECT_FALSE(mic.isOpen());
    EXPECT_FALSE(mic.open()) << "the microphone is gone";
}

// Headless there is no dialog: the file goes into the documents folder under the first free name.
TEST(FileOfferDialog, HeadlessTheFileGoesUnderTheFirstFreeName) {
    ensureApp();
    // The test does not create sub itself, so the offer has to.
    const QString folder = freshDir(QStringLiteral("documents")) + "/sub";
    QStringList written;
    FileOfferDialog offer(folder, [&](const QString& path) { written << path; });
    offer.offer(QStringLiteral("test.wav"), QByteArray("one"));
    offer.offer(QStringLiteral("test.wav"), QByteArray("two"));
    ASSERT_EQ(written, QStringList({folder + "/test.wav", folder + "/test-2.wav"}));
    QFile second(written[1]);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), "two");
    // With test.wav and test-2.wav taken, the next free number is 3.
    EXPECT_EQ(FileOfferDialog::freeName(folder, QStringLiteral("test.wav")), folder + "/test-3.wav");
}
