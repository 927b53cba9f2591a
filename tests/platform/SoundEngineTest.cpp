/*
 * Drives the sound engine with a sink that playUntil() moves along, so requests, frame counts and
 * mixed samples can be compared exactly, and then checks how sound files are decoded. A channel
 * reports what has played, while the sink's captured() holds what came out as interleaved stereo
 * floats; tests that look into it first skip leading zeros or clear it. One test uses the
 * real-time null sink instead. The library tests read the shipped sounds, a broken file and a WAV
 * assembled byte by byte.
 */
#include "core/TestApp.h"

#include "core/ManualSoundEngine.h"
#include "platform/SoundEngine.h"
#include "platform/SoundLibrary.h"
#include "platform/SoundNullSink.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using vidora::test::ensureApp;
using vidora::test::waitFor;

namespace {

using NullEngine = vidora::test::ManualSoundEngine;

// A reader that hands out the given block sizes one after another, frame k holding k + 1 (left)
// and -(k + 1) (right), scaled into -1..1.
struct CountingReader {
    // Block sizes in frames; once they are used up, further requests get an empty block.
    std::vector<int> sizes;
    size_t next = 0;
    int requests = 0;
    // Runs on across blocks, so a lost, repeated or swapped frame shows up as a wrong value.
    int frame = 0;
    bool offThread = false;
    void operator()(std::vector<float>& frames) {
        ++requests;
        // Remembered in a flag and checked by the test once the sound has ended.
        if (QThread::currentThread() != qApp->thread()) offThread = true;
        const int n = next < sizes.size() ? sizes[next++] : 0;
        for (int i = 0; i < n; ++i, ++frame) {
            // Counting from 1 keeps the first frame different from the silence before it.
            frames.push_back(float(frame + 1) / 1e6f);
            frames.push_back(-float(frame + 1) / 1e6f);
        }
    }
};

LibrarySound soundOf(std::vector<float> samples) {
    return LibrarySound(QStringLiteral("test"),
                        std::make_shared<const std::vector<float>>(std::move(samples)));
}

} // namespace

// A block shorter than 2048 frames is the last: it still plays, but no request follows. In the
// second case 4096 + 2048 + 2047 = 8191 frames sound, and the fourth size is not asked for. A
// sound whose blocks are all long enough ends with an additional request that gets nothing.
TEST(SoundEngine, GeneratedSoundPlaysItsBlocksGaplessUntilAShortOne) {
    struct Case {
        std::vector<int> sizes;
        int played;   // frames that sound
        int requests; // requests made
    };
    const Case cases[] = {
        {{4096, 4096, 1000}, 9192, 3},
        {{4096, 2048, 2047, 4096}, 8191, 3}, // 2047 < 2048 ends it once played
        {{8192, 8192}, 16384, 3},            // the third request gets nothing
        {{}, 0, 1},
    };
    for (const Case& c : cases) {
        NullEngine rig;
        // Shared with the lambda, so the test can read the counters of the very reader the engine
        // called.
        auto reader = std::make_shared<CountingReader>();
        reader->sizes = c.sizes;
        auto sound = rig.engine->createGeneratedSound();
        sound->setReader([reader](std::vector<float>& f) { (*reader)(f); });
        auto channel = sound->play();
        ASSERT_TRUE(rig.playUntil([&] { return !channel->isPlaying(); }));
        EXPECT_EQ(reader->requests, c.requests);
        EXPECT_FALSE(reader->offThread) << "requests are served on the UI thread";
        EXPECT_EQ(channel->framesPlayed(), c.played);
        // What the sink consumed holds every frame once and in order.
        const std::vector<float>& out = rig.sink->captured();
        // Steps over the silence before the sound, two floats at a time so that it stays on a left
        // sample. In the case without blocks it runs to the end, and nothing is left to compare.
        size_t first = 0;
        while (first + 1 < out.size() && out[first] == 0.f && out[first + 1] == 0.f)
            first += 2;
        ASSERT_GE(out.size(), first + 2 * size_t(c.played));
        for (int k = 0; k < c.played; ++k) {
            ASSERT_FLOAT_EQ(out[first + 2 * size_t(k)], float(k + 1) / 1e6f) << k;
            ASSERT_FLOAT_EQ(out[first + 2 * size_t(k) + 1], -float(k + 1) / 1e6f) << k;
        }
        // Behind the last frame there is only silence, so no remains of a block sound twice.
        for (size_t i = first + 2 * size_t(c.played); i < out.size(); ++i)
            ASSERT_EQ(out[i], 0.f) << i;
    }
}

TEST(SoundEngine, StopDuringARequestDropsItsBlockAndEndsRequests) {
    NullEngine rig;
    auto sound = rig.engine->createGeneratedSound();
    // Assigned when play() returns, so a request served inside play() would find it empty. The
    // reader therefore stops the channel in its second request, not its first.
    std::shared_ptr<SoundChannel> channel;
    int requests = 0;
    sound->setReader([&](std::vector<float>& f) {
        ++requests;
        f.assign(2 * 4096, 0.5f);
        if (requests == 2) channel->stop();
    });
    channel = sound->play();
    ASSERT_TRUE(rig.playUntil([&] { return !channel->isPlaying(); }));
    // Give a late request every chance to arrive.
    rig.playUntil([&] { return rig.engine->activeVoices() == 0 && rig.sink->framesConsumed() > 20000; },
                  2000);
    EXPECT_EQ(requests, 2);
    // The block filled during the stopping request is dropped, which leaves at most the first one.
    EXPECT_LE(channel->framesPlayed(), 4096);

    // A reader that removes itself gets no further request.
    int selfRemoving = 0;
    // The block filled before the removal still plays. It is long enough to call for another
    // request, so the single one counted below is due to the removal.
    sound->setReader([&](std::vector<float>& f) {
        ++selfRemoving;
        f.assign(2 * 4096, 0.25f);
        sound->setReader(nullptr);
    });
    auto second = sound->play();
    ASSERT_TRUE(rig.playUntil([&] { return !second->isPlaying(); }));
    EXPECT_EQ(selfRemoving, 1);
    EXPECT_EQ(second->framesPlayed(), 4096);
}

TEST(SoundEngine, LibrarySoundsMixWithVolumeAndStop) {
    NullEngine rig;
    const LibrarySound a = soundOf(std::vector<float>(2 * 4410, 0.25f));
    const LibrarySound b = soundOf(std::vector<float>(2 * 2205, 0.5f));
    // Both sounds are started before the sink moves, so they share their first frame: 0.25 * 1.0 +
    // 0.5 * 0.5 = 0.5.
    auto ca = rig.engine->play(a, 1.0);
    auto cb = rig.engine->play(b, 0.5);
    ASSERT_TRUE(rig.playUntil([&] { return !ca->isPlaying() && !cb->isPlaying(); }));
    EXPECT_EQ(ca->framesPlayed(), 4410);
    EXPECT_EQ(cb->framesPlayed(), 2205);
    const std::vector<float>& out = rig.sink->captured();
    size_t first = 0;
    while (first < out.size() && out[first] == 0.f)
        ++first;
    ASSERT_GE(out.size(), first + 2 * 4410);
    // Both started in the same render: their sum, then the longer alone.
    EXPECT_FLOAT_EQ(out[first], 0.5f);
    // Frame 4409 is the last of the longer sound; the other ended after 2205 frames, so 0.25
    // remains.
    EXPECT_FLOAT_EQ(out[first + 2 * 4409], 0.25f);

    // Ten seconds long, so that it cannot end by itself before it is stopped.
    auto stopped = rig.engine->play(soundOf(std::vector<float>(2 * 441000, 0.1f)));
    ASSERT_TRUE(rig.playUntil([&] { return stopped->framesPlayed() > 0; }));
    stopped->stop();
    // The channel reports the stop at once, without the sink having to move on.
    EXPECT_FALSE(stopped->isPlaying());
    // Taken after the stop. The sink then consumes more than 4410 further frames, and this count
    // may not grow with them.
    const qint64 at = stopped->framesPlayed();
    const qint64 consumed = rig.sink->framesConsumed();
    ASSERT_TRUE(rig.playUntil([&] { return rig.sink->framesConsumed() > consumed + 4410; }))
        << "the sink runs on";
    EXPECT_EQ(stopped->framesPlayed(), at);
    EXPECT_EQ(rig.engine->activeVoices(), 0);
}

TEST(SoundEngine, TheSinkStopsAfterASecondOfSilenceAndTheNextSoundStartsItAgain) {
    NullEngine rig;
    const LibrarySound blip = soundOf(std::vector<float>(2 * 4410, 0.25f));
    auto first = rig.engine->play(blip);
    ASSERT_TRUE(rig.playUntil([&] { return !first->isPlaying(); }));
    EXPECT_TRUE(rig.sink->isRunning());
    // Read as soon as the channel has ended, as the start of the second of silence measured below.
    const qint64 endedAt = rig.sink->framesConsumed();
    ASSERT_TRUE(rig.playUntil([&] { return !rig.sink->isRunning(); }, 3000));
    EXPECT_GE(rig.sink->framesConsumed() - endedAt, 44100) << "a whole second of silence first";
    EXPECT_EQ(rig.engine->activeVoices(), 0);

    // Emptied so that the first captured float belongs to the restarted sink; it must be the sound
    // itself, with no silence before it.
    rig.sink->clearCaptured();
    auto second = rig.engine->play(blip);
    // Checked before the sink is moved on: play() itself starts it again.
    EXPECT_TRUE(rig.sink->isRunning());
    ASSERT_TRUE(rig.playUntil([&] { return !second->isPlaying(); }));
    EXPECT_EQ(second->framesPlayed(), 4410);
    ASSERT_FALSE(rig.sink->captured().empty());
    EXPECT_FLOAT_EQ(rig.sink->captured().front(), 0.25f) << "the sink starts with the sound";
}

// Without a device the studio plays on the null sink in real time: a sound there still ends.
TEST(SoundEngine, OnTheRealTimeNullSinkASoundPlaysToItsEnd) {
    ensureApp();
    // Nothing drives this sink by hand; the test only waits. The sound lasts 50 ms, far below the
    // timeout.
    SoundEngine engine(std::make_unique<SoundNullSink>());
    auto channel = engine.play(soundOf(std::vector<float>(2 * 2205, 0.5f)));
    ASSERT_TRUE(waitFor([&] { return !channel->isPlaying(); }, 10000));
    EXPECT_EQ(channel->framesPlayed(), 2205);
    EXPECT_EQ(engine.activeVoices(), 0);
}

TEST(SoundLibrary, EveryShippedSoundDecodes) {
    SoundLibrary library(QStringLiteral(VIDORA_ASSETS_DIR "/sounds"));
    const char* tracks[] = {"snd151", "snd157", "snd169", "snd162", "snd167", "snd174", "snd159",
                            "snd160", "snd171", "snd154", "snd166", "snd170", "snd155", "snd156",
                            "snd163", "snd188", "snd189", "snd190", "snd193", "snd196"};
    const char* prompts[] = {"WarnDeleteImg", "WarnClearProject", "WarnNewSndrecord",
                             "WarnNewSndrecordFirsttime"};
    // A failed assertion in here returns from the lambda alone, so the remaining sounds are still
    // checked. The limits are in milliseconds.
    auto check = [&](const char* name, double minMs, double maxMs) {
        SCOPED_TRACE(name);
        const std::optional<LibrarySound> sound = library.sound(QString::fromLatin1(name));
        ASSERT_TRUE(sound.has_value());
        EXPECT_GE(sound->length(), minMs);
        EXPECT_LE(sound->length(), maxMs);
        float peak = 0;
        double energy = 0;
        for (float v : *sound->samples()) {
            peak = std::max(peak, std::abs(v));
            energy += double(v) * v;
        }
        EXPECT_GT(peak, 0.3f);
        // Leaves a little room for decoded samples that overshoot full scale.
        EXPECT_LE(peak, 1.05f);
        // The RMS over the whole sound catches a file with one loud click and silence otherwise,
        // which the peak would let pass.
        EXPECT_GT(std::sqrt(energy / double(sound->samples()->size())), 0.01) << "not silent";
    };
    for (const char* name : tracks)
        check(name, 20'000, 60'000);
    for (const char* name : prompts)
        check(name, 500, 6'000);
}

TEST(SoundLibrary, MissingBadAndUnreadableNamesGiveNothing) {
    const QString dir = vidora::test::freshDir(QStringLiteral("sounds"));
    QFile broken(dir + "/Broken.ogg");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Begins with the Ogg page signature, so a look at the first four bytes is not enough to turn
    // it down.
    broken.write("OggS but not really an ogg file");
    broken.close();
    SoundLibrary library(dir);
    for (const char* name : {"Missing", "Broken", "../sounds/Broken", "", "a b"})
        EXPECT_FALSE(library.sound(QString::fromLatin1(name)).has_value()) << name;
    // A lookup by name answers with an empty optional; decoding a file directly gives nullptr and
    // puts the reason into error.
    QString error;
    EXPECT_EQ(SoundLibrary::decodeFile(dir + "/Broken.ogg", &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
}

TEST(SoundLibrary, MonoAndOtherRatesBecomeStereoAt44100) {
    const QString dir = vidora::test::freshDir(QStringLiteral("rates"));
    // A mono 22 050 Hz WAV of 2205 frames, written by hand.
    QByteArray wav;
    // Appends the low byte first, as WAV wants it: 22050 is 0x5622 and becomes 22 56.
    auto le = [&](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(char((v >> (8 * i)) & 0xff));
    };
    wav += "RIFF";
    // The RIFF size counts what follows this field: 36 bytes of headers and 2205 frames of 2
    // bytes.
    le(36 + 4410, 4);
    wav += "WAVEfmt ";
    // The format chunk: 16 bytes long, PCM, one channel, 22050 frames and 44100 bytes a second, 2
    // bytes a frame, 16 bits a sample.
    le(16, 4), le(1, 2), le(1, 2), le(22050, 4), le(44100, 4), le(2, 2), le(16, 2);
    wav += "data";
    le(4410, 4);
    // A constant level of 16384 / 32768 = 0.5, which resampling should leave as it is away from
    // the ends.
    for (int i = 0; i < 2205; ++i)
        le(quint32(quint16(qint16(16384))), 2);
    QFile file(dir + "/Mono.wav");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(wav);
    // Closed before the library reads it, so that buffered bytes are in the file.
    file.close();
    SoundLibrary library(dir);
    const auto sound = library.sound(QStringLiteral("Mono"));
    ASSERT_TRUE(sound.has_value());
    // Twice the rate makes twice the frames, 2205 * 2 = 4410, give or take two at the ends.
    EXPECT_NEAR(double(sound->frameCount()), 4410, 2);
    // Floats 100 and 101 are left and right of frame 50; both carry the mono value at full level,
    // not half of it.
    EXPECT_FLOAT_EQ((*sound->samples())[100], 0.5f);
    EXPECT_FLOAT_EQ((*sound->samples())[101], 0.5f);
}
