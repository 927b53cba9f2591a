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
#include "model/FilmHistory.h"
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

// The timeline holds the ids 1 to frames in order, the same numbers the thumbnail files carry in
// their names; with 0 frames it is an empty array.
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

// The benchmarks share one studio, so whatever changes its project list has to put it back. The
// devices and the storage folder are declared before the host, so the host is destroyed first,
// while both still exist.
struct Studio {
    HeadlessDevices devices;
    QTemporaryDir storage;
    std::unique_ptr<StudioHost> host;

    Studio() {
        // Project 1: 1080 frames with real thumbnails and its last frame; project 2: empty.
        JpegCodec codec;
        // 1024 x 576 and 160 x 90 have the same shape (both sides divided by 6.4), so scaling to
        // the thumbnail distorts nothing.
        QImage frame(1024, 576, QImage::Format_RGB32);
        QDir(storage.path()).mkpath("project1");
        for (int i = 1; i <= FRAMES; ++i) {
            // The hue goes round the colour circle three times in 1080 frames, so neighbouring
            // frames differ by one degree. Frame 1080 gets hue 0.
            frame.fill(QColor::fromHsv(i % 360, 180, 200));
            const QByteArray thumb = codec.encode(frame.scaled(160, 90));
            QFile file(storage.path() + "/project1/thmb" + QString::number(i) + ".jpg");
            file.open(QIODevice::WriteOnly);
            file.write(thumb);
        }
        // Only the last frame gets a full-size picture. The image still holds the colour of the
        // loop's final pass, so it matches thumbnail 1080.
        QFile last(storage.path() + "/project1/img" + QString::number(FRAMES) + ".jpg");
        last.open(QIODevice::WriteOnly);
        last.write(codec.encode(frame));
        QFile list(storage.path() + "/projects.json");
        list.open(QIODevice::WriteOnly);
        list.write(QJsonDocument(QJsonArray{record(1, FRAMES), record(2, 0)}).toJson(QJsonDocument::Compact));
        // Closing writes out what the file object has buffered. The object itself lives until the
        // constructor ends, which is after the host has started.
        list.close();

        const Platform platform = devices.makePlatform(storage.path(), QStringLiteral(VIDORA_ASSETS_DIR));
        host = std::make_unique<StudioHost>(platform);
        // The limit of 1000 frames keeps a startup that never completes from hanging the program.
        for (int i = 0; i < 1000 && !movra()->startupComplete(); ++i)
            tick();
    }
    Movra* movra() const { return host->movra(); }
    void tick() { devices.frames(1, true); }
    // Display frames until the project is open and its queue has run dry.
    int openProject(int id) {
        movra()->projectStore().selectProject(id);
        int frames = 0;
        // Runs the events already waiting after the selection before the loop first asks whether
        // there is anything to wait for.
        QCoreApplication::processEvents();
        // Both conditions are needed: during the pause the queue may have nothing to load yet, and
        // after the pause only the queue tells that work is left. A result of 100000 means the
        // limit was reached, not that the project opened.
        while (frames < 100000 && (movra()->framePause().pending() || movra()->loadQueue().loading())) {
            tick();
            ++frames;
        }
        return frames;
    }
};

// The benchmarks use this pointer without a check, so it must point to a living studio before the
// first of them runs.
Studio* theStudio = nullptr;

void BM_OpenLongProject(benchmark::State& state) {
    Studio& s = *theStudio;
    // Starting from the empty project makes the selection of project 1 a real change and keeps its
    // thumbnails out of the memory baseline taken next.
    s.openProject(2);
    const qint64 before = statusKb("VmRSS:");
    int frames = 0;
    for (auto _ : state) {
        // Overwritten in each round, so the counter reports the last opening, not a sum.
        frames = s.openProject(1);
        if (s.movra()->mcTimeline->thumbIds().size() != std::size_t(FRAMES))
            state.SkipWithError("thumbnails missing");
        // Going back to the empty project is not timed, but without it the next round would select
        // a project that is already open.
        state.PauseTiming();
        s.openProject(2);
        state.ResumeTiming();
    }
    // The loop ends on the empty project, so the long film is opened once more for the memory
    // readings below to include it.
    s.openProject(1);
    state.counters["display_frames"] = frames;
    // 1080 + 1 + 3 = 1084 frames, the figure to hold display_frames against.
    state.counters["queue_floor_frames"] = FRAMES + 1 + 3; // one per request, after the 3-frame pause
    // VmHWM is the high-water mark of the process, and this benchmark does not reset it, so it can
    // include a peak reached before the loop.
    state.counters["rss_peak_MB"] = double(statusKb("VmHWM:")) / 1024.0;
    state.counters["rss_open_delta_MB"] = double(statusKb("VmRSS:") - before) / 1024.0;
}
BENCHMARK(BM_OpenLongProject)->Unit(benchmark::kMillisecond)->Iterations(3);

// The undo history a film has after twenty changes: ten deleted frames with their files kept,
// five voice recordings replaced (a second each) and five retitles.
void writeFullHistory(Studio& s) {
    const QString folder = s.storage.path() + "/history/project1/";
    QDir().mkpath(folder);
    const auto put = [&](const QString& name, const QByteArray& bytes) {
        QFile file(folder + name);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    // Both pictures come from the Studio constructor and are dereferenced unchecked, so it must
    // have written them. Frame 1080 is the one frame of the film with a full-size picture.
    const QByteArray thumb =
        *s.movra()->files().readBinFile(FilesReadWrite::APP_STORAGE, "project1/thmb1.jpg");
    const QByteArray picture = *s.movra()->files().readBinFile(
        FilesReadWrite::APP_STORAGE, "project1/img" + QString::number(FRAMES) + ".jpg");
    const qint64 now = s.movra()->platform().clock->epochMs();
    QJsonArray changes;
    for (int serial = 1; serial <= FilmHistory::KEPT_CHANGES; ++serial) {
        QJsonObject op;
        QJsonObject files;
        if (serial <= 10) {
            // Deleted frames get the ids 1081 to 1090, beyond the film's own 1 to 1080, so none of
            // them names a frame still in the timeline.
            const int id = FRAMES + serial;
            op = {{"kind", "remove"}, {"position", FRAMES}, {"ids", QJsonArray{id}}};
            for (const auto& [kind, bytes] : {std::pair{"img", picture}, std::pair{"thmb", thumb}}) {
                // For serial 3 the picture is kept as e3-img1083.jpg and mapped to its plain name
                // img1083.jpg. The prefix carries the serial of the change the file belongs to.
                const QString name = kind + QString::number(id) + ".jpg";
                put("e" + QString::number(serial) + "-" + name, bytes);
                files["e" + QString::number(serial) + "-" + name] = name;
            }
        } else if (serial <= 15) {
            const QString name = "voice-" + QString::number(serial) + ".wav";
            // 44100 * 4 = 176400 bytes, filled with the serial number so that the five files
            // differ in content.
            put(name, QByteArray(44100 * 4, char(serial)));
            op = {{"kind", "voice"}, {"before", name}, {"after", ""}};
            files[name] = "";
        } else {
            // The title is the one record() gives project 1, and it is the same before and after.
            // These changes keep no files, so their file map stays empty.
            op = {{"kind", "title"}, {"before", "animation 1"}, {"after", "animation 1"}};
        }
        changes.append(QJsonObject{{"serial", serial}, {"time", now}, {"op", op}, {"files", files}});
    }
    put("history.json", QJsonDocument(QJsonObject{{"film", 1}, {"changes", changes}}).toJson());
}

// Opening the 1080-frame film after a restart with a full undo history (20 changes, their files
// kept), to compare with BM_OpenLongProject, whose film has none.
void BM_OpenLongProjectWithFullHistory(benchmark::State& state) {
    Studio& s = *theStudio;
    s.openProject(2);
    int frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Written anew before each opening, while the empty project is open, so every round meets
        // the same changes whatever the round before left in the folder.
        writeFullHistory(s);
        state.ResumeTiming();
        frames = s.openProject(1);
        if (s.movra()->mcTimeline->thumbIds().size() != std::size_t(FRAMES))
            state.SkipWithError("thumbnails missing");
        // Guards the comparison: a history that was not taken up would make this the same
        // measurement as the opening without one.
        if (!s.movra()->film().canUndo()) state.SkipWithError("the history did not open");
        state.PauseTiming();
        s.openProject(2);
        state.ResumeTiming();
    }
    s.openProject(1);
    state.counters["display_frames"] = frames;
}
BENCHMARK(BM_OpenLongProjectWithFullHistory)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveHundredLongProjects(benchmark::State& state) {
    Movra* movra = theStudio->movra();
    QJsonArray list;
    for (int id = 1; id <= 100; ++id)
        list.append(record(id, FRAMES));
    // The shared studio's own list, put back after the loop because other benchmarks open projects
    // 1 and 2 from it.
    const QJsonArray kept = movra->projectStore().getProjects();
    // Replaces the list by way of the file: it is written first, then the store opens it, so the
    // order matters.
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
    // The size comes from serializing the same list again, outside the timed loop.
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
        // Ids 101 to 200 keep these folders apart from project1 and project2, which the other
        // benchmarks use.
        const QString folder = s.storage.path() + "/project" + QString::number(100 + id);
        QDir().mkpath(folder);
        // Steps of three degrees give hues 3 to 300, so no two films share a colour.
        thumb.fill(QColor::fromHsv(id * 3 % 360, 180, 200));
        QFile file(folder + "/thmb1.jpg");
        file.open(QIODevice::WriteOnly);
        file.write(codec.encode(thumb));
        // Each film has a single frame, so thmb1.jpg is the only thumbnail its timeline calls for.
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
        // The queue alone decides the end here; opening a project also waits for the frame pause.
        while (frames < 100000 && movra->loadQueue().loading()) {
            s.tick();
            ++frames;
        }
        // Closing the list and the frame after it are not timed, and they let the next round open
        // it from the closed state.
        state.PauseTiming();
        movra->mcProjects->closeProjects();
        s.tick();
        state.ResumeTiming();
    }
    useList(kept);
    state.counters["display_frames"] = frames;
}
BENCHMARK(BM_OpenFilmListOfHundred)->Unit(benchmark::kMillisecond)->Iterations(3);

// Needs no studio: it times the making of the JSON alone, which helps to tell how much of
// BM_SaveHundredLongProjects is spent outside it.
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
