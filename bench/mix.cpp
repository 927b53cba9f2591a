// The film's sound on the real studio: mixSoundTracks for a 90-second film at 12 frames per
// second with a voice recording and a background track, against sox doing the same job (cut,
// 10 ms fade of each track, mix, 1 s fade) on the same two WAV files in the same run; and
// setBackgroundTrack for a 40-second library track (decode, loop to 90 s, encode).
//
// At the end it prints the medians and the ratio of sox's time to ours.

#include "StudioHost.h"
#include "doubles/HeadlessDevices.h"
#include "model/FilesReadWrite.h"
#include "model/SoundTracks.h"
#include "model/SoundTracksMix.h"
#include "model/Wave.h"
#include "movra/Movra.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int FILM_FRAMES = 90 * 12;
constexpr int TRACK_ID = 151;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Music-like stereo sample data: two tones and some noise.
QByteArray voice(double seconds) {
    const Wave wave;
    QByteArray data(qsizetype(wave.getNumFramesAtTime(seconds)), Qt::Uninitialized);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-1500, 1500);
    for (qsizetype i = 0; i < data.size() / 2; ++i)
        qToLittleEndian<qint16>(qint16(9000 * std::sin(double(i / 2) * 0.031) + noise(rng)),
                                data.data() + 2 * i);
    return data;
}

// The studio headless, on a copy of the application folder whose track TRACK_ID lasts 40 s, with
// one current project of FILM_FRAMES frames, a 90-second recording and that track.
class Studio {
public:
    bool setUp() {
        if (!root.isValid()) return false;
        const QString assets = QStringLiteral(VIDORA_ASSETS_DIR);
        const QString app = root.filePath("app");
        QDir().mkpath(app + "/sounds");
        for (const QFileInfo& entry :
             QDir(assets).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot))
            if (entry.fileName() != "sounds" &&
                !QFile::link(entry.absoluteFilePath(), app + "/" + entry.fileName()))
                return false;
        const QString track = app + "/sounds/snd" + QString::number(TRACK_ID) + ".ogg";
        if (QProcess::execute("sox", {"-n", "-r", "44100", "-c", "2", track, "synth", "40", "sine", "220",
                                      "sine", "330", "remix", "1", "2", "gain", "-6"}) != 0)
            return false;

        QStringList timeline;
        for (int i = 1; i <= FILM_FRAMES; ++i)
            timeline << QString::number(i);
        const QString storage = root.filePath("storage");
        writeFile(storage + "/projects.json",
                  "[{\"id\":1,\"fps\":12,\"title\":\"bench\",\"bgtrackID\":" + QByteArray::number(TRACK_ID) +
                      ",\"timeline\":[" + timeline.join(',').toUtf8() + "]}]");
        recordingFile = storage + "/project1/audiorecording.wav";
        writeFile(recordingFile, Wave::encode(voice(90)));

        platform = devices.makePlatform(storage, app);
        host = std::make_unique<StudioHost>(platform);
        if (!host->ok()) return false;
        for (int i = 0; i < 2000 && !host->movra()->startupComplete(); ++i)
            frames(1);
        frames(40);
        host->movra()->projectStore().selectProject(1);
        frames(4);
        Movra* m = host->movra();
        return m->projectStore().getCurrentProjectLength() == FILM_FRAMES && m->timing().FPS() == 12 &&
               m->soundTracks().recordingExists() && m->soundTracks().backgroundTrack() &&
               m->soundTracks().backgroundTrack()->size() == 15876044;
    }
    void frames(int n) { devices.frames(n, true); }
    Movra* movra() const { return host->movra(); }

    QTemporaryDir root;
    QString recordingFile;
    HeadlessDevices devices;
    Platform platform;
    std::unique_ptr<StudioHost> host;
};

Studio* studio = nullptr;
std::vector<double> ourTimes, soxTimes, soxDurableTimes;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void BM_MixSoundTracks(benchmark::State& state) {
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray mixed = studio->movra()->soundTracks().mixSoundTracks();
        const double took = seconds(std::chrono::steady_clock::now() - start);
        benchmark::DoNotOptimize(mixed.constData());
        if (mixed.size() != 15876044) state.SkipWithError("the mix is not 90 s long");
        state.SetIterationTime(took);
        ourTimes.push_back(took);
    }
}

// The same job by sox: each track cut at 90 s with a 10 ms fade-out, mixed by plain addition,
// the mix faded out over its last second; no dither, so sox does no more than the studio does.
void BM_SoxMix(benchmark::State& state) {
    const QString background = studio->root.filePath("background.wav");
    const QString out = studio->root.filePath("sox-mixed.wav");
    writeFile(background, *studio->movra()->soundTracks().backgroundTrack());
    const QStringList args{"-q",   "-D", "-m",
                           "-v",   "1",  "|sox " + background + " -p trim 0 90 fade t 0 90 0.01",
                           "-v",   "1",  "|sox " + studio->recordingFile + " -p trim 0 90 fade t 0 90 0.01",
                           "-b",   "16", out,
                           "fade", "t",  "0",
                           "90",   "1"};
    const bool durable = state.range(0) != 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int code = QProcess::execute("sox", args);
        if (durable) {
            // What the studio's own write adds: the file and its folder synced to the disk.
            for (const QString& path : {out, studio->root.path()}) {
                const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || ::fsync(fd) != 0) state.SkipWithError("sync failed");
                if (fd >= 0) ::close(fd);
            }
        }
        const double took = seconds(std::chrono::steady_clock::now() - start);
        if (code != 0 || QFileInfo(out).size() != 15876044) state.SkipWithError("sox failed");
        state.SetIterationTime(took);
        (durable ? soxDurableTimes : soxTimes).push_back(took);
    }
}

// The two halves of mixSoundTracks: the mix in memory, and the durable write of the 16 MB file
// (temporary file, fsync, rename, folder sync), which sox does not do.
void BM_MixInMemory(benchmark::State& state) {
    Movra* m = studio->movra();
    const QByteArray background = *m->soundTracks().backgroundTrack();
    const QByteArray recording = *m->soundTracks().getSoundRecording();
    for (auto _ : state) {
        const std::optional<QByteArray> mixed =
            SoundTracksMix::mixEncoded(m->soundTracks().wave(), &background, &recording, 90.0);
        benchmark::DoNotOptimize(mixed->constData());
    }
}

void BM_WriteMixedFile(benchmark::State& state) {
    const QByteArray mixed = studio->movra()->soundTracks().mixSoundTracks();
    for (auto _ : state)
        studio->movra()->files().writeBinFile(FilesReadWrite::APP_STORAGE, "project1/audiomixed.wav", mixed);
}

void BM_SetBackgroundTrack40s(benchmark::State& state) {
    for (auto _ : state) {
        studio->movra()->soundTracks().setBackgroundTrack(TRACK_ID);
        if (!studio->movra()->soundTracks().backgroundTrack()) state.SkipWithError("no track");
    }
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

// Single runs, repeated, so that the medians come from the same kind of sample.
BENCHMARK(BM_MixSoundTracks)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(11);
BENCHMARK(BM_SoxMix)
    ->ArgName("durable")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(11);
BENCHMARK(BM_MixInMemory)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WriteMixedFile)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SetBackgroundTrack40s)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        QFile::setPermissions(runtime.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    }
    int qtArgc = 1;
    char name[] = "bench_mix";
    char* qtArgv[] = {name, nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    if (QStandardPaths::findExecutable("sox").isEmpty()) {
        std::fprintf(stderr, "bench_mix: sox is needed (scripts/setup.sh installs it)\n");
        return 1;
    }
    Studio s;
    if (!s.setUp()) {
        std::fprintf(stderr, "bench_mix: the studio could not be set up\n");
        return 1;
    }
    studio = &s;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ours = median(ourTimes), sox = median(soxTimes), soxDurable = median(soxDurableTimes);
    if (ours > 0 && sox > 0)
        std::printf("mixSoundTracks median %.1f ms; sox median %.1f ms: %.1fx faster than sox; sox with its "
                    "output synced %.1f ms: %.1fx\n",
                    ours * 1000, sox * 1000, sox / ours, soxDurable * 1000, soxDurable / ours);
    studio = nullptr;
    return 0;
}
