#include "core/ProjectRecords.h"
#include "ui/StudioFixture.h"

#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "model/ProjectStore.h"
#include "movra/Movra.h"
#include "movra/MovraRecImage.h"
#include "movra/MovraTimeline.h"
#include "platform/JpegCodec.h"

#include <QJsonDocument>

using namespace vidora::test;

// The studio's views following the store: the wait overlay, the page, the strip and the onion
// skin. (The store itself: tests/model.)

class ProjectStoreViewsTest : public StudioFixture {
protected:
    // A project folder with real frame and thumbnail files for the ids.
    void writeFrames(int projectId, const std::vector<int>& imageIds) {
        JpegCodec codec;
        for (int id : imageIds) {
            QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
            frame.fill(QColor::fromHsv((id * 37) % 360, 200, 220));
            const QString folder = "project" + QString::number(projectId) + "/";
            writeStorageFile(folder + "img" + QString::number(id) + ".jpg", codec.encode(frame));
            writeStorageFile(folder + "thmb" + QString::number(id) + ".jpg",
                             codec.encode(frame.scaled(Movra::THMB_WIDTH, Movra::THMB_HEIGHT)));
        }
    }
    bool loaded() {
        return framesUntil(
            [this] { return !movra()->loadQueue().loading() && !movra()->framePause().pending(); }, 5000);
    }
    std::vector<int> strip() { return movra()->mcTimeline->thumbIds(); }
};

TEST_F(ProjectStoreViewsTest, OpeningAProjectShowsItsThumbnailsInOrderAndTheLastFrameAsOnion) {
    writeStorageFile("projects.json", QJsonDocument(QJsonArray{record(1, "Film", ints({3, 1, 2}))}).toJson());
    writeFrames(1, {1, 2, 3});
    startToIntro();
    movra()->projectStore().selectProject(1);
    EXPECT_TRUE(movra()->waitOverlay().shown());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(strip(), (std::vector<int>{3, 1, 2}));
    EXPECT_FALSE(movra()->waitOverlay().shown());
    const QImage onion = movra()->mcRecImg->onionImage();
    ASSERT_EQ(onion.size(), QSize(1024, 576));
    const QColor expected = QColor::fromHsv((2 * 37) % 360, 200, 220); // frame 2 is last
    EXPECT_NEAR(onion.pixelColor(500, 300).hue(), expected.hue(), 3);
    // Selecting it again only switches to the studio; nothing is loaded again.
    movra()->showPage(Movra::Page::Intro);
    frames(40);
    // The start page's tile asks for the film's first frame; that load ends first.
    ASSERT_TRUE(framesUntil([&] { return !movra()->loadQueue().loading(); }, 200));
    movra()->projectStore().selectProject(1);
    EXPECT_FALSE(movra()->loadQueue().loading());
    frames(40);
    EXPECT_EQ(movra()->currentPage(), Movra::Page::App);
    EXPECT_EQ(strip(), (std::vector<int>{3, 1, 2}));
}

TEST_F(ProjectStoreViewsTest, DeletingTheOnlyProjectClearsTheStripAndOnionForANewOne) {
    writeStorageFile("projects.json", QJsonDocument(QJsonArray{record(5, "Fem", ints({1}))}).toJson());
    writeFrames(5, {1});
    startToIntro();
    movra()->projectStore().selectProject(5);
    ASSERT_TRUE(loaded());
    ASSERT_EQ(strip(), (std::vector<int>{1}));
    ASSERT_FALSE(movra()->mcRecImg->onionImage().isNull());
    movra()->projectStore().deleteProject(5);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(movra()->currentPage(), Movra::Page::App);
    EXPECT_TRUE(strip().empty());
    EXPECT_TRUE(movra()->mcRecImg->onionImage().isNull());
}
