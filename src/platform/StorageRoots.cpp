/*
 * Works out the three base folders in one step and later maps a root to its folder. The assets
 * folder is the same with or without an override.
 */
#include "StorageRoots.h"

#include <QDir>
#include <QStandardPaths>

StorageRoots StorageRoots::resolve(const QString& storageOverride, const QString& assetsDir) {
    StorageRoots roots;
    roots.appDirectory = QDir(assetsDir).absolutePath();
    if (storageOverride.isEmpty()) {
        roots.appStorage = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        roots.appDocuments = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    } else {
        // A relative override counts from the current directory; "/tmp/run" gives "/tmp/run" and
        // "/tmp/run/documents".
        const QDir base(storageOverride);
        roots.appStorage = base.absolutePath();
        roots.appDocuments = base.absoluteFilePath(QStringLiteral("documents"));
    }
    return roots;
}

QString StorageRoots::directory(StorageRoot root) const {
    switch (root) {
    case StorageRoot::AppStorage:
        return appStorage;
    case StorageRoot::AppDirectory:
        return appDirectory;
    case StorageRoot::AppDocuments:
        return appDocuments;
    }
    return {};
}
