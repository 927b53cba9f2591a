/*
 * Plays sound through the default output and judges it from outside the engine: by a recording of
 * the speaker's monitor, by the channels' frame counts and by the way whole test programs exit.
 * Sound travels as interleaved stereo floats; sine() makes them, the recorder writes them raw to a
 * file, and analyse() reduces the file to a length and a level. The recording test needs the audio
 * rig, while the other two run without it. The last one starts this same program again, filtered
 * to the default output test, so that test must be able to run alone.
 */
#include "core/TestApp.h"

#include "platform/LibrarySound.h"
#include "platform/SoundDeviceSink.h"
#include "platform/SoundEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using vidora::test::ensureApp;
using vidora::test::waitFor;

namespace {

constexpr double pi = 3.14159265358979323846;

// Interleaved stereo with the same value left and right, so the vector holds two floats a frame.
std::vector<float> sine(int frames, double amplitude, double hz) {
    std::vector<float> out(2 * size_t(frames));
    for (int i = 0; i < frames; ++i)
        out[2 * size_t(i)] = out[2 * size_t(i) + 1] = float(amplitude * std::sin(2 * pi * hz * i / 44100));
    return out;
}

// The stretch of a recording that sounds: its length in 10 ms windows and its RMS level.
struct Heard {
    // Windows above the threshold, counted wherever they lie, not the distance from the first to
    // the last.
    int windows = 0;
    double rms = 0;
    // Stays -1 while nothing has sounded, so a reader of this field checks windows first.
    qint64 lastWindow = -1;
    qint64 totalWindows = 0;
};

// Reads float pairs of 8 bytes a frame and measures the left channel. A partial frame or window at
// the end is left out, so a file that is still growing can be analysed.
Heard analyse(const QByteArray& raw) {
    const float* s = reinterpret_cast<const float*>(raw.constData());
    const qint64 frames = raw.size() / 8;
    Heard heard;
    double energy = 0;
    heard.totalWindows = frames / 441;
    for (qint64 w = 0; w < heard.totalWindows; ++w) {
        double e = 0;
        for (qint64 i = w * 441; i < (w + 1) * 441; ++i)
            e += double(s[2 * i]) * s[2 * i];
        // The threshold separates tone from silence: even the quieter tone, of amplitude 0.25, has
        // an RMS of about 0.18.
        if (std::sqrt(e / 441) > 0.05) {
            ++heard.windows;
            energy += e;
            heard.lastWindow = w;
        }
    }
    // Averaged over the sounding windows alone, so silence around the tone does not lower the
    // level. With none, rms stays 0 and nothing is divided by zero.
    if (heard.windows) heard.rms = std::sqrt(energy / (441.0 * heard.windows));
    return heard;
}

} // namespace

// Under the audio rig the default output is the null sink "speaker" of a private PulseAudio
// daemon; its monitor is recorded while the engine plays.
TEST(SoundDevice, WhatTheEnginePlaysReachesTheSpeaker) {
    if (qgetenv("VIDORA_AUDIO_RIG") != "1") GTEST_SKIP() << "needs the audio rig (scripts/test.sh)";
    ensureApp();
    struct Case {
        const char* name;
        bool generated;
        int frames;
        double amplitude;
    };
    const Case cases[] = {{"generated sound", true, 44100, 0.5}, {"library sound", false, 22050, 0.25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto owned = SoundDeviceSink::createDefault();
        // The engine takes ownership below, so this plain pointer is good only while the engine
        // lives. The cast also tells a real device from another sink standing in for it.
        auto* device = dynamic_cast<SoundDeviceSink*>(owned.get());
        ASSERT_NE(device, nullptr) << "the rig has an output device";
        SoundEngine engine(std::move(owned));

        const QString file = vidora::test::freshDir(QStringLiteral("rig")) + "/speaker.raw";
        QProcess recorder;
        recorder.start(QStringLiteral("parecord"),
                       {QStringLiteral("--device=speaker.monitor"), QStringLiteral("--raw"),
                        QStringLiteral("--format=float32le"), QStringLiteral("--rate=44100"),
                        QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20"), file});
        ASSERT_TRUE(recorder.waitForStarted(5000));
        // 4410 frames of 8 bytes are 100 ms of recording. Waiting for them proves that the
        // recorder is writing before the sound starts; otherwise its beginning could be missed.
        ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() > 8 * 4410; }, 10000)) << "recorder runs";

        const std::vector<float> samples = sine(c.frames, c.amplitude, 1000);
        std::shared_ptr<SoundChannel> channel;
        std::unique_ptr<GeneratedSound> sound;
        // Counts floats, not frames, and is held by reference in the reader, as samples is.
        size_t at = 0;
        if (c.generated) {
            sound = engine.createGeneratedSound();
            sound->setReader([&](std::vector<float>& f) {
                // At most 4096 frames a request. 44100 frames make ten full blocks and one of
                // 3140; after that nothing is left, and the empty block ends the sound.
                const size_t n = std::min<size_t>(2 * 4096, samples.size() - at);
                f.insert(f.end(), samples.begin() + qsizetype(at), samples.begin() + qsizetype(at + n));
                at += n;
            });
            channel = sound->play();
        } else {
            channel = engine.play(
                LibrarySound(QStringLiteral("tone"), std::make_shared<const std::vector<float>>(samples)));
        }
        EXPECT_FALSE(device->deviceDescription().isEmpty()) << "plays on the device, not the fallback";
        ASSERT_TRUE(waitFor([&] { return !channel->isPlaying(); }, 10000));
        EXPECT_EQ(channel->framesPlayed(), c.frames);

        // Wait until the recording holds the tone and 300 ms of silence after it.
        Heard heard;
        // Each poll reads the whole file again. The last window has a zero-based index, so a
        // difference above 30 means at least 30 full windows after it: 131 windows with the last
        // tone in window 100 leave 101 to 130.
        const bool complete = waitFor(
            [&] {
                QFile f(file);
                if (!f.open(QIODevice::ReadOnly)) return false;
                heard = analyse(f.readAll());
                return heard.windows > 0 && heard.totalWindows - heard.lastWindow > 30;
            },
            10000);
        // Ended before the assertion, which leaves the test at once when it fails.
        recorder.terminate();
        recorder.waitForFinished(5000);
        ASSERT_TRUE(complete) << "heard " << heard.windows << " windows";
        // 44100 frames give 100 windows and 22050 give 50. A tone that starts inside a window
        // touches one more, which the tolerance allows.
        const int expectedWindows = c.frames / 441;
        EXPECT_NEAR(heard.windows, expectedWindows, 3) << "length in 10 ms windows";
        // A sine's RMS is its amplitude over the square root of two: 0.5 gives about 0.354,
        // accepted within 0.015.
        EXPECT_NEAR(heard.rms, c.amplitude / std::sqrt(2.0), 0.03 * c.amplitude) << "level";
    }
}

// With or without a device (the null sink stands in), the default output plays sounds to their end.
TEST(SoundDevice, DefaultOutputPlaysToTheEndWithOrWithoutADevice) {
    ensureApp();
    SoundEngine engine(SoundDeviceSink::createDefault());
    auto sound = engine.createGeneratedSound();
    int requests = 0;
    // The first block has 4096 frames and the second 100, short enough to be the last, so 4196
    // frames play from two requests. Silent frames count as played like others.
    sound->setReader([&](std::vector<float>& f) { f.resize(2 * size_t(++requests == 1 ? 4096 : 100), 0.f); });
    auto channel = sound->play();
    ASSERT_TRUE(waitFor([&] { return !channel->isPlaying(); }, 10000));
    EXPECT_EQ(channel->framesPlayed(), 4196);
    EXPECT_EQ(requests, 2);
}

// Qt Multimedia's own PulseAudio connection is torn down at exit without the lock of its PulseAudio
// thread: an event of the sound server at that moment aborts the program after its work is done.
// The test programs end the way the studio does; here 144 of them play a sound and end, eight at a
// time, while the server sends a stream of events (volume changes of its sink). A sound server of
// the test's own, so that the stream of events reaches no other test.
TEST(SoundDevice, ProgramsThatPlayedSoundEndCleanlyWhileTheServerSendsEvents) {
    if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        GTEST_SKIP() << "needs pulseaudio and pactl";
    ensureApp();
    const QString dir = vidora::test::freshDir(QStringLiteral("pulse"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir);
    // The socket path must match the one in the server's --load argument below. pactl and the
    // started test programs get this environment and so reach this server.
    environment.insert(QStringLiteral("PULSE_SERVER"), "unix:" + dir + "/native");
    // Owns child processes and ends them when it leaves scope, also when a failed assertion
    // returns early.
    struct Processes {
        // Held by pointer so that a QProcess keeps its address while the vector grows; the server
        // reference below depends on it.
        std::vector<std::unique_ptr<QProcess>> all;
        QProcess& start(const QProcessEnvironment& environment, const QString& program,
                        const QStringList& args) {
            auto& process = all.emplace_back(std::make_unique<QProcess>());
            process->setProcessEnvironment(environment);
            process->setProcessChannelMode(QProcess::MergedChannels);
            process->start(program, args);
            return *process;
        }
        ~Processes() { // in reverse: the event loops before the server
            for (auto it = all.rbegin(); it != all.rend(); ++it) {
                (*it)->kill();
                (*it)->waitForFinished(5000);
            }
        }
    } background;
    // Kept in the foreground so that it remains a child that can be killed. With -n the default
    // script is not loaded, which leaves the two modules named here, and the idle time of -1 keeps
    // the server up without clients.
    QProcess& server =
        background.start(environment, QStringLiteral("pulseaudio"),
                         {QStringLiteral("--daemonize=no"), QStringLiteral("-n"),
                          QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                          "--load=module-native-protocol-unix auth-anonymous=1 socket=" + dir + "/native",
                          QStringLiteral("--load=module-null-sink sink_name=out")});
    ASSERT_TRUE(server.waitForStarted(5000));
    // A started process does not yet listen; pactl info succeeds once the server answers.
    ASSERT_TRUE(waitFor(
        [&] {
            QProcess info;
            info.setProcessEnvironment(environment);
            info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
            return info.waitForFinished(5000) && info.exitCode() == 0;
        },
        10000))
        << "the test's sound server runs: " << server.readAll().toStdString();
    // Four shells switch the volume between two values without pause, so the sink keeps changing
    // and the server keeps sending events.
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(
            background
                .start(environment, QStringLiteral("sh"),
                       {QStringLiteral("-c"), QStringLiteral("while :; do pactl set-sink-volume out 30%; "
                                                             "pactl set-sink-volume out 60%; done")})
                .waitForStarted(5000));
    // Collected instead of asserted, so that one bad exit does not hide the rest.
    QStringList failures;
    for (int round = 0; round < 18; ++round) {
        Processes runs;
        // The filter names the test above. If that test is renamed, the filter must follow:
        // GoogleTest by default exits with 0 when nothing matches, and the runs would then prove
        // nothing.
        for (int i = 0; i < 8; ++i)
            runs.start(environment, QCoreApplication::applicationFilePath(),
                       {QStringLiteral(
                           "--gtest_filter=SoundDevice.DefaultOutputPlaysToTheEndWithOrWithoutADevice")});
        // All eight are already running, so the order of waiting does not matter.
        for (auto& run : runs.all) {
            const bool finished = run->waitForFinished(60000);
            const QByteArray output = run->readAll();
            // Three ways to fail: still running after a minute, ended by a crash, or a nonzero
            // exit code from a failed test. The end of the output is kept for the message.
            if (!finished || run->exitStatus() != QProcess::NormalExit || run->exitCode() != 0)
                failures << QStringLiteral("status %1 code %2: %3")
                                .arg(int(run->exitStatus()))
                                .arg(run->exitCode())
                                .arg(QString::fromUtf8(output.right(300)));
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " of 144 ended badly; first: "
                                    << (failures.isEmpty() ? QString() : failures.first()).toStdString();
}
