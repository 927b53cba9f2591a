/*
 * Runs the desktop program: reads the command line, collects the platform's parts into an
 * assembly, gives the resulting platform to the host that loads the layout, and enters the event
 * loop. The parts are locals of one function and the assembly gets their plain addresses, so they
 * must outlive the host. The exit code comes from the command line, from a layout that did not
 * load, or from the event loop.
 */
#include "Options.h"
#include "StartupReport.h"
#include "StudioHost.h"
#include "platform/CameraTestPattern.h"
#include "platform/Clock.h"
#include "platform/EventGuard.h"
#include "platform/FileOfferDialog.h"
#include "platform/FrameClock.h"
#include "platform/GuardedApplication.h"
#include "platform/Lifecycle.h"
#include "platform/PlatformAssembly.h"
#include "platform/ProcessEnd.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTextStream>

#include <exception>
#include <memory>

namespace {

int runStudio(int argc, char** argv) {
    Options options;
    if (const std::optional<int> end = readCommandLine(argc, argv, QStringLiteral("vidora"), options))
        return *end;
    // A widget application, so that a file can be offered in the desktop's save dialog.
    GuardedApplication<QApplication> app(argc, argv);

    // Locals are destroyed in reverse order, so declaring these before the host keeps them alive
    // until it is gone.
    Lifecycle lifecycle;
    TimerFrameClock frameClock;
    SystemClock clock;
    FileOfferDialog fileOffer(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    std::unique_ptr<Camera> testPattern;
    // For another camera name this stays null, and the assembly gets that name with no ready
    // camera.
    if (options.camera == "testpattern") testPattern = std::make_unique<CameraTestPattern>(clock);

    PlatformAssembly assembly;
    assembly.given.lifecycle = &lifecycle;
    assembly.given.frameClock = &frameClock;
    assembly.given.clock = &clock;
    assembly.given.fileOffer = &fileOffer;
    assembly.given.camera = testPattern.get();
    assembly.cameraDevice = options.camera;
    // Films play inside the page unless the native surface is asked for: this desktop draws
    // both the same way, and inside the page the film keeps its frame and stacking.
    assembly.nativeVideoSurface = options.nativeVideo == "on";
    assembly.given.roots = StorageRoots::resolve(
        options.storage, findAssets(options.assets, QStringLiteral("../share/vidora/assets")));
    if (!options.server.isEmpty()) assembly.given.serverBase = options.server;
    if (!options.moreInfo.isEmpty()) assembly.given.moreInfoLink = options.moreInfo;
    const Platform platform = assembly.platform();
    StudioHost host(platform);
    if (!host.ok()) {
        QTextStream(stderr) << "vidora: the layout did not load: " << host.error() << "\n";
        return 1;
    }
    lifecycle.watch(&app, host.window());
    std::unique_ptr<StartupReport> startupReport;
    // Made before the clock starts and the window shows, so it is in place for the first drawn
    // page.
    if (options.reportStartup)
        startupReport = std::make_unique<StartupReport>(host.window(), host.movra(), &frameClock);
    frameClock.start();
    host.window()->show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    endProcess(runStudio(argc, argv));
}
