// The work of one capture on a 1024 x 576 live view. BM_Capture is what the UI thread does (draw,
// thumbnail, the frame into the timeline, strip and onion skin; the encodes and the durable
// writes run on the storage worker); BM_CaptureTapToDurable is the time from the tap until the
// stored list names the frame. Both next to two bare TurboJPEG encodes of the same pictures.
// Run: bench_capture --benchmark_repetitions=9 --benchmark_report_aggregates_only=true

#include "StudioBenchMain.h"
#include "StudioHost.h"
#include "doubles/HeadlessDevices.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "model/FilesReadWrite.h"
#include "model/ProjectStore.h"
#include "movra/Movra.h"
#include "movra/MovraRecImage.h"
#include "movra/MovraTimeline.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <climits>
#include <memory>

namespace {

// The real layout on the test-pattern camera, open on the studio page with one project.
struct Studio {
    HeadlessDevices devices;
    QTemporaryDir storage;
    std::unique_ptr<StudioHost> host;

    Studio() {
        host = std::make_unique<StudioHost>(
            devices.makePlatform(storage.path(), QStringLiteral(VIDORA_ASSETS_DIR)));
        for (int i = 0; i < 1000 && !movra()->startupComplete(); ++i)
            frame();
        newFilm();
    }
    void newFilm() {
        movra()->projectStore().selectProject(movra()->projectStore().createNewProject());
        for (int i = 0; i < 200 && (movra()->framePause().pending() || movra()->loadQueue().loading()); ++i)
            frame();
    }
    Movra* movra() const { return host->movra(); }
    void frame() { devices.frames(1, true); }
};

// Made in main, after the application, and gone before it.
Studio* theStudio = nullptr;
Studio& studio() {
    return *theStudio;
}

void BM_Capture(benchmark::State& state) {
    Studio& s = studio();
    MovraRecImage* recImage = s.movra()->mcRecImg;
    for (auto _ : state) {
        recImage->captureImage();
        state.PauseTiming();
        s.movra()->projectStore().settle(); // each capture finds an idle disk
        s.frame();                          // the camera moves on, the strip settles
        // Films stay within the frame limit, and so does the list that every capture saves.
        if (s.movra()->projectStore().getCurrentProjectLength() >= 1000) s.newFilm();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_CaptureTapToDurable(benchmark::State& state) {
    Studio& s = studio();
    MovraRecImage* recImage = s.movra()->mcRecImg;
    for (auto _ : state) {
        recImage->captureImage();
        s.movra()->projectStore().settle();
        state.PauseTiming();
        s.frame();
        if (s.movra()->projectStore().getCurrentProjectLength() >= 1000) s.newFilm();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CaptureTapToDurable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Ten taps as fast as the UI takes them, until the list names all ten: the list saves coalesce.
void BM_TenQuickCapturesToDurable(benchmark::State& state) {
    Studio& s = studio();
    MovraRecImage* recImage = s.movra()->mcRecImg;
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            recImage->captureImage();
            QCoreApplication::processEvents();
        }
        s.movra()->projectStore().settle();
        state.PauseTiming();
        s.frame();
        if (s.movra()->projectStore().getCurrentProjectLength() >= 990) s.newFilm();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TenQuickCapturesToDurable)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TwoBareTurboJpegEncodes(benchmark::State& state) {
    Studio& s = studio();
    MovraRecImage* recImage = s.movra()->mcRecImg;
    const QImage frame = recImage->drawFrame();
    const QImage thumb = MovraRecImage::makeThumbnail(frame);
    tjhandle handle = tjInitCompress();
    for (auto _ : state) {
        for (const QImage* image : {&frame, &thumb}) {
            unsigned char* out = nullptr;
            unsigned long size = 0;
            tjCompress2(handle, image->constBits(), image->width(), int(image->bytesPerLine()),
                        image->height(), TJPF_BGRX, &out, &size, TJSAMP_420, 80, 0);
            benchmark::DoNotOptimize(size);
            tjFree(out);
        }
    }
    tjDestroy(handle);
}
BENCHMARK(BM_TwoBareTurboJpegEncodes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The parts of a capture on their own.
void BM_DrawAndThumbnail(benchmark::State& state) {
    MovraRecImage* recImage = studio().movra()->mcRecImg;
    for (auto _ : state) {
        const QImage frame = recImage->drawFrame();
        benchmark::DoNotOptimize(MovraRecImage::makeThumbnail(frame));
    }
}
BENCHMARK(BM_DrawAndThumbnail)->Unit(benchmark::kMillisecond);

void BM_DrawFrame(benchmark::State& state) {
    MovraRecImage* recImage = studio().movra()->mcRecImg;
    for (auto _ : state)
        benchmark::DoNotOptimize(recImage->drawFrame());
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

void BM_Thumbnail(benchmark::State& state) {
    const QImage frame = studio().movra()->mcRecImg->drawFrame();
    for (auto _ : state)
        benchmark::DoNotOptimize(MovraRecImage::makeThumbnail(frame));
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond);

void BM_OnionAndStrip(benchmark::State& state) {
    Movra* movra = studio().movra();
    const QImage frame = movra->mcRecImg->drawFrame();
    const QImage thumb = MovraRecImage::makeThumbnail(frame);
    // The strip takes a frame as the film announces it; here the film takes it by an operation,
    // which also writes the list (a capture writes it on the storage worker), and gives it back
    // untimed.
    const int id = movra->projectStore().getNewImgID();
    for (auto _ : state) {
        movra->mcRecImg->setOnionSkinImage(frame);
        const FilmOperation add = FilmOperation::addFrames(movra->film().length(), {id});
        if (!movra->film().perform(add, {thumb})) state.SkipWithError("the film took no frame");
        state.PauseTiming();
        movra->film().revert(add);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OnionAndStrip)->Unit(benchmark::kMillisecond);

void BM_TwoDurableWrites(benchmark::State& state) {
    Movra* movra = studio().movra();
    const QImage frame = movra->mcRecImg->drawFrame();
    const QByteArray jpeg = movra->projectStore().encodeJPG(frame);
    const QByteArray thumb = movra->projectStore().encodeJPG(MovraRecImage::makeThumbnail(frame));
    for (auto _ : state) {
        movra->files().writeBinFile(FilesReadWrite::APP_STORAGE, "bench/img.jpg", jpeg);
        movra->files().writeBinFile(FilesReadWrite::APP_STORAGE, "bench/thmb.jpg", thumb);
    }
}
BENCHMARK(BM_TwoDurableWrites)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runStudioBenchmarks(argc, argv, theStudio);
}
