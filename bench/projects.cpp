// The project list and the opening of a long film: saving projects.json with 100 projects of
// 1080 frames each, opening a 1080-frame project until its last thumbnail is in the strip
// (display frames, wall time with the frames ticked back to back, and peak memory), and opening
// the film list of 100 films until every row shows its first frame.

#include "BenchMeasure.h"
#include "StudioBenchMain.h"
#include "StudioHost.h"
#include "doubles/HeadlessDevices.h"
#include "features/overlays/LoadQueue.h"
#include "model/FilesReadWrite.h"
#include "model/ProjectStore.h"
#include "model/ProjectStoreJson.h"
#include "movra/Movra.h"
#include "movra/MovraProjects.h"
#include "movra/MovraTimeline.h"
#include "platform/JpegCodec.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int FRAMES = 1080;

QJsonObject record(int id, int frames) {
    QJsonArray timeline;
    for (int i = 1; i <= frames; ++i)
        timeline.append(i);
    return {{"id", id},
            {"fps", 12},
            {"title", "animation " + QString::number(id)},
            {"bgtrackID", 0},
            {"timeline", timeline}};
}

struct Studio {
    HeadlessDevices devices;
    QTemporaryDir storage;
    std::unique_ptr<StudioHost> host;

    Studio() {
        // Project 1: 1080 frames with real thumbnails and its last frame; project 2: empty.
        JpegCodec codec;
        QImage frame(1024, 576, QImage::Format_RGB32);
        QDir(storage.path()).mkpath("project1");
        for (int i = 1; i <= FRAMES; ++i) {
            frame.fill(QColor::fromHsv(i % 360, 180, 200));
            const QByteArray thumb = codec.encode(frame.scaled(160, 90));
            QFile file(storage.path() + "/project1/thmb" + QString::number(i) + ".jpg");
            file.open(QIODevice::WriteOnly);
            file.write(thumb);
        }
        QFile last(storage.path() + "/project1/img" + QString::number(FRAMES) + ".jpg");
        last.open(QIODevice::WriteOnly);
        last.write(codec.encode(frame));
        QFile list(storage.path() + "/projects.json");
        list.open(QIODevice::WriteOnly);
        list.write(QJsonDocument(QJsonArray{record(1, FRAMES), record(2, 0)}).toJson(QJsonDocument::Compact));
        list.close();

        const Platform platform = devices.makePlatform(storage.path(), QStringLiteral(VIDORA_ASSETS_DIR));
        host = std::make_unique<StudioHost>(platform);
        for (int i = 0; i < 1000 && !movra()->startupComplete(); ++i)
            tick();
    }
    Movra* movra() const { return host->movra(); }
    void tick() { devices.frames(1, true); }
    // Display frames until the project is open and its queue has run dry.
    int openProject(int id) {
        movra()->projectStore().selectProject(id);
        int frames = 0;
        QCoreApplication::processEvents();
        while (frames < 100000 && (movra()->framePause().pending() || movra()->loadQueue().loading())) {
            tick();
            ++frames;
        }
        return frames;
    }
};

Studio* theStudio = nullptr;

void BM_OpenLongProject(benchmark::State& state) {
    Studio& s = *theStudio;
    s.openProject(2);
    const qint64 before = statusKb("VmRSS:");
    int frames = 0;
    for (auto _ : state) {
        frames = s.openProject(1);
        if (s.movra()->mcTimeline->thumbIds().size() != std::size_t(FRAMES))
            state.SkipWithError("thumbnails missing");
        state.PauseTiming();
        s.openProject(2);
        state.ResumeTiming();
    }
    s.openProject(1);
    state.counters["display_frames"] = frames;
    state.counters["queue_floor_frames"] = FRAMES + 1 + 3; // one per request, after the 3-frame pause
    state.counters["rss_peak_MB"] = double(statusKb("VmHWM:")) / 1024.0;
    state.counters["rss_open_delta_MB"] = double(statusKb("VmRSS:") - before) / 1024.0;
}
BENCHMARK(BM_OpenLongProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveHundredLongProjects(benchmark::State& state) {
    Movra* movra = theStudio->movra();
    QJsonArray list;
    for (int id = 1; id <= 100; ++id)
        list.append(record(id, FRAMES));
    const QJsonArray kept = movra->projectStore().getProjects();
    const auto useList = [movra](const QJsonArray& projects) {
        movra->files().writeBinFile(FilesReadWrite::APP_STORAGE, QStringLiteral("projects.json"),
                                    ProjectStoreJson::serialize(projects));
        movra->projectStore().openProjects();
    };
    useList(list);
    qint64 bytes = 0;
    for (auto _ : state) {
        if (!movra->projectStore().saveProjects()) state.SkipWithError("save failed");
    }
    bytes = ProjectStoreJson::serialize(list).size();
    useList(kept);
    state.counters["file_KB"] = double(bytes) / 1024.0;
}
BENCHMARK(BM_SaveHundredLongProjects)->Unit(benchmark::kMillisecond);

void BM_OpenFilmListOfHundred(benchmark::State& state) {
    Studio& s = *theStudio;
    Movra* movra = s.movra();
    constexpr int FILMS = 100;
    const QJsonArray kept = movra->projectStore().getProjects();
    JpegCodec codec;
    QImage thumb(160, 90, QImage::Format_RGB32);
    QJsonArray list;
    for (int id = 1; id <= FILMS; ++id) {
        const QString folder = s.storage.path() + "/project" + QString::number(100 + id);
        QDir().mkpath(folder);
        thumb.fill(QColor::fromHsv(id * 3 % 360, 180, 200));
        QFile file(folder + "/thmb1.jpg");
        file.open(QIODevice::WriteOnly);
        file.write(codec.encode(thumb));
        list.append(record(100 + id, 1));
    }
    const auto useList = [movra](const QJsonArray& projects) {
        movra->files().writeBinFile(FilesReadWrite::APP_STORAGE, QStringLiteral("projects.json"),
                                    ProjectStoreJson::serialize(projects));
        movra->projectStore().openProjects();
    };
    useList(list);
    int frames = 0;
    for (auto _ : state) {
        movra->mcProjects->openProjects();
        frames = 0;
        QCoreApplication::processEvents();
        while (frames < 100000 && movra->loadQueue().loading()) {
            s.tick();
            ++frames;
        }
        state.PauseTiming();
        movra->mcProjects->closeProjects();
        s.tick();
        state.ResumeTiming();
    }
    useList(kept);
    state.counters["display_frames"] = frames;
}
BENCHMARK(BM_OpenFilmListOfHundred)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SerializeHundredLongProjects(benchmark::State& state) {
    QJsonArray list;
    for (int id = 1; id <= 100; ++id)
        list.append(record(id, FRAMES));
    for (auto _ : state)
        benchmark::DoNotOptimize(ProjectStoreJson::serialize(list));
}
BENCHMARK(BM_SerializeHundredLongProjects)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runStudioBenchmarks(argc, argv, theStudio);
}
