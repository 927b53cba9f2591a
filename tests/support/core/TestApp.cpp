/*
 * Gives test programs a single windowless Qt application, temporary folders and a bounded wait
 * that keeps events flowing. The folders live in one shared list until removeFreshDirs() clears
 * it.
 */
#include "TestApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace vidora::test {

namespace {
// The list owns the folders: destroying a QTemporaryDir deletes it from disk.
std::vector<std::unique_ptr<QTemporaryDir>>& freshDirs() {
    static std::vector<std::unique_ptr<QTemporaryDir>> dirs;
    return dirs;
}
} // namespace

void ensureApp() {
    if (QCoreApplication::instance()) return;
    // These variables must be set before the application is constructed, since the platform plugin
    // is chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = freshDirs().emplace_back(std::make_unique<QTemporaryDir>())->path();
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    // Static because QGuiApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "vidora-tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // the test programs' main deletes it at their end
}

QString freshDir(const QString& name) {
    auto& dirs = freshDirs();
    // Each call gets its own parent folder, so equal names do not collide.
    dirs.push_back(std::make_unique<QTemporaryDir>());
    QString path = dirs.back()->path() + "/" + name;
    QDir().mkpath(path);
    return path;
}

void removeFreshDirs() {
    freshDirs().clear();
}

bool waitFor(const std::function<bool()>& pred, int boundMs) {
    QDeadlineTimer deadline(boundMs);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asks once more, so a condition met by the last events still counts; pred must therefore bear
    // repeated calls.
    return pred();
}

} // namespace vidora::test
