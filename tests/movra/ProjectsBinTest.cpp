/*
 * Follows deleted films through the recycle bin by way of taps: out of the film list, into the
 * bin, and from there back or away for good. SetUp writes three films to storage, opens the first
 * and shows the film list, from which the tests start. Loading goes on over several frames, so the
 * helpers wait for the load queue to run empty before rows are read. Results are checked on the
 * screen, in the project store and in the stored files, which must agree with each other.
 */
#include "ui/ShownPicture.h"
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "global/ButtonTouch.h"
#include "model/FilmBin.h"
#include "movra/Movra.h"
#include "movra/MovraIntro.h"
#include "movra/MovraProjects.h"
#include "movra/ProjectListModel.h"
#include "platform/JpegCodec.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The recycle bin as a child reaches it from "DINE FILM", through the real layout, with the films
// "En" (id 1, open in the studio), "To" (id 2, no frames) and "Tre" (id 3, one frame).
class ProjectsBinTest : public StudioFixture {
protected:
    // The order matters: the files have to exist before the studio starts, and the film has to be
    // open before the list is shown over it. Waiting for both the App page and an empty queue
    // keeps loads of the opening film from mixing with those of the list.
    void SetUp() override {
        StudioFixture::SetUp();
        writeStorageFile("projects.json", R"([{"id":1,"fps":12,"title":"En","bgtrackID":0,"timeline":[1]},)"
                                          R"({"id":2,"fps":12,"title":"To","bgtrackID":0,"timeline":[]},)"
                                          R"({"id":3,"fps":6,"title":"Tre","bgtrackID":5,"timeline":[1]}])");
        writeThumb(1, 1, Qt::red);
        writeThumb(3, 1, Qt::blue);
        // Film 3 gets a full image as well as its thumbnail, so that the restore test can check
        // that the frame file came back. Its content does not matter, so the thumbnail's bytes are
        // reused.
        writeStorageFile("project3/img1.jpg", readStorageFile("project3/thmb1.jpg"));
        startToIntro();
        movra()->projectStore().selectProject(1);
        ASSERT_TRUE(
            framesUntil([&] { return movra()->currentPage() == Movra::Page::App && !loading(); }, 400));
        screen()->openProjects();
        ASSERT_TRUE(framesUntil([&] { return !loading(); }, 400));
    }
    void writeThumb(int projectId, int imageId, const QColor& colour) {
        QImage thumb(Movra::THMB_WIDTH, Movra::THMB_HEIGHT, QImage::Format_RGB32);
        thumb.fill(colour);
        writeStorageFile(QString("project%1/thmb%2.jpg").arg(projectId).arg(imageId),
                         JpegCodec().encode(thumb));
    }
    MovraProjects* screen() { return movra()->mcProjects; }
    AlertOverlay& alert() { return movra()->alertOverlay(); }
    bool loading() { return movra()->loadQueue().loading(); }
    // Finds the button by its identifier, which is the film's id in the film list but a count from
    // 1 in the bin. It gives nullptr when no row carries the id.
    ButtonTouch* row(int id) { return buttonWith(screen()->mcContent, id); }
    int rowCount() { return int(identifiedButtons(screen()->mcContent).size()); }
    // Deletes the film through the list, as a child does: the row, the button, the question's OK.
    void deleteThroughTheList(int projectId) {
        tap(row(projectId));
        tap(screen()->btnDelete);
        ASSERT_TRUE(alert().shown());
        tap(alertOkButton());
        ASSERT_TRUE(framesUntil([&] { return !loading(); }, 400));
    }
    // The bin shares mcContent with the film list, so row() and rowCount() speak of binned films
    // from here until the bin is left.
    void openBin() {
        tap(screen()->btnBin);
        ASSERT_TRUE(framesUntil([&] { return !loading(); }, 400));
    }
    // Reads the titles from the file and not from the store, so a change that was never saved
    // shows up.
    QStringList listedTitles() {
        QStringList titles;
        for (const QJsonValue& value : QJsonDocument::fromJson(readStorageFile("projects.json")).array())
            titles << value.toObject().value("title").toString();
        return titles;
    }
};

TEST_F(ProjectsBinTest, ADeletedFilmWaitsInTheBinAndComesBackFromIt) {
    EXPECT_EQ(screen()->btnBin->title(), "PAPIRKURV");
    deleteThroughTheList(3);
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(row(3), nullptr);
    EXPECT_EQ(listedTitles(), (QStringList{"En", "To"}));

    openBin();
    EXPECT_TRUE(screen()->binShown());
    EXPECT_TRUE(shownTexts(screen()).contains("PAPIRKURV"));
    // Adding a film belongs to the film list, and the two bin actions need a selected row, so none
    // of the three buttons shows yet.
    EXPECT_FALSE(screen()->btnAdd->isVisible());
    EXPECT_FALSE(screen()->btnRestore->isVisible());
    EXPECT_FALSE(screen()->btnDeleteForGood->isVisible());
    ASSERT_EQ(rowCount(), 1);
    ButtonTouch* binned = row(1); // the bin's rows count from its first film
    ASSERT_NE(binned, nullptr);
    EXPECT_EQ(binned->title(), "Tre");
    EXPECT_TRUE(shownTexts(binned).contains("1 billede · 30 dage tilbage"));
    EXPECT_TRUE(nearColour(shownPicture(*host, binned->mcIMG).pixelColor(80, 45), Qt::blue));

    tap(binned);
    EXPECT_TRUE(screen()->btnRestore->isVisible());
    EXPECT_EQ(screen()->btnRestore->title(), "HENT TILBAGE");
    EXPECT_EQ(screen()->btnDeleteForGood->title(), "SLET FOR ALTID");
    tap(screen()->btnRestore);
    ASSERT_TRUE(framesUntil([&] { return !loading(); }, 400));
    EXPECT_EQ(rowCount(), 0);
    EXPECT_TRUE(shownTexts(screen()).contains("Papirkurven er tom. Film du sletter, bliver her i 30 dage."));
    const QJsonArray list = QJsonDocument::fromJson(readStorageFile("projects.json")).array();
    ASSERT_EQ(list.size(), 3);
    // The whole record is compared, so the film must return with its id, speed, music and timeline
    // and not only its title.
    EXPECT_EQ(
        list.at(2).toObject(),
        QJsonDocument::fromJson(R"({"id":3,"fps":6,"title":"Tre","bgtrackID":5,"timeline":[1]})").object());
    EXPECT_FALSE(readStorageFile("project3/img1.jpg").isEmpty());

    // Back to the films: the film stands on top again.
    tap(screen()->btnCancel);
    EXPECT_FALSE(screen()->binShown());
    EXPECT_TRUE(screen()->isVisible());
    ASSERT_TRUE(framesUntil([&] { return !loading(); }, 400));
    ASSERT_NE(row(3), nullptr);
    // The restored record was appended at index 2 of the stored list, and the list shows the last
    // record first, so the film stands at y 0.
    EXPECT_EQ(row(3)->y(), 0);
    EXPECT_TRUE(screen()->btnAdd->isVisible());
}

TEST_F(ProjectsBinTest, DeletingForGoodAsksFirstWithTheSafeAnswerFirst) {
    deleteThroughTheList(3);
    openBin();
    tap(row(1));
    tap(screen()->btnDeleteForGood);
    ASSERT_TRUE(alert().shown());
    EXPECT_EQ(alert().message(), "Vil du slette filmen for altid? Den kan ikke hentes tilbage.");
    ASSERT_TRUE(alertCancelButton()->isVisible());
    // Scene coordinates make the two buttons comparable whatever their parents are: Cancel must
    // stand to the left of OK.
    EXPECT_LT(alertCancelButton()->mapToScene({0, 0}).x(), alertOkButton()->mapToScene({0, 0}).x());
    tap(alertCancelButton());
    // Cancel leaves the film in the bin. The row is then tapped again, so the second round does
    // not rely on the selection having lasted.
    EXPECT_EQ(movra()->projectStore().binnedFilms().size(), 1u);
    EXPECT_EQ(rowCount(), 1);

    tap(row(1));
    tap(screen()->btnDeleteForGood);
    tap(alertOkButton());
    EXPECT_TRUE(movra()->projectStore().binnedFilms().empty());
    EXPECT_EQ(rowCount(), 0);
    // An empty store is not enough: the film's folder must also be gone from the bin's folder on
    // disk.
    EXPECT_TRUE(
        QDir(storageDir + "/" + FilmBin::FOLDER).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(listedTitles(), (QStringList{"En", "To"}));
}

TEST_F(ProjectsBinTest, WhenTheDiskRunsShortTheStudioSaysSoAndTheOldestGo) {
    deleteThroughTheList(3);
    // Moves the clock between the two deletions so that "Tre" is clearly older in the bin than
    // "To". Without it, which of them counts as the oldest would not be settled by time.
    clock.advance(60'000);
    deleteThroughTheList(2);
    tap(screen()->btnCancel);
    // One byte under the limit is the smallest shortage that makes the check fail.
    system.setFreeDiskSpace(StudioContext::MIN_FREE_BYTES - 1);
    EXPECT_FALSE(movra()->hasDiskSpace());
    ASSERT_TRUE(alert().shown());
    EXPECT_EQ(alert().message(), "Disken er næsten fyldt. Når du trykker OK, sletter vi de ældste film i "
                                 "papirkurven, så der bliver plads.");
    EXPECT_FALSE(alertCancelButton()->isVisible());
    // Nothing goes before the child has read it.
    EXPECT_EQ(movra()->projectStore().binnedFilms().size(), 2u);
    tap(alertOkButton());
    // Only "Tre" goes, as the older of the two; "To" is still in the bin after OK.
    ASSERT_EQ(movra()->projectStore().binnedFilms().size(), 1u);
    EXPECT_EQ(movra()->projectStore().binnedFilms().at(0).record.value("title").toString(), "To");
    // Once the bin is empty, the plain answer: the disk is full.
    movra()->projectStore().deleteFilmForGood(0);
    // The free space is still under the limit, so the check fails again, but with nothing left to
    // remove the message changes.
    EXPECT_FALSE(movra()->hasDiskSpace());
    EXPECT_EQ(alert().message(), "Disken er næsten fyldt. Handlingen er afbrudt.");
}

TEST_F(ProjectsBinTest, ADeletedFilmLeavesTheStartPagesTilesAtOnce) {
    deleteThroughTheList(1); // the open film
    tap(screen()->btnCancel);
    movra()->showPage(Movra::Page::Intro);
    ASSERT_TRUE(framesUntil([&] { return movra()->currentPage() == Movra::Page::Intro && !loading(); }, 400));
    // Gives the start page time to finish its switch before its tiles are counted.
    frames(60);
    EXPECT_EQ(movra()->projectStore().getProjects().size(), 2);
    EXPECT_EQ(movra()->mcIntro->tiles()->count(), 2);
    EXPECT_EQ(movra()->projectStore().binnedFilms().size(), 1u);
}
