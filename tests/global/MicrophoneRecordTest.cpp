/*
 * A synthetic microphone with a clock moved by hand drives MicrophoneRecord through set-up,
 * listening, recording, playback and saving. Each test builds a Recorder, calls select to run the
 * set-up and then moves the device's time to bring in sound. Results are read as WAV data, as the
 * meter's bar width and as what the ready callback was told. No real sound device or waiting is
 * involved, so lengths and sample values can be checked exactly or within small bounds.
 */
#include "core/TestApp.h"

#include "global/MicrophoneRecord.h"
#include "model/Wave.h"
#include "platform/FileOffer.h"
#include "platform/MicrophoneSynthetic.h"
#include "platform/PointerDispatcher.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

// The device is declared before mic and so outlives it, which matters because the recorder holds a
// pointer to the device.
struct Recorder {
    MicrophoneSynthetic device;
    std::optional<double> barWidth; // the last width the meter told
    // Empty means that the callback has not run, which is different from having been told false.
    std::optional<bool> told;
    int tellings = 0;
    std::unique_ptr<MicrophoneRecord> mic;

    Recorder() {
        vidora::test::ensureApp();
        device.setSinging(true);
    }
    // The callbacks capture this object and write into its fields, so a Recorder must stay where
    // it is while its mic lives.
    MicrophoneRecord& make(int gain = 0) {
        mic = std::make_unique<MicrophoneRecord>(
            &device, nullptr, nullptr,
            [this](bool ready) {
                told = ready;
                ++tellings;
            },
            MicrophoneRecord::Meter{[this](double width) { barWidth = width; }, 200}, 44, gain);
        return *mic;
    }
    // This may be called only after a finished recording, because data() is dereferenced
    // unchecked. Two bytes make one sample, low byte first.
    std::vector<qint16> samples() const {
        const DecodedWave decoded = Wave::extractFromWave(*mic->data());
        std::vector<qint16> out(size_t(decoded.data.size() / 2));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = qFromLittleEndian<qint16>(decoded.data.constData() + 2 * i);
        return out;
    }
};

} // namespace

// Each float f becomes f x 32767, cut toward zero, limited to the 16-bit range.
TEST(MicrophoneRecord, TheEncoderCutsTowardZeroInAMono16BitWav) {
    const std::vector<float> in{0.f,     1.f,  -1.f,     0.5f,      -0.5f,
                                1.5f,    -2.f, 0.00002f, -0.00002f, std::numeric_limits<float>::quiet_NaN(),
                                0.99999f};
    // 0.5 gives 16383.5 and is cut to 16383, and -1 gives -32767. Only a value beyond the range
    // reaches -32768, as -2 does, and NaN becomes 0.
    const std::vector<qint16> expected{0, 32767, -32767, 16383, -16383, 32767, -32768, 0, 0, 0, 32766};
    const QByteArray wav = MicrophoneRecord::encodeFromRaw(in);
    const DecodedWave decoded = Wave::extractFromWave(wav);
    EXPECT_EQ(decoded.chn, 1);
    EXPECT_EQ(decoded.bit, 16);
    EXPECT_EQ(decoded.rate, 44100);
    // The header takes 44 bytes and each of the 11 samples two, 66 in all; with no samples the
    // header stands alone.
    ASSERT_EQ(wav.size(), 44 + qsizetype(2 * in.size()));
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(qFromLittleEndian<qint16>(decoded.data.constData() + 2 * i), expected[i]) << i;
    EXPECT_EQ(MicrophoneRecord::encodeFromRaw(std::vector<float>{}).size(), 44);
}

// The ready callback hears the outcome of the set-up once, whatever the device answers.
TEST(MicrophoneRecord, TheSetUpReportsOnceForEveryPermissionAnswer) {
    using P = Microphone::Permission;
    struct Case {
        const char* name;
        bool supported;
        bool hasMicrophone;
        P now;
        P answer;
        bool failRequest;
        std::optional<bool> told;
    };
    // In the last row the request stays unanswered: the callback must keep silent, and isReady
    // must read as false while nothing is decided.
    const Case cases[] = {
        {"granted already", true, true, P::Granted, P::Granted, false, true},
        {"asked and granted", true, true, P::Undetermined, P::Granted, false, true},
        {"asked and refused", true, true, P::Undetermined, P::Denied, false, false},
        {"refused before", true, true, P::Denied, P::Denied, false, false},
        {"request cannot be made", true, true, P::Undetermined, P::Undetermined, true, false},
        {"no microphone support", false, true, P::Granted, P::Granted, false, false},
        {"no microphone", true, false, P::Granted, P::Granted, false, false},
        {"answer never comes", true, true, P::Undetermined, P::Undetermined, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        r.device.setSupported(c.supported);
        if (!c.hasMicrophone) r.device.setNames({});
        r.device.setPermission(c.now, c.answer, c.failRequest);
        MicrophoneRecord& mic = r.make();
        mic.select(-1);
        EXPECT_EQ(r.told, c.told);
        EXPECT_EQ(r.tellings, c.told ? 1 : 0);
        EXPECT_EQ(mic.isReady(), c.told.value_or(false));
        // Selecting again after the outcome is known must not run the callback a second time.
        mic.select(-1);
        EXPECT_LE(r.tellings, 1) << "told at most once";
    }
}

// Gain 0 from the set-up until the first recording, then every recording at 100; the bar is
// 200 x level / 100 wide and never narrower than 2.
TEST(MicrophoneRecord, TheMeterShowsTheLevelAtTheGainOfTheMoment) {
    Recorder r;
    MicrophoneRecord& mic = r.make(0);
    mic.select(-1);
    ASSERT_TRUE(mic.isReady());
    EXPECT_EQ(r.device.gain(), 0);
    ASSERT_TRUE(mic.listen());
    r.device.advanceMs(240); // the tone's loudness swells up to its top at 250 ms
    mic.updateMeter();
    // The tone is near its loudest here, but gain 0 brings the level to 0, so the bar falls back
    // to its least width of 2.
    EXPECT_EQ(mic.activityLevel(), 0);
    EXPECT_EQ(r.barWidth, 2.0);
    ASSERT_TRUE(mic.start());
    EXPECT_EQ(r.device.gain(), 100);
    r.device.advanceMs(20);
    mic.updateMeter();
    EXPECT_GE(mic.activityLevel(), 75);
    // A level of 80, for example, gives a bar 160 wide.
    EXPECT_EQ(r.barWidth, 200.0 * mic.activityLevel() / 100);
    r.device.setSinging(false);
    r.device.advanceMs(20);
    mic.updateMeter();
    EXPECT_EQ(r.barWidth, 2.0);
    mic.stop();
    EXPECT_EQ(r.device.gain(), 100) << "the gain stays where the recorder put it";
}

// The recording begins with the sample captured at start: what was still on its way through
// the device's input at that moment is cut off the front.
TEST(MicrophoneRecord, TheInputDelayIsCutOffTheStart) {
    for (double latencyMs : {0.0, 12.0, 45.0}) {
        SCOPED_TRACE(latencyMs);
        Recorder r;
        // Automatic delivery is off, so sound arrives only through feed, as late as the chosen
        // delay says.
        r.device.setDelivering(false); // the test delivers, sample by sample
        r.device.setLatencyMs(latencyMs);
        MicrophoneRecord& mic = r.make();
        mic.select(-1);
        ASSERT_TRUE(mic.listen());
        // Samples numbered by the moment they were captured: sample i carries i / 100000.
        qint64 next = 0;
        // Each step moves the clock and feeds the samples captured up to now minus the delay, so
        // the newest ones are still on their way.
        auto run = [&](int ms) {
            r.device.advanceMs(ms);
            const qint64 due = r.device.captureIndexAt(r.device.nowNs() - qint64(latencyMs * 1e6));
            std::vector<float> block;
            for (; next < due; ++next)
                block.push_back(float(next) / 100000.f);
            r.device.feed(block);
        };
        // Half a second of listening comes first, so that at start the delayed samples are really
        // under way and there is something to cut.
        run(500);
        const qint64 startIndex = r.device.captureIndexAt(r.device.nowNs());
        ASSERT_TRUE(mic.start());
        for (int i = 0; i < 60; ++i)
            run(17);
        mic.stop();
        EXPECT_NEAR(mic.lastLatencyMs(), latencyMs, 0.05);
        const std::vector<qint16> s = r.samples();
        ASSERT_FALSE(s.empty());
        // The value tells which sample came first: a startIndex of 22050 would give 0.2205 x
        // 32767, cut to 7225.
        EXPECT_EQ(s[0], qint16(double(startIndex) / 100000 * 32767))
            << "first sample is the one captured at start";
        // Sixty steps of 17 ms make 1020 ms, or 44,982 samples. With a delay of 45 ms about 1,984
        // of them have not arrived at stop, which leaves some 42,998.
        EXPECT_NEAR(double(s.size()), 60 * 17 * 44.1 - latencyMs * 44.1, 2);
    }
}

TEST(MicrophoneRecord, CleanDropsTheRecordingAndPlayBackNeedsOne) {
    Recorder r;
    MicrophoneRecord& mic = r.make();
    mic.select(-1);
    EXPECT_EQ(mic.playBack(), 0);
    ASSERT_TRUE(mic.start());
    r.device.advanceMs(1000);
    mic.stop();
    ASSERT_TRUE(mic.data());
    // One second is 44,100 samples: two bytes each in the WAV after its header, but four in the
    // raw data, which holds floats.
    EXPECT_EQ(mic.data()->size(), 44 + 2 * 44100);
    EXPECT_EQ(mic.rawData().size(), 4 * 44100);
    EXPECT_EQ(mic.playBack(), 1000) << "its length in milliseconds";
    mic.stopPlayBack();
    // Cleaning drops the WAV and the raw samples together.
    mic.clean();
    EXPECT_FALSE(mic.data());
    EXPECT_TRUE(mic.rawData().isEmpty());
    EXPECT_FALSE(r.device.isOpen()) << "the input is closed after a recording";
}

namespace {
// It keeps the names in a list, so an offer made too early or twice would show, and the bytes of
// the last offer.
struct OfferRecorder : FileOffer {
    void offer(const QString& name, const QByteArray& bytes) override {
        names << name;
        offered = bytes;
    }
    QStringList names;
    QByteArray offered;
};
} // namespace

TEST(MicrophoneRecord, SaveOffersTheRecordingAsTestWav) {
    Recorder r;
    OfferRecorder offer;
    MicrophoneRecord& mic = r.make();
    mic.setFileOffer(&offer);
    mic.select(-1);
    // Saving before a recording exists must pass quietly without reaching the offer.
    mic.save(PointerEvent{});
    EXPECT_TRUE(offer.names.isEmpty()) << "nothing recorded, nothing offered";
    ASSERT_TRUE(mic.start());
    r.device.advanceMs(100);
    mic.stop();
    mic.save(PointerEvent{});
    EXPECT_EQ(offer.names, QStringList{"test.wav"});
    // The offered bytes are the finished WAV, header included, the same as data() returns.
    EXPECT_EQ(offer.offered, *mic.data());
}
