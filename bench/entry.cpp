// The first entry into the studio: from the tap on OK in the title dialog after "LAV NY FILM" to
// the first drawn frame of the studio page with the live camera picture and without the wait
// overlay. Each repetition starts a fresh studio on fresh storage (the real layout, the real
// clocks, a 60 Hz display clock, the window drawn, the start page's film playing), so the entry
// is a first one, as a child meets it after the start.
//
// Reported, besides the whole entry ("entry_ms"), where the time goes, one span after another:
//   a_create   the tap on OK: the dialog closes, the new film is made (its id past every listed
//              id and folder, the list written durably) and selected
//   b_setup    the set-up pause (3 display frames) and the project's set-up (its sounds read)
//   c_intro    the first page step (12 display frames), the start page closed (film, tiles)
//   d_steps    the next two page steps (2 x 12 display frames, the tips page closed between them)
//              up to the studio's step
//   e_camera   the camera opened and started (the test-pattern camera here; a device camera
//              takes longer)
//   f_studio   the rest of the studio's step: menu, timeline strip and background shown, the
//              wait overlay hidden
//   g_draw     until the first frame with the live picture has been drawn
// For each span: its wall time (_ms), the UI thread's busy time in it (_busy_ms: every event
// handled, drawing included) and its drawing (_draw_ms: synchronising and rendering the scene).
// What is not busy is waiting for display frames. "menu_glide_ms" is the menu's glide in after
// the entry, "longest_handler_ms" the longest single event the UI thread handled in the entry.
// Run: bench_entry --benchmark_repetitions=3

#include "BenchMeasure.h"
#include "StudioHost.h"
#include "doubles/HeadlessDevices.h"
#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "model/ProjectStore.h"
#include "movra/Movra.h"
#include "movra/MovraIntro.h"
#include "movra/MovraMenu.h"
#include "movra/MovraQuickTitle.h"
#include "platform/CameraTestPattern.h"
#include "platform/Clock.h"
#include "platform/FrameClock.h"
#include "platform/ProcessEnd.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace {

enum Span { Create, SetUp, IntroClosed, Steps, CameraStart, StudioStep, Draw, SPANS };
const std::array<const char*, SPANS> SPAN_NAMES{"a_create", "b_setup",  "c_intro", "d_steps",
                                                "e_camera", "f_studio", "g_draw"};

// The UI thread's time, span by span: every event it handles (top level only: an event sent
// from a handler is part of that handler) counts as busy in the span that is current.
struct SpanClock {
    QElapsedTimer wall;
    int current = -1; // -1: not measuring
    std::array<qint64, SPANS> startNs{}, busyNs{}, drawNs{};
    qint64 handlerStart = -1, drawStart = -1, longestNs = 0;
    int depth = 0;

    void begin() {
        startNs.fill(0);
        busyNs.fill(0);
        drawNs.fill(0);
        longestNs = 0;
        current = 0;
        startNs[0] = wall.nsecsElapsed();
        if (handlerStart >= 0) handlerStart = startNs[0];
    }
    // The current span ends now and the next one begins.
    void mark(Span next) {
        if (current < 0 || next <= current) return;
        const qint64 now = wall.nsecsElapsed();
        if (handlerStart >= 0) {
            busyNs[size_t(current)] += now - handlerStart;
            handlerStart = now;
        }
        for (int span = current + 1; span <= next; ++span)
            startNs[size_t(span)] = now;
        current = next;
    }
    // Runs work as the UI thread's handling of one event: busy time when it is not part of an
    // outer one.
    template <class Work> auto handle(Work work) {
        if (depth++ > 0) {
            auto result = work();
            --depth;
            return result;
        }
        const qint64 start = wall.nsecsElapsed();
        handlerStart = start;
        auto result = work();
        const qint64 now = wall.nsecsElapsed();
        if (current >= 0) {
            busyNs[size_t(current)] += now - handlerStart;
            longestNs = std::max(longestNs, now - start);
        }
        handlerStart = -1;
        --depth;
        return result;
    }
    qint64 end() {
        const qint64 now = wall.nsecsElapsed();
        if (handlerStart >= 0) busyNs[size_t(current)] += now - handlerStart;
        current = -1;
        return now;
    }
};

SpanClock spans;

// Every event the application delivers is handled through the span clock.
class TimedApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        return spans.handle([&] { return QGuiApplication::notify(receiver, event); });
    }
};

// The test-pattern camera on the real clock that says when the studio opens and starts it and
// when it hands out its first picture.
class MarkingCamera : public CameraTestPattern {
public:
    using CameraTestPattern::CameraTestPattern;
    bool open(const QString& name) override {
        spans.mark(CameraStart);
        return CameraTestPattern::open(name);
    }
    void start() override {
        CameraTestPattern::start();
        spans.mark(StudioStep);
    }
    QImage latestFrame() override {
        QImage frame = CameraTestPattern::latestFrame();
        if (!frame.isNull() && spans.current >= 0) pictureShown = true;
        return frame;
    }
    bool pictureShown = false;
};

// The real layout on the real clocks with the window shown, on the start page with its film.
struct Studio {
    HeadlessDevices devices;
    SystemClock clock;
    TimerFrameClock frameClock;
    MarkingCamera camera{clock};
    QTemporaryDir storage;
    std::unique_ptr<StudioHost> host;

    Studio() {
        Platform platform = devices.makePlatform(storage.path(), QStringLiteral(VIDORA_ASSETS_DIR));
        platform.clock = &clock;
        platform.frameClock = &frameClock;
        platform.camera = &camera;
        host = std::make_unique<StudioHost>(platform);
        frameClock.start();
        host->window()->show();
        runEventsUntil([this] { return movra()->startupComplete(); }, 30000);
        runEventsUntil([this] { return movra()->mcIntro->isVisible() && !movra()->waitOverlay().shown(); },
                       30000);
    }
    Movra* movra() const { return host->movra(); }
    // A press and a release, each handled as the window's pointer event would be.
    void tap(QQuickItem* item) {
        const QPointF p = item->mapToItem(movra(), QPointF(item->width() / 2, item->height() / 2));
        spans.handle([&] { return (movra()->pointer().press(p), 0); });
        spans.handle([&] { return (movra()->pointer().release(p), 0); });
    }
};

void BM_FirstEntryIntoStudio(benchmark::State& state) {
    std::array<double, SPANS> wallMs{}, busyMs{}, drawMs{};
    double entryMs = 0, glideMs = 0, longestMs = 0;
    for (auto _ : state) {
        auto studio = std::make_unique<Studio>();
        Movra* movra = studio->movra();
        QQuickWindow* window = studio->host->window();
        bool swappedWithPicture = false;
        qint64 drawnAt = 0;
        const auto connections = std::array{
            QObject::connect(&movra->projectStore(), &ProjectStore::projectSelected,
                             [] { spans.mark(SetUp); }),
            QObject::connect(&movra->projectStore(), &ProjectStore::projectSetUp,
                             [] { spans.mark(IntroClosed); }),
            QObject::connect(movra->mcIntro, &QQuickItem::visibleChanged,
                             [movra] {
                                 if (!movra->mcIntro->isVisible()) spans.mark(Steps);
                             }),
            QObject::connect(&movra->waitOverlay(), &WaitOverlay::shownChanged,
                             [movra] {
                                 if (!movra->waitOverlay().shown() && spans.current == StudioStep)
                                     spans.mark(Draw);
                             }),
            QObject::connect(
                window, &QQuickWindow::beforeSynchronizing, window,
                [] { spans.drawStart = spans.wall.nsecsElapsed(); }, Qt::DirectConnection),
            QObject::connect(
                window, &QQuickWindow::frameSwapped, window,
                [&] {
                    if (spans.current < 0 || spans.drawStart < 0) return;
                    const qint64 now = spans.wall.nsecsElapsed();
                    spans.drawNs[size_t(spans.current)] += now - spans.drawStart;
                    spans.drawStart = -1;
                    if (spans.current == Draw && studio->camera.pictureShown && !swappedWithPicture) {
                        swappedWithPicture = true;
                        drawnAt = spans.end();
                    }
                },
                Qt::DirectConnection),
        };
        studio->tap(movra->mcIntro->btnAddProject);
        if (!runEventsUntil([movra] { return movra->mcQuickTitle->isOpen(); }, 10000)) {
            state.SkipWithError("the title dialog did not open");
            return;
        }
        runEventsUntil([] { return false; }, 300); // the dialog is drawn; the child types
        studio->camera.pictureShown = false;
        spans.begin();
        studio->tap(movra->mcQuickTitle->btnOK);
        if (!runEventsUntil([&] { return swappedWithPicture; }, 30000)) {
            state.SkipWithError("the studio page was not drawn");
            return;
        }
        const qint64 glideFrom = drawnAt;
        runEventsUntil([movra] { return !movra->mcMenu->gliding(); }, 10000);
        glideMs += double(spans.wall.nsecsElapsed() - glideFrom) / 1e6;
        for (const auto& connection : connections)
            QObject::disconnect(connection);
        const double ms = double(drawnAt - spans.startNs[0]) / 1e6;
        state.SetIterationTime(ms / 1000);
        entryMs += ms;
        longestMs += double(spans.longestNs) / 1e6;
        for (size_t s = 0; s < SPANS; ++s) {
            const qint64 until = s + 1 < SPANS ? spans.startNs[s + 1] : drawnAt;
            wallMs[s] += double(until - spans.startNs[s]) / 1e6;
            busyMs[s] += double(spans.busyNs[s]) / 1e6;
            drawMs[s] += double(spans.drawNs[s]) / 1e6;
        }
        studio.reset();
    }
    const double n = double(state.iterations());
    state.counters["entry_ms"] = entryMs / n;
    state.counters["menu_glide_ms"] = glideMs / n;
    state.counters["longest_handler_ms"] = longestMs / n;
    for (size_t s = 0; s < SPANS; ++s) {
        const std::string name = SPAN_NAMES[s];
        state.counters[name + "_ms"] = wallMs[s] / n;
        state.counters[name + "_busy_ms"] = busyMs[s] / n;
        state.counters[name + "_draw_ms"] = drawMs[s] / n;
    }
}
BENCHMARK(BM_FirstEntryIntoStudio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    spans.wall.start();
    {
        TimedApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    endProcess(0);
}
