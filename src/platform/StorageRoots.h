#pragma once

#include <QString>

// The storage root a stored file's path is relative to: the app's private storage, the shipped
// assets folder (read only) or the documents folder.
enum class StorageRoot { AppStorage, AppDirectory, AppDocuments };

// The three base directories of stored files: the app's private storage, the shipped assets
// folder (read only) and the documents folder.
struct StorageRoots {
    QString appStorage;
    QString appDirectory;
    QString appDocuments;

    // storageOverride (from --storage DIR) replaces the app data location when not empty; the
    // documents folder then becomes its "documents" subfolder so that a run with an override
    // (every test) never touches the user's home. assetsDir is the shipped assets/ folder.
    // Folders are not created here: writes create them when they store the first file.
    static StorageRoots resolve(const QString& storageOverride, const QString& assetsDir);

    // The base directory of root; "" for a value that names no root.
    QString directory(StorageRoot root) const;
};
