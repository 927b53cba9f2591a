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

#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QQuickWindow>
#include <QTextStream>

#include <exception>
#include <memory>

namespace {

// The last net under every event: an exception that escaped its handler is reported and the
// application runs on. A widget application, so that a file can be offered in the desktop's
// save dialog.
class StudioApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            EventGuard::report(QString::fromUtf8(e.what()));
        } catch (...) {
            EventGuard::report(QStringLiteral("unknown error"));
        }
        return false;
    }
};

QString findAssets(const QString& given) {
    if (!given.isEmpty()) return QFileInfo(given).absoluteFilePath();
    const QString installed = QCoreApplication::applicationDirPath() + "/../share/vidora/assets";
#ifdef VIDORA_ASSETS_DIR
    if (QFileInfo::exists(installed + "/json")) return QFileInfo(installed).canonicalFilePath();
    return QStringLiteral(VIDORA_ASSETS_DIR);
#else
    return QFileInfo(installed).absoluteFilePath();
#endif
}

int runStudio(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("VIDORA"));
    QCoreApplication::setApplicationName(QStringLiteral("vidora"));
    // The command line is read before the window system is asked for, so that --help and a
    // mistyped option answer also without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const Options options = Options::parse(arguments);
    if (options.help || !options.error.isEmpty()) {
        QTextStream(options.help ? stdout : stderr)
            << (options.error.isEmpty() ? "" : options.error + "\n") << Options::usage();
        return options.help ? 0 : 2;
    }
    StudioApplication app(argc, argv);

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
    video.setNativeSurfaceAvailable(options.nativeVideo == "on");
    platform.video = &video;
    MicrophoneQt microphone;
    platform.microphone = &microphone;
    FileOfferDialog fileOffer(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    platform.fileOffer = &fileOffer;
    platform.roots = StorageRoots::resolve(options.storage, findAssets(options.assets));
    if (!options.server.isEmpty()) platform.serverBase = options.server;
    if (!options.moreInfo.isEmpty()) platform.moreInfoLink = options.moreInfo;

    TimerFrameClock frameClock;
    SystemClock clock;
    platform.frameClock = &frameClock;
    platform.clock = &clock;
    browser.setClock(&clock);
    std::unique_ptr<Camera> camera;
    if (options.camera == "testpattern")
        camera = std::make_unique<CameraTestPattern>(clock);
    else
        camera = std::make_unique<CameraQt>(options.camera);
    platform.camera = camera.get();
    StudioHost host(platform);
    if (!host.ok()) {
        QTextStream(stderr) << "vidora: the layout did not load: " << host.error() << "\n";
        return 1;
    }
    lifecycle.watch(&app, host.window());
    std::unique_ptr<StartupReport> startupReport;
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
