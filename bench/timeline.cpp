// The timeline strip's scroller on long films: the cost of one display frame of a drag and of a
// glide, with the strip's own thumbnails (the layout's TimelineThumb, 160 x 90 pictures). A step
// touches only the thumbnails near the window, so its cost must not grow with the film: compare
// 108, 1 080 (90 s at 12 frames per second) and 10 800 thumbnails. "visited" is the number of
// thumbnails a step places or hides.

#include "doubles/HeadlessDevices.h"
#include "StudioHost.h"
#include "UiModule.h"
#include "movra/Movra.h"
#include "movra/MovraRecImage.h"
#include "movra/MovraUtilLoad.h"
#include "doubles/ManualFrameClock.h"
#include "global/ScrollSwipeManyV.h"
#include "global/ScrollSwipePhysics.h"
#include "movra/MovraTimeline.h"
#include "platform/Picture.h"
#include "platform/Stage.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

constexpr double STRIP_Y = 45;

QQmlEngine& engine() {
    static QQmlEngine* e = [] {
        registerVidoraUi();
        auto* made = new QQmlEngine;
        made->addImportPath(QStringLiteral("qrc:/"));
        return made;
    }();
    return *e;
}

// A stage with the strip's window (1024 x 90) and n thumbnails in it.
struct Strip {
    explicit Strip(int n) {
        stage.setFrameClock(&frameClock);
        mask.setParentItem(&stage);
        mask.setSize({Stage::CANVAS_WIDTH, 90});
        mask.setClip(true);
        content.setParentItem(&mask);
        content.setSize(mask.size());
        content.setProperty("tapTarget", true);
        QQmlComponent component(&engine(), QUrl(QStringLiteral("qrc:/Vidora/qml/TimelineThumb.qml")));
        QImage thumb(160, 90, QImage::Format_RGB32);
        thumb.fill(Qt::darkCyan);
        std::vector<QQuickItem*> items;
        for (int i = 0; i < n; ++i) {
            auto* picture = qobject_cast<Picture*>(component.create());
            if (!picture) qFatal("TimelineThumb: %s", qPrintable(component.errorString()));
            picture->setParentItem(&content);
            picture->setImage(thumb);
            picture->setVisible(false);
            pictures.emplace_back(picture);
            items.push_back(picture);
        }
        scroller.init(&content, &content, &mask, std::move(items), MovraTimeline::PITCH);
    }
    int visited(int movement) const {
        const auto w = ScrollSwipePhysics::visibleWindow(scroller.currentX(), MovraTimeline::PITCH,
                                                         scroller.numVisible(),
                                                         int(scroller.elements().size()), movement);
        return w.visitTo - w.visitFrom;
    }
    // A flick to the right from the middle of the window, five frames of the given speed.
    void flick(int speed) {
        QPointF at(300, STRIP_Y);
        stage.pointer().press(at);
        for (int i = 0; i < 5; ++i) {
            at.rx() += speed;
            stage.pointer().move(at);
            frameClock.tick();
        }
        stage.pointer().release(at);
    }

    ManualFrameClock frameClock;
    Stage stage;
    QQuickItem mask;
    QQuickItem content;
    std::vector<std::unique_ptr<Picture>> pictures;
    ScrollSwipeManyV scroller;
};

void BM_DragStep(benchmark::State& state) {
    Strip strip(int(state.range(0)));
    strip.scroller.setCurrentX(-(strip.scroller.totalWidth() / 2));
    QPointF at(500, STRIP_Y);
    strip.stage.pointer().press(at);
    strip.frameClock.tick();
    double step = 37;
    for (auto _ : state) {
        step = -step; // back and forth, so that the strip stays where it is
        at.rx() += step;
        strip.stage.pointer().move(at);
        strip.frameClock.tick();
    }
    state.counters["visited"] = strip.visited(37);
    strip.stage.pointer().release(at);
}

void BM_GlideStep(benchmark::State& state) {
    Strip strip(int(state.range(0)));
    strip.scroller.setCurrentX(-(strip.scroller.totalWidth() / 2));
    for (auto _ : state) {
        if (!strip.scroller.isGliding()) {
            state.PauseTiming();
            strip.scroller.setCurrentX(-(strip.scroller.totalWidth() / 2));
            strip.flick(60);
            state.ResumeTiming();
        }
        strip.frameClock.tick();
    }
    state.counters["visited"] = strip.visited(60);
}

// The memory the real strip holds for a film of n camera thumbnails (the test pattern, so that the
// JPEG bytes are those of a real picture), while a drag moves it from end to end: "held_MB" is
// the largest sum of decoded pixels and JPEG bytes seen, "all_decoded_MB" what n decoded
// thumbnails take. The time is that of one display frame of the drag.
void BM_StripMemory(benchmark::State& state) {
    const int n = int(state.range(0));
    HeadlessDevices devices;
    QTemporaryDir storage;
    StudioHost host(devices.makePlatform(storage.path(), QStringLiteral(VIDORA_ASSETS_DIR)));
    Movra* movra = host.movra();
    for (int i = 0; i < 1000 && !movra->startupComplete(); ++i)
        devices.frames(1, true);
    movra->projectStore().selectProject(movra->projectStore().createNewProject());
    for (int i = 0; i < 200 && (movra->framePause().pending() || movra->mcLoader->gLoading); ++i)
        devices.frames(1, true);
    MovraTimeline* strip = movra->mcTimeline;
    for (int i = 1; i <= n; ++i) {
        devices.frames(1);
        strip->addThumbnail(i, MovraRecImage::makeThumbnail(movra->mcRecImg->drawFrame()));
    }
    const auto held = [strip] {
        qint64 bytes = 0;
        for (const MovraTimeline::Thumb& t : strip->thumbs())
            bytes += t.jpeg.size() + t.img->image().sizeInBytes();
        return bytes;
    };
    qint64 most = held();
    QPointF at(900, 466 + 10 + 45);
    movra->pointer().press(at);
    double step = 40;
    for (auto _ : state) {
        const int x = strip->scroller().currentX();
        if (x >= 0) step = -40;
        if (x <= -(strip->scroller().totalWidth() - 1024)) step = 40;
        at.rx() += step;
        if (at.x() < 100 || at.x() > 900) {
            movra->pointer().release(at);
            at.setX(step > 0 ? 100 : 900);
            movra->pointer().press(at);
        }
        movra->pointer().move(at);
        devices.frames(1);
        most = std::max(most, held());
    }
    movra->pointer().release(at);
    state.counters["held_MB"] = double(most) / 1e6;
    state.counters["all_decoded_MB"] = double(n) * Movra::THMB_WIDTH * Movra::THMB_HEIGHT * 4 / 1e6;
}
BENCHMARK(BM_StripMemory)->Arg(1080)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_DragStep)->Arg(108)->Arg(1080)->Arg(10800);
BENCHMARK(BM_GlideStep)->Arg(108)->Arg(1080)->Arg(10800);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
