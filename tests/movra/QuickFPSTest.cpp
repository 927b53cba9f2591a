/*
 * Checks that the picker's marker, the rate saved in projects.json and the rate of the film's
 * timing agree. Each test begins with openProject, which writes a project list and starts the
 * studio on it. Most then tap the picker's buttons or select another project and compare the
 * results.
 */
#include "ui/StudioFixture.h"

#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "movra/Movra.h"
#include "movra/MovraMenu.h"
#include "movra/MovraQuickFPS.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The frame-rate picker in the studio menu of a project stored with a given rate.
class QuickFPSTest : public StudioFixture {
protected:
    // The list is written before the start-up, so that project 1 is there to be selected.
    void openProject(int fps) {
        const QJsonObject project{
            {"id", 1}, {"fps", fps}, {"title", "Film"}, {"bgtrackID", 0}, {"timeline", QJsonArray{}}};
        writeStorageFile("projects.json", QJsonDocument(QJsonArray{project}).toJson(QJsonDocument::Compact));
        startToIntro();
        movra()->projectStore().selectProject(1);
        ASSERT_TRUE(framesUntil(
            [this] {
                return movra()->currentPage() == Movra::Page::App && !movra()->mcMenu->gliding() &&
                       !movra()->framePause().pending() && !movra()->waitOverlay().shown();
            },
            300));
    }
    MovraQuickFPS* picker() { return movra()->mcMenu->mcQuickFPS; }
    int markerX() { return picker()->currentMarkerX(); }
    // Reads the file rather than the store, so it shows what was saved. An empty list gives 0,
    // which is not on the scale.
    int storedFPS() {
        const QJsonArray list = QJsonDocument::fromJson(readStorageFile("projects.json")).array();
        return list.at(0).toObject().value("fps").toInt();
    }
};

TEST_F(QuickFPSTest, TheMarkerStandsOverTheStoredRate) {
    struct Case {
        int stored;
        int index;
        int x;
    };
    // The marks are 35 apart from 101 on, so index 4 stands at 101 + 4 * 35 = 241. The rates 5 and
    // 0 are off the scale and fall to the last index.
    const Case cases[] = {{1, 0, 101}, {2, 1, 136},  {3, 2, 171}, {4, 3, 206},
                          {6, 4, 241}, {12, 5, 276}, {5, 5, 276}, {0, 5, 276}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The framework has already run SetUp once, so each case ends that studio before it starts
        // its own.
        TearDown();
        SetUp();
        openProject(c.stored);
        EXPECT_EQ(picker()->fpsI, c.index);
        EXPECT_EQ(markerX(), c.x);
        EXPECT_EQ(picker()->shownFPS(), MovraQuickFPS::aFPS[size_t(c.index)]);
    }
}

TEST_F(QuickFPSTest, ARateOffTheScaleStaysUntilAButtonStoresOne) {
    openProject(5);
    EXPECT_EQ(markerX(), 276);
    EXPECT_EQ(movra()->timing().FPS(), 5);
    EXPECT_EQ(storedFPS(), 5);
    // The step is taken from index 5, not from the rate 5, so "slower" raises the stored rate to
    // 6.
    tap(picker()->btnSlower);
    EXPECT_EQ(storedFPS(), 6);
    EXPECT_EQ(movra()->projectStore().getCurrentProjectFPS(), 6);
    EXPECT_EQ(movra()->timing().FPS(), 6);
    // 1000 / 6 = 166.7, rounded to 167.
    EXPECT_EQ(movra()->timing().MSF(), 167);
    EXPECT_EQ(markerX(), 241);
    EXPECT_EQ(picker()->btnSlower->state(), "inactive");
}

TEST_F(QuickFPSTest, FasterAtTheTopStoresTheTopRateAgain) {
    openProject(12);
    // The rate is 12 before and after the tap, so only a file that comes back shows that it was
    // stored.
    QFile::remove(storageDir + "/projects.json");
    tap(picker()->btnFaster);
    EXPECT_EQ(picker()->fpsI, 5);
    EXPECT_EQ(markerX(), 276);
    EXPECT_EQ(storedFPS(), 12); // the list was written again
    EXPECT_EQ(picker()->btnFaster->state(), "inactive");
}

TEST_F(QuickFPSTest, EachPressStepsOneRateAndClampsAtTheEnds) {
    openProject(1);
    const int faster[] = {2, 3, 4, 6, 12, 12};
    for (int fps : faster) {
        tap(picker()->btnFaster);
        EXPECT_EQ(storedFPS(), fps);
        EXPECT_EQ(movra()->timing().FPS(), fps);
        EXPECT_EQ(markerX(), MovraQuickFPS::markerX(MovraQuickFPS::indexOf(fps)));
    }
    const int slower[] = {6, 4, 3, 2, 1, 1};
    for (int fps : slower) {
        tap(picker()->btnSlower);
        EXPECT_EQ(storedFPS(), fps);
    }
    EXPECT_EQ(markerX(), 101);
}

TEST_F(QuickFPSTest, OpeningAnotherProjectShowsItsRate) {
    openProject(3);
    EXPECT_EQ(markerX(), 171);
    const int other = movra()->projectStore().createNewProject({}, 6);
    movra()->projectStore().selectProject(other);
    ASSERT_TRUE(framesUntil([this] { return !movra()->framePause().pending(); }, 30));
    EXPECT_EQ(markerX(), 241);
    EXPECT_EQ(movra()->timing().FPS(), 6);
}
