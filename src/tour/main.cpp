// vidora-tour: the studio's screenshot tour, headless, on the studio's libraries and the
// recording doubles for what must not reach the user's desktop (clipboard, browser, keyring).
#include "Tour.h"
#include "TourOptions.h"
#include "doubles/RecordingBrowser.h"
#include "doubles/RecordingClipboard.h"
#include "platform/EventGuard.h"
#include "platform/HttpClient.h"
#include "platform/Lifecycle.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/ProcessEnd.h"
#include "platform/SoundEngine.h"
#include "platform/SoundNullSink.h"
#include "platform/SystemInfo.h"
#include "platform/UrlFetch.h"
#include "platform/VideoService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <exception>

namespace {

// The last net under every event, as in the studio: an exception that escaped its handler is
// reported and the tour runs on.
class TourApplication : public QGuiApplication {
public:
    using QGuiApplication::QGuiApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QGuiApplication::notify(receiver, event);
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
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/" VIDORA_TOUR_INSTALLED_ASSETS);
#ifdef VIDORA_ASSETS_DIR
    if (QFileInfo::exists(installed + "/json")) return QFileInfo(installed).canonicalFilePath();
    return QStringLiteral(VIDORA_ASSETS_DIR);
#else
    return QFileInfo(installed).absoluteFilePath();
#endif
}

int runTourProgram(int argc, char** argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("VIDORA"));
    QCoreApplication::setApplicationName(QStringLiteral("vidora-tour"));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const TourOptions options = TourOptions::parse(arguments);
    if (options.help || !options.error.isEmpty()) {
        QTextStream(options.help ? stdout : stderr)
            << (options.error.isEmpty() ? "" : options.error + "\n") << TourOptions::usage();
        return options.help ? 0 : 2;
    }
    TourApplication app(argc, argv);

    // The tour's films never go into the user's own film folder.
    QTemporaryDir freshStorage(QDir::tempPath() + QStringLiteral("/vidora-tour.XXXXXX"));
    QString storage = options.storage;
    if (storage.isEmpty()) {
        if (!freshStorage.isValid()) {
            QTextStream(stderr) << "tour: no temporary folder: " << freshStorage.errorString() << "\n";
            return 1;
        }
        storage = freshStorage.path();
    }

    QtSystemInfo system;
    QtHttpClient http;
    RecordingClipboard clipboard;
    RecordingBrowser browser;
    MemoryCredentialStore credentials;
    Lifecycle lifecycle;
    QtUrlFetch fetch;
    // The tour is silent: films decode without sound (its own null sink carries the sounds).
    VideoServiceQt video(/*withSound=*/false);

    Platform platform;
    platform.lifecycle = &lifecycle;
    platform.system = &system;
    platform.http = &http;
    platform.clipboard = &clipboard;
    platform.browser = &browser;
    platform.credentials = &credentials;
    platform.fetch = &fetch;
    platform.video = &video;
    platform.roots = StorageRoots::resolve(storage, findAssets(options.assets));
    if (!options.server.isEmpty()) platform.serverBase = options.server;
    return runTour(platform, QFileInfo(options.folder).absoluteFilePath(), options.camera);
}

} // namespace

int main(int argc, char** argv) {
    // Everything of the tour, its temporary folder too, is gone before the process ends.
    endProcess(runTourProgram(argc, argv));
}
