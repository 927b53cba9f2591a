// The timeline strip on long films, in the real layout on the studio page: the cost of one display
// frame of a drag and of a glide along it, the strip's list view drawing the thumbnails at the
// scroller's offset. A step touches only the thumbnails near the window, so its cost must not grow
// with the film: compare 108, 1 080 (90 s at 12 frames per second) and 10 800 thumbnails.
// "delegates" is the number of thumbnails the view keeps near the window.

#include "StudioHost.h"
#include "doubles/HeadlessDevices.h"
#include "features/overlays/LoadQueue.h"
#include "global/ButtonTouch.h"
#include "global/ScrollSwipeManyV.h"
#include "movra/Movra.h"
#include "movra/MovraMenu.h"
#include "movra/MovraRecImage.h"
#include "movra/MovraTimeline.h"
#include "movra/TimelineFrames.h"
#include "platform/Clip.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

constexpr double STRIP_Y = 466 + 10 + 45; // the middle of the thumbnails on the canvas

// The studio page of a new film with n thumbnails in its strip (the camera's test pattern when
// asked, so that the JPEG bytes are those of a real picture).
struct Studio {
    Studio(int n, bool cameraPictures) {
        host = std::make_unique<StudioHost>(
            devices.makePlatform(storage.path(), QStringLiteral(VIDORA_ASSETS_DIR)));
        movra = host->movra();
        for (int i = 0; i < 1000 && !movra->startupComplete(); ++i)
            devices.frames(1, true);
        movra->projectStore().selectProject(movra->projectStore().createNewProject());
        for (int i = 0; i < 200 && (movra->framePause().pending() || movra->loadQueue().loading()); ++i)
            devices.frames(1, true);
        movra->showPage(Movra::Page::App);
        for (int i = 0; i < 300 && (movra->mcMenu->gliding() || movra->framePause().pending()); ++i)
            devices.frames(1, true);
        strip = movra->mcTimeline;
        QImage thumb(Movra::THMB_WIDTH, Movra::THMB_HEIGHT, QImage::Format_RGB32);
        thumb.fill(Qt::darkCyan);
        // One operation adds them all; their thumbnails arrive one after another, as at opening.
        std::vector<int> ids;
        QList<QImage> thumbs;
        for (int i = 1; i <= n; ++i) {
            if (cameraPictures) {
                devices.frames(1);
                thumb = MovraRecImage::makeThumbnail(movra->mcRecImg->drawFrame());
            }
            ids.push_back(i);
            thumbs.append(thumb);
        }
        if (!movra->film().perform(FilmOperation::addFrames(0, ids), thumbs))
            qFatal("the film took no frames");
        view = find(strip, "QQuickItemView");
        if (!view) qFatal("the strip has no list view");
        frame();
    }
    static QQuickItem* find(QQuickItem* within, const char* type) {
        if (within->inherits(type)) return within;
        for (QQuickItem* child : within->childItems())
            if (QQuickItem* found = find(child, type)) return found;
        return nullptr;
    }
    // One display frame, with what the application's event loop does around it: the layout of
    // the strip's view before the window draws (the headless window draws nothing by itself),
    // and the deletion of the thumbnails that the view let go.
    void frame() {
        devices.frames(1);
        view->ensurePolished();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The thumbnails the view keeps, with their pixels; with notShared, only those whose pixels
    // the strip's frames do not hold as well (a picture held by both is in memory once).
    int delegates(bool notShared = false) const {
        int n = 0;
        std::vector<QQuickItem*> todo{strip};
        while (!todo.empty()) {
            QQuickItem* item = todo.back();
            todo.pop_back();
            if (item->property("frameId").isValid()) {
                const int row = strip->frames()->rowOf(item->property("frameId").toInt());
                n += item->isVisible() && item->parentItem() &&
                     !(notShared && strip->frames()->holdsPixels(row));
                continue;
            }
            for (QQuickItem* child : item->childItems())
                todo.push_back(child);
        }
        return n;
    }
    // Whether the strip's window shows the thumbnail of id with its picture.
    bool shows(int id) const {
        std::vector<QQuickItem*> todo{strip};
        while (!todo.empty()) {
            QQuickItem* item = todo.back();
            todo.pop_back();
            if (item->property("frameId").isValid()) {
                if (item->property("frameId").toInt() != id || !item->isVisible() || !item->parentItem())
                    continue;
                const QRectF at = item->mapRectToItem(movra, item->boundingRect());
                return at.right() > 0 && at.left() < 1024 && item->property("status").toInt() == 1 &&
                       item->property("sourceSize").toSize() == QSize(Movra::THMB_WIDTH, Movra::THMB_HEIGHT);
            }
            for (QQuickItem* child : item->childItems())
                todo.push_back(child);
        }
        return false;
    }
    void middle() { strip->scroller().setCurrentX(-(strip->scroller().totalWidth() / 2)); }
    // A flick to the right from the middle of the window, five frames of the given speed.
    void flick(int speed) {
        QPointF at(300, STRIP_Y);
        movra->pointer().press(at);
        for (int i = 0; i < 5; ++i) {
            at.rx() += speed;
            movra->pointer().move(at);
            frame();
        }
        movra->pointer().release(at);
    }

    HeadlessDevices devices;
    QTemporaryDir storage;
    std::unique_ptr<StudioHost> host;
    Movra* movra = nullptr;
    MovraTimeline* strip = nullptr;
    QQuickItem* view = nullptr;
};

void BM_DragStep(benchmark::State& state) {
    Studio studio(int(state.range(0)), false);
    studio.middle();
    QPointF at(500, STRIP_Y);
    studio.movra->pointer().press(at);
    studio.frame();
    double step = 37;
    const int start = studio.strip->offset();
    int moved = 0;
    for (auto _ : state) {
        step = -step; // back and forth, so that the strip stays where it is
        at.rx() += step;
        studio.movra->pointer().move(at);
        studio.frame();
        moved = std::max(moved, std::abs(studio.strip->offset() - start));
    }
    state.counters["moved_px"] = moved;
    state.counters["delegates"] = studio.delegates();
    studio.movra->pointer().release(at);
}

void BM_GlideStep(benchmark::State& state) {
    Studio studio(int(state.range(0)), false);
    studio.middle();
    for (auto _ : state) {
        if (!studio.strip->scroller().isGliding()) {
            state.PauseTiming();
            studio.middle();
            studio.flick(60);
            state.ResumeTiming();
        }
        studio.frame();
    }
    state.counters["delegates"] = studio.delegates();
}

// The memory the real strip holds for a film of n camera thumbnails while a drag moves it from
// end to end: "held_MB" is the largest sum seen of the frames' JPEG bytes and held pixels and the
// pixels of the thumbnails the view keeps, "all_decoded_MB" what n decoded thumbnails take,
// "moved_px" how far the drag took the strip. The time is that of one display frame of the drag.
void BM_StripMemory(benchmark::State& state) {
    const int n = int(state.range(0));
    Studio studio(n, true);
    MovraTimeline* strip = studio.strip;
    const qint64 thumbBytes = qint64(Movra::THMB_WIDTH) * Movra::THMB_HEIGHT * 4;
    const auto held = [&] { return strip->frames()->heldBytes() + studio.delegates(true) * thumbBytes; };
    qint64 most = held();
    QPointF at(900, STRIP_Y);
    studio.movra->pointer().press(at);
    double step = 40;
    const int start = strip->offset();
    int highest = start;
    for (auto _ : state) {
        const int x = strip->offset();
        highest = std::max(highest, x);
        if (x >= 0) step = -40;
        if (x <= -(strip->scroller().totalWidth() - 1024)) step = 40;
        at.rx() += step;
        if (at.x() < 100 || at.x() > 900) {
            studio.movra->pointer().release(at);
            at.setX(step > 0 ? 100 : 900);
            studio.movra->pointer().press(at);
        }
        studio.movra->pointer().move(at);
        studio.frame();
        state.PauseTiming(); // the count walks the view's items
        most = std::max(most, held());
        state.ResumeTiming();
    }
    studio.movra->pointer().release(at);
    state.counters["held_MB"] = double(most) / 1e6;
    state.counters["all_decoded_MB"] = double(n) * thumbBytes / 1e6;
    state.counters["moved_px"] = highest - start; // how far the drag took the strip
}
BENCHMARK(BM_StripMemory)->Arg(1080)->Unit(benchmark::kMicrosecond);

// A frame of a film of n frames deleted, then the tap on the undo button and the one display
// frame after it: the time until the strip shows the frame again. "shown" is 1 when the frame's
// thumbnail is in the strip's window with its picture after that one display frame.
void BM_UndoDelete(benchmark::State& state) {
    const int n = int(state.range(0));
    Studio studio(n, false);
    Movra* movra = studio.movra;
    const int id = n - 1; // in the window, beside the newest
    QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
    frame.fill(Qt::darkMagenta);
    if (!movra->projectStore().saveJpegs(id, frame.scaled(Movra::THMB_WIDTH, Movra::THMB_HEIGHT), frame))
        qFatal("the frame was not stored");
    ButtonTouch* button = movra->mcMenu->btnUndo;
    // The menu up, with its buttons in sight.
    movra->mcMenu->moveIn();
    for (int i = 0; i < 300 && movra->mcMenu->gliding(); ++i)
        studio.frame();
    bool shown = true;
    int framesLater = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!movra->film().deleteFrame(id)) {
            qWarning("frames %d, at %d", movra->film().length(), movra->film().film().positionOf(id));
            state.SkipWithError("the frame was not deleted");
            break;
        }
        studio.frame();
        const QPointF at = button->mapToItem(movra, QPointF(button->width() / 2, button->height() / 2));
        state.ResumeTiming();
        movra->pointer().press(at);
        movra->pointer().release(at);
        studio.frame();
        state.PauseTiming();
        shown = shown && studio.shows(id);
        int later = 0;
        for (; later < 60 && !studio.shows(id); ++later)
            studio.frame();
        framesLater = std::max(framesLater, later);
        // The onion skin follows the new last frame behind the load screener.
        for (int i = 0; i < 3000 && (movra->loadQueue().loading() || movra->mcClickScreener->isVisible());
             ++i)
            studio.devices.frames(1, true);
        state.ResumeTiming();
    }
    state.counters["shown"] = shown;
    state.counters["more_frames_until_shown"] = framesLater;
}
BENCHMARK(BM_UndoDelete)->Arg(1080)->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_DragStep)->Arg(108)->Arg(1080)->Arg(10800)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlideStep)->Arg(108)->Arg(1080)->Arg(10800)->Unit(benchmark::kMicrosecond);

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
