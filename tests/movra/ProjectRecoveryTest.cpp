/*
 * Starts the studio on storage whose film folders and projects.json agree or disagree, and checks
 * what the child is told and shown. The files must be written before startToIntro(), since the
 * alert is expected as soon as the start page stands. A second start on the same storage shows
 * that the repair was kept.
 */
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "model/ProjectStore.h"
#include "movra/Movra.h"
#include "movra/MovraIntro.h"
#include "platform/JpegCodec.h"

#include <QJsonDocument>

// A list that lost a film in the running studio: the child is told once that the films were found
// again, and the start page shows every film. (How the list is mended: tests/model.)
class FilmsFoundAgainTest : public StudioFixture {
protected:
    // Writes image and thumbnail files for the ids 1 to frames, both from the same thumbnail-sized
    // picture.
    void writeFilm(int projectId, int frames) {
        JpegCodec codec;
        for (int id = 1; id <= frames; ++id) {
            QImage frame(Movra::THMB_WIDTH, Movra::THMB_HEIGHT, QImage::Format_RGB32);
            frame.fill(QColor::fromHsv((id * 37) % 360, 200, 220));
            const QString folder = "project" + QString::number(projectId) + "/";
            writeStorageFile(folder + "img" + QString::number(id) + ".jpg", codec.encode(frame));
            writeStorageFile(folder + "thmb" + QString::number(id) + ".jpg", codec.encode(frame));
        }
    }
    QString alertText() { return movra()->alertOverlay().message(); }
};

TEST_F(FilmsFoundAgainTest, TheStudioTellsOnceThatTheFilmsWereFoundAgain) {
    writeFilm(1, 6);
    writeFilm(2, 3);
    // The list names film 1 only, while the folder of film 2 exists with three frames: that is the
    // lost film.
    writeStorageFile("projects.json",
                     R"([{"id":1,"fps":6,"title":"Hunden","bgtrackID":3,"timeline":[1,2,3,4,5,6]}])");
    startToIntro();

    EXPECT_TRUE(movra()->alertOverlay().shown());
    EXPECT_EQ(alertText(), "Vi har fundet dine film igen.");
    movra()->alertOverlay().ok();
    ASSERT_EQ(movra()->projectStore().getProjects().size(), 2);
    EXPECT_EQ(movra()->mcIntro->tiles()->count(), 2);

    // Drops the running studio but not the storage, so the next start reads the mended list and
    // has nothing to tell.
    host.reset();
    startToIntro();
    EXPECT_FALSE(movra()->alertOverlay().shown());
    EXPECT_EQ(movra()->mcIntro->tiles()->count(), 2);
}

// The timeline [2,1] is not in id order, yet it names the same two frames as the folder, so no
// alert comes.
TEST_F(FilmsFoundAgainTest, AListInStepWithItsFoldersTellsNothing) {
    writeFilm(1, 2);
    writeStorageFile("projects.json", R"([{"id":1,"fps":12,"title":"Et","bgtrackID":0,"timeline":[2,1]}])");
    startToIntro();
    EXPECT_FALSE(movra()->alertOverlay().shown());
}
