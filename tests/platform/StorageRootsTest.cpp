/*
 * Checks how the writable folders and the asset folder are resolved, once with an override folder
 * and once with an empty override, which selects the system's standard locations.
 */
#include "core/TestApp.h"

#include "platform/StorageRoots.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(StorageRoots, OverrideKeepsEveryWritableRootInsideIt) {
    vidora::test::ensureApp();
    // A folder of its own keeps the expected paths apart from the user's real data.
    const QString base = vidora::test::freshDir("override");
    const StorageRoots roots = StorageRoots::resolve(base, VIDORA_ASSETS_DIR);
    EXPECT_EQ(roots.appStorage, QDir(base).absolutePath());
    EXPECT_EQ(roots.appDocuments, QDir(base).absolutePath() + "/documents");
    EXPECT_EQ(roots.appDirectory, QDir(VIDORA_ASSETS_DIR).absolutePath());
    // Equal paths alone would also pass for a folder without assets, so one known file must exist.
    EXPECT_TRUE(QFileInfo::exists(roots.appDirectory + "/json/text_da.json"));
}

TEST(StorageRoots, WithoutOverrideUsesTheSystemLocations) {
    vidora::test::ensureApp();
    const StorageRoots roots = StorageRoots::resolve(QString(), VIDORA_ASSETS_DIR);
    EXPECT_EQ(roots.appStorage, QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    EXPECT_EQ(roots.appDocuments, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_FALSE(roots.appStorage.isEmpty());
    EXPECT_NE(roots.appStorage, roots.appDocuments);
}
