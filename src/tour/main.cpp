// vidora-tour: the studio's screenshot tour, headless, on the studio's libraries and the
// recording doubles for what must not reach the user's desktop (clipboard, browser, keyring).
#include "Tour.h"
#include "TourOptions.h"
#include "doubles/RecordingBrowser.h"
#include "doubles/RecordingClipboard.h"
#include "platform/GuardedApplication.h"
#include "platform/MemoryCredentialStore.h"
#include "platform/ProcessEnd.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <exception>

namespace {

int runTourProgram(int argc, char** argv) {
    TourOptions options;
    if (const std::optional<int> end = readCommandLine(argc, argv, QStringLiteral("vidora-tour"), options))
        return *end;
    // An exception that escaped its handler is reported and the tour runs on, as in the studio.
    GuardedApplication<QGuiApplication> app(argc, argv);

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

    RecordingClipboard clipboard;
    RecordingBrowser browser;
    MemoryCredentialStore credentials;
    Platform platform;
    platform.clipboard = &clipboard;
    platform.browser = &browser;
    platform.credentials = &credentials;
    platform.roots = StorageRoots::resolve(
        storage, findAssets(options.assets, QStringLiteral(VIDORA_TOUR_INSTALLED_ASSETS)));
    if (!options.server.isEmpty()) platform.serverBase = options.server;
    return runTour(platform, QFileInfo(options.folder).absoluteFilePath(), options.camera);
}

} // namespace

int main(int argc, char** argv) {
    // Everything of the tour, its temporary folder too, is gone before the process ends.
    endProcess(runTourProgram(argc, argv));
}
