// The voice recording: a 90 s recording's memory while it runs, the encode and the stereo
// conversion behind the wait overlay, the UI thread's time per display frame for the microphone
// and the meter, and the input latency of a device path.
// Run: bench_record (the two device benchmarks take the default microphone: the machine's, or
// under the audio rig of scripts/audio-rig.sh its remapped "micfeed" monitor)

#include "StudioBenchMain.h"
#include "StudioHost.h"
#include "doubles/HeadlessDevices.h"
#include "global/MicrophoneRecord.h"
#include "model/Wave.h"
#include "movra/Movra.h"
#include "movra/MovraRecSound.h"
#include "platform/MicrophoneQt.h"
#include "platform/MicrophoneSynthetic.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int SECONDS = 90;
constexpr int FRAMES_90S = SECONDS * 1000 / 17 + 1;

qint64 rssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// One headless studio for the conversion, which is the controller's.
struct RecordStudio {
    RecordStudio() {
        platform = devices.makePlatform(storage.path(), QStringLiteral(VIDORA_ASSETS_DIR));
        host = std::make_unique<StudioHost>(platform);
        for (int i = 0; i < 1000 && !host->movra()->startupComplete(); ++i)
            devices.frames(1);
        host->movra()->projectStore().selectProject(host->movra()->projectStore().createNewProject());
        devices.frames(60, true);
    }
    QTemporaryDir storage;
    HeadlessDevices devices;
    Platform platform;
    std::unique_ptr<StudioHost> host;
};
RecordStudio* studio = nullptr;

// A recorder on the synthetic microphone, singing, with a meter bar.
struct SyntheticRecorder {
    MicrophoneSynthetic device;
    double barWidth = 0;
    MicrophoneRecord mic{&device,
                         nullptr,
                         nullptr,
                         nullptr,
                         MicrophoneRecord::Meter{[this](double width) { barWidth = width; }, 200},
                         44,
                         0};
    SyntheticRecorder() {
        device.setSinging(true);
        mic.select(-1);
    }
};

std::vector<float> song(int seconds) {
    SyntheticRecorder r;
    r.mic.start();
    r.device.advanceMs(seconds * 1000);
    r.mic.stop();
    const QByteArray raw = r.mic.rawData();
    return std::vector<float>(reinterpret_cast<const float*>(raw.constData()),
                              reinterpret_cast<const float*>(raw.constData()) + raw.size() / 4);
}

} // namespace

// The store while 90 s are recorded, display frame by display frame.
static void BM_Record90sMemory(benchmark::State& state) {
    for (auto _ : state) {
        SyntheticRecorder r;
        const qint64 before = rssKb();
        r.mic.start();
        for (int i = 0; i < FRAMES_90S; ++i) {
            r.device.advanceMs(17);
            r.mic.updateMeter();
        }
        const qint64 held = r.mic.rawData().size();
        state.counters["store_bytes"] = double(held);
        state.counters["store_bytes_per_s"] = double(held) / (FRAMES_90S * 0.017);
        state.counters["rss_growth_kB"] = double(rssKb() - before);
        r.mic.stop();
    }
}
BENCHMARK(BM_Record90sMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// stop: the 90 s store encoded to 16-bit mono, then cut to the film's length.
static void BM_Encode90s(benchmark::State& state) {
    const std::vector<float> samples = song(SECONDS);
    for (auto _ : state) {
        const QByteArray wav = MicrophoneRecord::encodeFromRaw(samples);
        benchmark::DoNotOptimize(MovraRecSound::fitToLength(wav, MovraRecSound::filmSamples(1080, 12)));
    }
}
BENCHMARK(BM_Encode90s)->Unit(benchmark::kMillisecond);

// The stereo conversion of the controller (setSoundRecording) on a 90 s mono WAV.
static void BM_StereoConversion90s(benchmark::State& state) {
    const QByteArray wav = MicrophoneRecord::encodeFromRaw(song(SECONDS));
    for (auto _ : state)
        benchmark::DoNotOptimize(studio->host->movra()->soundTracks().setSoundRecording(wav));
}
BENCHMARK(BM_StereoConversion90s)->Unit(benchmark::kMillisecond);

// The UI thread's work of one display frame while recording: the samples of 17 ms taken in
// and the meter updated.
static void BM_UiFrameSynthetic(benchmark::State& state) {
    SyntheticRecorder r;
    r.device.setDelivering(false); // blocks made in advance, so the tone's making is not timed
    const std::vector<float> tone = song(1);
    const std::vector<float> block(tone.begin(), tone.begin() + 750);
    r.mic.start();
    qint64 frames = 0;
    for (auto _ : state) {
        r.device.feed(block);
        r.mic.updateMeter();
        if (++frames == FRAMES_90S) {
            state.PauseTiming();
            r.mic.stop();
            r.mic.start();
            frames = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_UiFrameSynthetic)->Unit(benchmark::kMicrosecond);

// The same on the device path: reading what the QAudioSource holds after 17 ms and the meter.
static void BM_UiFrameDevice(benchmark::State& state) {
    MicrophoneQt device;
    double barWidth = 0;
    MicrophoneRecord mic(&device, nullptr, nullptr, nullptr,
                         MicrophoneRecord::Meter{[&barWidth](double width) { barWidth = width; }, 200}, 44,
                         0);
    mic.select(-1);
    if (!mic.isReady() || !mic.start()) {
        state.SkipWithError("no microphone");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(17));
        state.ResumeTiming();
        device.drain();
        mic.updateMeter();
    }
    mic.stop();
}
BENCHMARK(BM_UiFrameDevice)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The input latency the device path shows, measured as the recorder measures it: 3 s after
// samples first came, every 100 ms.
static void BM_InputLatency(benchmark::State& state) {
    for (auto _ : state) {
        MicrophoneQt device;
        if (!device.select(-1) || !device.open()) {
            state.SkipWithError("no microphone");
            return;
        }
        QElapsedTimer time;
        time.start();
        while (device.framesDelivered() == 0 && time.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (device.framesDelivered() == 0) {
            state.SkipWithError("the microphone delivers nothing");
            return;
        }
        double sum = 0, worst = 0;
        int n = 0;
        time.restart();
        while (time.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            device.drain();
            const double latency = device.inputLatencyMs();
            sum += latency;
            worst = std::max(worst, latency);
            ++n;
        }
        state.counters["latency_ms_mean"] = sum / n;
        state.counters["latency_ms_max"] = worst;
        state.SetLabel(device.activeName().toStdString());
    }
}
BENCHMARK(BM_InputLatency)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    return runStudioBenchmarks(argc, argv, studio);
}
