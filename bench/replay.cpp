// A replay of a 90 s film (1 080 frames at 12 frames per second) from its stored JPEG files, in
// real time: the studio runs on the real clock, its timers and a 60 Hz display clock, with the
// window drawn, so a frame that is late is really late. Reported: the process's peak resident
// memory during the replay (VmHWM after a reset, and the largest VmRSS seen at a tick), the ticks
// whose frame had not arrived, and the largest gap between two ticks.
// Run: bench_replay (one replay takes 90 s; --benchmark_repetitions=N for more)

#include "BenchMeasure.h"
#include "StudioBenchMain.h"
#include "StudioHost.h"
#include "doubles/HeadlessDevices.h"
#include "features/overlays/WaitOverlay.h"
#include "model/FilesReadWrite.h"
#include "movra/Movra.h"
#include "movra/MovraImagePlayer.h"
#include "movra/MovraIntro.h"
#include "platform/Clock.h"
#include "platform/FrameClock.h"
#include "platform/JpegCodec.h"
#include "platform/Picture.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int FILM_FRAMES = 1080;

// The real layout on the real clocks, with the window shown, and a film stored in its project folder.
struct Studio {
    HeadlessDevices devices;
    SystemClock clock;
    TimerFrameClock frameClock;
    QTemporaryDir storage;
    std::unique_ptr<StudioHost> host;
    std::vector<ProjectStore::TimelineURL> timeline;
    double meanJpegKb = 0;

    Studio() {
        writeFilm();
        Platform platform = devices.makePlatform(storage.path(), QStringLiteral(VIDORA_ASSETS_DIR));
        platform.clock = &clock;
        platform.frameClock = &frameClock;
        host = std::make_unique<StudioHost>(platform);
        frameClock.start();
        host->window()->show();
        runEventsUntil([this] { return movra()->startupComplete(); }, 30000);
        // The replay runs in the studio, as a child plays a film: the start page and its film are closed.
        movra()->showPage(Movra::Page::App);
        runEventsUntil([this] { return !movra()->mcIntro->isVisible() && !movra()->waitOverlay().shown(); },
                       30000);
        for (int id = 1; id <= FILM_FRAMES; ++id) {
            const QString path = "project1/img" + QString::number(id) + ".jpg";
            timeline.push_back({id, movra()->files().getFileURL(FilesReadWrite::APP_STORAGE, path)});
        }
    }
    void writeFilm() {
        JpegCodec codec;
        QDir().mkpath(storage.path() + "/project1");
        qint64 bytes = 0;
        for (int id = 1; id <= FILM_FRAMES; ++id) {
            const QByteArray jpeg = codec.encode(cameraFrame(id));
            QFile file(storage.path() + "/project1/img" + QString::number(id) + ".jpg");
            if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
                qFatal("cannot write the film");
            bytes += jpeg.size();
        }
        meanJpegKb = double(bytes) / FILM_FRAMES / 1024.0;
    }
    Movra* movra() const { return host->movra(); }
    // The event loop, as the running application has it, until pred holds.
};

Studio* theStudio = nullptr;
Studio& studio() {
    return *theStudio;
}

void BM_Replay1080FramesAt12(benchmark::State& state) {
    Studio& s = studio();
    MovraImagePlayer* player = s.movra()->mcImagePlayer;
    s.movra()->timing().setTiming(12);
    qint64 peakKb = 0, maxRssKb = 0, baselineKb = 0;
    int ticks = 0, missed = 0;
    qint64 maxGap = 0, bufferMs = 0, replayMs = 0;
    for (auto _ : state) {
        resetPeak();
        baselineKb = statusKb("VmRSS:");
        ticks = missed = 0;
        maxGap = 0;
        bool done = false;
        qint64 lastTick = -1, openedAt = s.clock.now(), playedAt = 0;
        QMetaObject::Connection counting;
        player->openPlayer(s.timeline, [&] {
            playedAt = s.clock.now();
            bufferMs = playedAt - openedAt;
            // Every tick hands the display its picture (none for a frame that has not arrived).
            counting = QObject::connect(player->imageBitmap, &Picture::imageChanged, [&] {
                if (!player->playing()) return;
                const qint64 now = s.clock.now();
                if (lastTick >= 0) maxGap = std::max(maxGap, now - lastTick);
                lastTick = now;
                ++ticks;
                if (player->imageBitmap->image().isNull()) ++missed;
                maxRssKb = std::max(maxRssKb, statusKb("VmRSS:"));
            });
            player->playImages(s.movra()->timing().MSF(), [&] {
                replayMs = s.clock.now() - playedAt;
                done = true;
            });
        });
        if (!runEventsUntil([&] { return done; }, 200000)) state.SkipWithError("the replay did not end");
        peakKb = statusKb("VmHWM:");
        QObject::disconnect(counting);
        player->closePlayer();
    }
    state.counters["peak_rss_MB"] = double(peakKb) / 1024.0;
    state.counters["max_tick_rss_MB"] = double(maxRssKb) / 1024.0;
    state.counters["rss_before_MB"] = double(baselineKb) / 1024.0;
    state.counters["ticks"] = ticks;
    state.counters["missed_ticks"] = missed;
    state.counters["max_tick_gap_ms"] = double(maxGap);
    state.counters["buffer_ms"] = double(bufferMs);
    state.counters["replay_ms"] = double(replayMs);
    state.counters["jpeg_kB"] = s.meanJpegKb;
}
BENCHMARK(BM_Replay1080FramesAt12)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return runStudioBenchmarks(argc, argv, theStudio);
}
