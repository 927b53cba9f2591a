#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "model/ProjectStore.h"
#include "movra/Movra.h"
#include "movra/MovraRecImage.h"
#include "movra/MovraTimeline.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

// The studio when its storage fails under it: a full disk, a storage that cannot be written, a
// file size limit reached in the middle of a write. The stored list stays as it was, the user
// hears of it, and the studio goes on. (A list file damaged while the store runs: tests/model.)
class StorageFaultTest : public StudioFixture {
protected:
    void TearDown() override {
        StudioFixture::TearDown();
        if (m_mounted) umount2(qPrintable(storageDir), MNT_DETACH);
    }

    // Storage on its own small tmpfs; false where this process may not mount one.
    bool mountSmallStorage(const char* options) {
        m_mounted = mount("tmpfs", qPrintable(storageDir), "tmpfs", 0, options) == 0;
        return m_mounted;
    }
    bool remount(unsigned long flags, const char* options) {
        return mount("tmpfs", qPrintable(storageDir), "tmpfs", MS_REMOUNT | flags, options) == 0;
    }

    void openStudio() {
        const QJsonObject project{
            {"id", 1}, {"fps", 12}, {"title", "Film"}, {"bgtrackID", 0}, {"timeline", QJsonArray{}}};
        writeStorageFile("projects.json", QJsonDocument(QJsonArray{project}).toJson(QJsonDocument::Compact));
        startToIntro();
        movra()->projectStore().selectProject(1);
        ASSERT_TRUE(framesUntil(
            [this] {
                return !movra()->loadQueue().loading() && !movra()->framePause().pending() &&
                       !movra()->waitOverlay().shown();
            },
            3000));
    }
    void capture() {
        movra()->waitOverlay().wait(true);
        frames(3);
        movra()->mcRecImg->captureImage();
        waitForStorage();
    }
    QJsonArray storedTimeline() {
        return QJsonDocument::fromJson(readStorageFile("projects.json"))
            .array()
            .at(0)
            .toObject()
            .value("timeline")
            .toArray();
    }
    QString alertText() { return movra()->alertOverlay().message(); }
    // After a failed capture: the list and the strip as before, the disk alert up, the overlay off.
    void expectCaptureRefused(const QByteArray& listBefore, int frames) {
        EXPECT_EQ(readStorageFile("projects.json"), listBefore);
        EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), frames);
        EXPECT_EQ(int(movra()->mcTimeline->thumbIds().size()), frames);
        EXPECT_FALSE(movra()->waitOverlay().shown());
        ASSERT_TRUE(movra()->alertOverlay().shown());
        EXPECT_EQ(alertText(), "Disken er næsten fyldt. Handlingen er afbrudt.");
        movra()->alertOverlay().ok();
    }

    bool m_mounted = false;
};

TEST_F(StorageFaultTest, AFullDiskRefusesTheCaptureAndKeepsTheList) {
    if (!mountSmallStorage("size=1m,mode=0700"))
        GTEST_SKIP() << "mounting a tmpfs is not allowed here (needs root); the full disk is not tried";
    openStudio();
    capture();
    ASSERT_EQ(storedTimeline().size(), 1);
    const QByteArray before = readStorageFile("projects.json");
    // The rest of the volume taken by another file.
    QFile filler(storageDir + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    capture();
    expectCaptureRefused(before, 1);
    // Room again: the studio goes on where it was.
    QFile::remove(storageDir + "/filler");
    capture();
    EXPECT_EQ(storedTimeline().size(), 2);
    EXPECT_EQ(QDir(storageDir + "/project1").entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(StorageFaultTest, AStorageThatCannotBeWrittenRefusesChangesAndKeepsTheFiles) {
    // chmod does not stop root, a read-only mount does.
    if (!mountSmallStorage("size=4m,mode=0700"))
        GTEST_SKIP()
            << "mounting a tmpfs is not allowed here (needs root); the read-only storage is not tried";
    openStudio();
    capture();
    const QByteArray before = readStorageFile("projects.json");
    ASSERT_TRUE(remount(MS_RDONLY, "size=4m,mode=0700"));
    capture();
    expectCaptureRefused(before, 1);
    movra()->projectStore().updateProjectTitle(1, "Ny titel");
    EXPECT_EQ(readStorageFile("projects.json"), before);
    ASSERT_TRUE(remount(0, "size=4m,mode=0700"));
    capture();
    EXPECT_EQ(storedTimeline().size(), 2);
}

TEST_F(StorageFaultTest, AFileSizeLimitInTheMiddleOfAFrameRefusesIt) {
    openStudio();
    capture();
    const QByteArray before = readStorageFile("projects.json");
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = saved;
    cap.rlim_cur = 20000; // less than a frame, more than the list
    setrlimit(RLIMIT_FSIZE, &cap);
    capture();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    expectCaptureRefused(before, 1);
    EXPECT_TRUE(QDir(storageDir + "/project1").entryList({".*tmp*"}, QDir::Files | QDir::Hidden).isEmpty());
    capture();
    EXPECT_EQ(storedTimeline().size(), 2);
}
