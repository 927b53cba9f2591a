/*
 * Creates the platform services, passes them to StudioHost as pointers in a Platform and runs the
 * event loop. The services are locals declared before the host, so they are destroyed after it and
 * their pointers stay valid throughout its life. The command line is read before the application
 * object exists, and the frame clock starts only after the layout has loaded.
 */
#include "Options.h"
#include "StartupReport.h"
#include "StudioHost.h"
#include "platform/Browser.h"
#include "platform/CameraQt.h"
#include "platform/CameraTestPattern.h"
#include "platform/Clipboard.h"
#include "platform/Clock.h"
#include "platform/EventGuard.h"
#include "platform/FileOfferDialog.h"
#include "platform/FrameClock.h"
#include "platform/GuardedApplication.h"
#include "platform/HttpClient.h"
#include "platform/KeychainCredentialStore.h"
#include "platform/Lifecycle.h"
#include "platform/MicrophoneQt.h"
#include "platform/ProcessEnd.h"
#include "platform/SoundDeviceSink.h"
#include "platform/SoundEngine.h"
#include "platform/SystemInfo.h"
#include "platform/UrlFetch.h"
#include "platform/VideoService.h"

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
    // A value means the run ends here with that exit code.
    if (const std::optional<int> end = readCommandLine(argc, argv, QStringLiteral("vidora"), options))
        return *end;
    // A widget application, so that a file can be offered in the desktop's save dialog.
    GuardedApplication<QApplication> app(argc, argv);

    QtSystemInfo system;
    QtHttpClient http;
    QtClipboard clipboard;
    QtBrowser browser;
    KeychainCredentialStore credentials;
    Lifecycle lifecycle;
    QtUrlFetch fetch;
    // The default output device; a null sink at real-time rate when the system has none.
    SoundEngine sound(SoundDeviceSink::createDefault());

    Platform platform;
    platform.lifecycle = &lifecycle;
    platform.system = &system;
    platform.http = &http;
    platform.clipboard = &clipboard;
    platform.browser = &browser;
    platform.credentials = &credentials;
    platform.fetch = &fetch;
    platform.sound = &sound;
    // Films play inside the page unless the native surface is asked for: this desktop draws
    // both the same way, and inside the page the film keeps its frame and stacking.
    VideoServiceQt video(/*withSound=*/true);
    // Only the exact text "on" enables it; an empty option counts as off.
    video.setNativeSurfaceAvailable(options.nativeVideo == "on");
    platform.video = &video;
    MicrophoneQt microphone;
    platform.microphone = &microphone;
    FileOfferDialog fileOffer(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    platform.fileOffer = &fileOffer;
    platform.roots = StorageRoots::resolve(
        options.storage, findAssets(options.assets, QStringLiteral("../share/vidora/assets")));
    // An empty option leaves the value that Platform already holds.
    if (!options.server.isEmpty()) platform.serverBase = options.server;
    if (!options.moreInfo.isEmpty()) platform.moreInfoLink = options.moreInfo;

    TimerFrameClock frameClock;
    SystemClock clock;
    platform.frameClock = &frameClock;
    platform.clock = &clock;
    // The browser is created before the clock, so it receives it here.
    browser.setClock(&clock);
    // Owned here, while platform holds only the bare pointer; it must therefore be declared before
    // the host.
    std::unique_ptr<Camera> camera;
    if (options.camera == "testpattern")
        camera = std::make_unique<CameraTestPattern>(clock);
    else
        camera = std::make_unique<CameraQt>(options.camera);
    platform.camera = camera.get();
    StudioHost host(platform);
    // A layout that fails to load ends the run before any window is shown.
    if (!host.ok()) {
        QTextStream(stderr) << "vidora: the layout did not load: " << host.error() << "\n";
        return 1;
    }
    lifecycle.watch(&app, host.window());
    // Must be connected before the clock starts and the window shows, or the first display frames
    // would go uncounted. Declared after the host and the clock it observes, so it is destroyed
    // before them.
    std::unique_ptr<StartupReport> startupReport;
    if (options.reportStartup)
        startupReport = std::make_unique<StartupReport>(host.window(), host.movra(), &frameClock);
    frameClock.start();
    host.window()->show();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // runStudio() has returned by the time endProcess() is called, so its services and window are
    // already destroyed.
    endProcess(runStudio(argc, argv));
}
