// The strip's frames following the open film, without the layout: the film changes through its
// session on a real store in a temporary folder, and the rows follow.
#include "../model/ManualLoadQueue.h"
#include "core/TestApp.h"
#include "doubles/FakeSystemInfo.h"
#include "doubles/ManualClock.h"
#include "model/FilesReadWrite.h"
#include "model/FilmSession.h"
#include "model/FilmTiming.h"
#include "model/ModelHost.h"
#include "model/ProjectStore.h"
#include "movra/TimelineFrames.h"
#include "platform/JpegCodec.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace {

class QuietHost : public ModelHost {
public:
    void reportError(const QString& what, const QString& message) override { errors << what + message; }
    void debugLine(const QStringList&) override {}
    bool debugEnabled() const override { return false; }
    QString text(const QString& key) const override { return key; }
    QStringList errors;
};

QImage thumbOf(int n) {
    QImage image(160, 90, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 47) % 360, 200, 230));
    return image;
}

class StripFollowsFilmTest : public ::testing::Test {
protected:
    void SetUp() override {
        vidora::test::ensureApp();
        const QString dir = vidora::test::freshDir(QStringLiteral("strip"));
        files = std::make_unique<FilesReadWrite>(
            StorageRoots{dir, QStringLiteral(VIDORA_ASSETS_DIR), dir + "/documents"}, system);
        store = std::make_unique<ProjectStore>(host, *files, jpeg, clock, timing);
        store->setLoadQueue(&queue);
        session = std::make_unique<FilmSession>(*store);
        strip.follow(session.get());
        store->openProjects();
        projectId = store->createNewProject();
        open(projectId);
    }
    void TearDown() override {
        strip.follow(nullptr);
        session.reset();
        store.reset();
        queue.clear();
    }
    void open(int id) {
        store->selectProject(id);
        store->setUpSelectedProject();
    }
    int capture(int n) { return session->captureFrame(thumbOf(n), QImage(1024, 576, QImage::Format_RGB32)); }
    // Frames stored with their files and added to the film by one operation, thumbnails given.
    void addStored(int position, const std::vector<int>& ids) {
        QList<QImage> thumbs;
        for (int id : ids) {
            ASSERT_TRUE(store->saveJpegs(id, thumbOf(id), QImage(64, 36, QImage::Format_RGB32)));
            thumbs.append(thumbOf(id));
        }
        ASSERT_TRUE(session->perform(FilmOperation::addFrames(position, ids), thumbs));
    }
    std::vector<int> rows() const { return strip.ids(); }
    int hueAt(int row) { return strip.picture(row).pixelColor(80, 45).hue(); }

    FakeSystemInfo system;
    ManualClock clock;
    QuietHost host;
    JpegCodec jpeg;
    FilmTiming timing;
    ManualLoadQueue queue;
    std::unique_ptr<FilesReadWrite> files;
    std::unique_ptr<ProjectStore> store;
    std::unique_ptr<FilmSession> session;
    TimelineFrames strip;
    QAbstractItemModelTester tester{&strip, QAbstractItemModelTester::FailureReportingMode::Fatal};
    int projectId = 0;
};

} // namespace

TEST_F(StripFollowsFilmTest, CapturesAppendTheirThumbnailsAsTheNewestRows) {
    QSignalSpy inserted(&strip, &QAbstractItemModel::rowsInserted);
    capture(1);
    capture(2);
    EXPECT_EQ(rows(), (std::vector<int>{1, 2}));
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_FALSE(strip.lastInsertKeepsView());
    EXPECT_TRUE(strip.holdsPixels(1));
    EXPECT_NEAR(hueAt(1), thumbOf(2).pixelColor(0, 0).hue(), 1);
    store->settle();
}

TEST_F(StripFollowsFilmTest, EveryChangeOfTheFilmsFramesReachesTheRows) {
    addStored(0, {1, 2, 3, 4});
    ASSERT_EQ(rows(), (std::vector<int>{1, 2, 3, 4}));
    QSignalSpy moved(&strip, &QAbstractItemModel::rowsMoved);
    ASSERT_TRUE(session->moveFrame(0, 3));
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(rows(), (std::vector<int>{2, 3, 4, 1}));
    ASSERT_TRUE(session->moveFrame(3, 1));
    EXPECT_EQ(rows(), (std::vector<int>{2, 1, 3, 4}));
    EXPECT_TRUE(session->deleteFrame(3));
    EXPECT_EQ(rows(), (std::vector<int>{2, 1, 4}));
    // A copy stands right after its source, and the strip is told to keep its view.
    EXPECT_EQ(session->duplicateFrame(2, thumbOf(4), {}), 5);
    EXPECT_EQ(rows(), (std::vector<int>{2, 1, 4, 5}));
    EXPECT_TRUE(strip.lastInsertKeepsView());
    // Undone, and the frame taken out comes back once its thumbnail has loaded.
    const FilmOperation replace = FilmOperation::replaceFrame(0, 2, 6);
    ASSERT_TRUE(store->saveJpegs(6, thumbOf(6), QImage(64, 36, QImage::Format_RGB32)));
    ASSERT_TRUE(session->perform(replace));
    EXPECT_EQ(rows(), (std::vector<int>{1, 4, 5}));
    queue.serveAll();
    EXPECT_EQ(rows(), (std::vector<int>{6, 1, 4, 5}));
    EXPECT_TRUE(strip.lastInsertKeepsView()); // went in before other rows
    ASSERT_TRUE(session->revert(replace));
    queue.serveAll();
    EXPECT_EQ(rows(), (std::vector<int>{2, 1, 4, 5}));
    EXPECT_NEAR(hueAt(0), thumbOf(2).pixelColor(0, 0).hue(), 4);
    EXPECT_EQ(rows(), session->film().frames);
}

TEST_F(StripFollowsFilmTest, OpeningAFilmShowsItsFramesAsTheirThumbnailsLoadInOrder) {
    addStored(0, {1, 2, 3});
    const int other = store->createNewProject();
    QSignalSpy reset(&strip, &QAbstractItemModel::modelReset);
    open(other);
    EXPECT_TRUE(rows().empty());
    EXPECT_GE(reset.count(), 1);
    open(projectId);
    EXPECT_TRUE(rows().empty()); // nothing until a thumbnail is there
    queue.serve(2);
    EXPECT_EQ(rows(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(strip.lastInsertKeepsView()); // appended, as a capture is
    // A frame deleted before its thumbnail arrived does not come back with it.
    EXPECT_TRUE(session->deleteFrame(3));
    queue.serveAll();
    EXPECT_EQ(rows(), (std::vector<int>{1, 2}));
}

TEST_F(StripFollowsFilmTest, AFrameThatCouldNotBeStoredLeavesTheStrip) {
    capture(1);
    store->settle();
    // The folder goes away under the studio: the next frame's files cannot be written.
    files->delDirectory(FilesReadWrite::APP_STORAGE,
                        store->getFilePathByType(ProjectStore::FileType::Folder));
    files->writeBinFile(FilesReadWrite::APP_STORAGE,
                        store->getFilePathByType(ProjectStore::FileType::Folder).chopped(1), "in the way");
    QSignalSpy removed(&strip, &QAbstractItemModel::rowsRemoved);
    capture(2);
    EXPECT_EQ(rows(), (std::vector<int>{1, 2})); // shown at once
    store->settle();
    EXPECT_EQ(removed.count(), 1);
    EXPECT_EQ(rows(), (std::vector<int>{1}));
    EXPECT_EQ(rows(), session->film().frames);
}
