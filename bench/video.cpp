// Film playback on the start page, on the real decoder, in real time, with the window drawn:
// - BM_OpenIntroToFirstFrame: from openIntro to the intro film's first picture on the page
//   (ms); argument 0 = component player, 1 = native surface.
// - BM_PlaybackCpu: process CPU seconds per second of playing a 1024 x 576, 25 frames per second
//   H.264 film on each path ("cpu_per_s"; 1.0 is one core busy; "idle_cpu_per_s" is the same
//   display loop without a film), and the resident memory before
//   the page opened, the largest while the film played and after the page closed (kB), after one
//   film has played to load the decoder libraries.
// Run: bench_video (each playback iteration plays 5 s)

#include "StudioBenchMain.h"
#include "StudioHost.h"
#include "doubles/HeadlessDevices.h"
#include "movra/Movra.h"
#include "movra/MovraIntro.h"
#include "platform/NativeVideoSurface.h"
#include "platform/VideoView.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

qint64 rssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The studio on the start page, headless, with real film decoding and its own film folder.
struct Studio {
    Studio() {
        storage = std::make_unique<QTemporaryDir>();
        assets = std::make_unique<QTemporaryDir>();
        for (const char* folder : {"json", "sounds"})
            QFile::link(QStringLiteral(VIDORA_ASSETS_DIR "/") + folder, assets->path() + "/" + folder);
        QDir().mkpath(assets->path() + "/video");
        // A 25 frames per second film of the intro's size, under both intro names.
        const QString film = assets->path() + "/video/intro.mp4";
        QProcess::execute(
            QStringLiteral("ffmpeg"),
            {"-hide_banner", "-loglevel", "error",   "-y",
             "-f",           "lavfi",     "-i",      "testsrc2=size=1024x576:rate=25:duration=30",
             "-f",           "lavfi",     "-i",      "sine=frequency=330:duration=30",
             "-c:v",         "libx264",   "-preset", "veryfast",
             "-pix_fmt",     "yuv420p",   "-c:a",    "aac",
             "-shortest",    film});
        QFile::copy(film, assets->path() + "/video/intro.f4v");
        platform = devices.makePlatform(storage->path(), assets->path());
        host = std::make_unique<StudioHost>(platform);
        host->window()->show();
        for (int i = 0; i < 1000 && !host->movra()->startupComplete(); ++i)
            devices.frames(1, true);
        devices.frames(40, true);
        // The first film loads the decoder libraries for the rest of the run (tens of MB of
        // code and tables): one film plays before anything is measured.
        runUntil([this] { return intro()->film()->stat() == "playing" && intro()->film()->time() > 1; });
        intro()->closeIntro();
    }
    MovraIntro* intro() { return host->movra()->mcIntro; }
    // Runs the application at 60 display frames a second of real time until pred holds.
    bool runUntil(const std::function<bool()>& pred, int boundMs = 30'000) {
        QElapsedTimer elapsed;
        elapsed.start();
        qint64 next = 0;
        while (!pred() && elapsed.elapsed() < boundMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            if (elapsed.elapsed() >= next) {
                devices.frames(1);
                next += 16;
            }
        }
        return pred();
    }
    VideoView* view() {
        UtilFilmPlayer* film = intro()->film();
        if (film->nativeVideoAvailable())
            return film->nativePlayer() ? film->nativePlayer()->surface()->view() : nullptr;
        return film->vidPlayer() ? film->vidPlayer()->view() : nullptr;
    }
    void usePath(bool native) { devices.video.setNativeSurfaceAvailable(native); }

    HeadlessDevices devices;
    Platform platform;
    std::unique_ptr<QTemporaryDir> storage, assets;
    std::unique_ptr<StudioHost> host;
};

Studio* studio = nullptr;

void BM_OpenIntroToFirstFrame(benchmark::State& state) {
    studio->usePath(state.range(0) == 1);
    double totalMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        studio->intro()->openIntro();
        // The native surface is kept between openings with its count of pictures.
        const quint64 shownBefore = studio->view() ? studio->view()->framesShown() : 0;
        const bool shown = studio->runUntil([shownBefore] {
            VideoView* view = studio->view();
            return view && view->framesShown() > shownBefore;
        });
        totalMs += double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        studio->intro()->closeIntro();
        if (!shown) state.SkipWithError("no picture");
    }
    state.counters["ms"] = totalMs / double(state.iterations());
}

void BM_PlaybackCpu(benchmark::State& state) {
    studio->usePath(state.range(0) == 1);
    constexpr int PLAY_MS = 5000;
    double cpuPerSecond = 0;
    qint64 before = 0, during = 0, after = 0;
    double idlePerSecond = 0;
    for (auto _ : state) {
        // The same run of display frames without a film, for comparison.
        const double idle0 = cpuSeconds();
        QElapsedTimer idle;
        idle.start();
        studio->runUntil([&] { return idle.elapsed() >= 2000; });
        idlePerSecond = (cpuSeconds() - idle0) / (idle.nsecsElapsed() / 1e9);
        before = rssKb();
        studio->intro()->openIntro();
        UtilFilmPlayer* film = studio->intro()->film();
        studio->runUntil([&] { return film->stat() == "playing"; });
        const double cpu0 = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        studio->runUntil([&] {
            during = std::max(during, rssKb());
            return wall.elapsed() >= PLAY_MS;
        });
        cpuPerSecond = (cpuSeconds() - cpu0) / (wall.nsecsElapsed() / 1e9);
        studio->intro()->closeIntro();
        studio->runUntil([] { return false; }, 1000);
        after = rssKb();
        state.SetIterationTime(wall.nsecsElapsed() / 1e9);
    }
    state.counters["cpu_per_s"] = cpuPerSecond;
    state.counters["idle_cpu_per_s"] = idlePerSecond;
    state.counters["rss_before_kB"] = double(before);
    state.counters["rss_playing_kB"] = double(during);
    state.counters["rss_after_kB"] = double(after);
    state.counters["rss_after_minus_before_kB"] = double(after - before);
}

BENCHMARK(BM_OpenIntroToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackCpu)->Arg(0)->Arg(1)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runStudioBenchmarks(argc, argv, studio);
}
