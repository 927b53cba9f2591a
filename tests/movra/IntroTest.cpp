/*
 * Runs the start page inside the whole studio: films are stored as files, the page is opened, and
 * the tests tap or swipe and then look at the tiles, the dialog, the current page and the project
 * store. startWith has to come after the files a test needs, such as those from writeThumb,
 * because it starts the studio and waits for the loads to finish. What follows a tap can take some
 * frames, so it is either awaited with framesUntil or counted out with frames.
 */
#include "ui/ShownPicture.h"
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "movra/Movra.h"
#include "movra/MovraIntro.h"
#include "movra/MovraQuickTitle.h"
#include "movra/ProjectListModel.h"
#include "platform/JpegCodec.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The start page's tile row and its two buttons.
class IntroTest : public StudioFixture {
protected:
    // Stored oldest first, while the row shows the newest first. The films differ in their first
    // frame: film 1 begins with image 4, film 2 has none, and film 3 begins with image 2 and not
    // 1, since its timeline is [2,1].
    static constexpr const char* THREE_FILMS =
        R"([{"id":1,"fps":12,"title":"Hest","bgtrackID":0,"timeline":[4]},)"
        R"({"id":2,"fps":12,"title":"Ko","bgtrackID":0,"timeline":[]},)"
        R"({"id":3,"fps":12,"title":"Gris","bgtrackID":0,"timeline":[2,1]}])";

    void startWith(const QByteArray& projects) {
        // Empty bytes leave projects.json unwritten, which gives a studio without stored films.
        if (!projects.isEmpty()) writeStorageFile("projects.json", projects);
        startToIntro();
        ASSERT_TRUE(framesUntil([&] { return !loading(); }, 200));
        ASSERT_TRUE(intro()->isVisible());
    }
    void writeThumb(int projectId, int imageId, const QColor& colour) {
        QImage thumb(Movra::THMB_WIDTH, Movra::THMB_HEIGHT, QImage::Format_RGB32);
        thumb.fill(colour);
        writeStorageFile(QString("project%1/thmb%2.jpg").arg(projectId).arg(imageId),
                         JpegCodec().encode(thumb));
    }

    MovraIntro* intro() { return movra()->mcIntro; }
    MovraQuickTitle* dialog() { return movra()->mcQuickTitle; }
    bool loading() { return movra()->loadQueue().loading(); }
    bool settled() {
        // Opening a film can involve loads, a pending framePause and the wait overlay; the page
        // counts as ready to be checked when all three are over.
        return !loading() && !movra()->framePause().pending() && !movra()->waitOverlay().shown();
    }
    // The tile that the row shows for the film, and how many it shows.
    ButtonTouch* tile(int projectId) { return buttonWith(intro()->mcContent, projectId); }
    int tileCount() { return int(identifiedButtons(intro()->mcContent).size()); }
    QString thumbOf(int projectId) {
        ProjectListModel* tiles = intro()->tiles();
        return tiles->data(tiles->index(tiles->rowOf(projectId)), ProjectListModel::ThumbnailRole).toString();
    }
    bool headingShown() { return shownTexts(intro()).contains("DINE FILM"); }
    int currentId() {
        const int i = movra()->projectStore().currentProjectIndex();
        // With nothing selected the index is negative and the id is given as 0, which no film in
        // these tests has.
        return i < 0 ? 0 : movra()->projectStore().getProjects().at(i).toObject().value("id").toInt();
    }
    QPointF middleOf(QQuickItem* item) {
        return item->mapToItem(movra(), QPointF(item->width() / 2, item->height() / 2));
    }
    // A finger that goes 40 pixels to the left and back before it is lifted where it went down.
    void swipeAndBack(QQuickItem* item) {
        // The point is fixed before the press, because the row can move with the finger and a
        // point worked out later would be somewhere else. Press and release are at the same place,
        // so only the path between them tells this from a tap.
        const QPointF at = middleOf(item);
        press(at);
        frames(1);
        for (const double dx : {-20.0, -40.0, -20.0, 0.0}) {
            movra()->pointer().move(at + QPointF(dx, 0));
            frames(1);
        }
        release(at);
        frames(20);
    }
};

TEST_F(IntroTest, WithoutFilmsTheRowIsEmptyAndTheHeadingShows) {
    startWith({});
    EXPECT_EQ(intro()->tiles()->count(), 0);
    EXPECT_EQ(tileCount(), 0);
    EXPECT_TRUE(headingShown());
    EXPECT_EQ(intro()->btnAddProject->title(), "LAV NY FILM");
    EXPECT_EQ(intro()->btnInspiration->title(), "TIPS & TRICKS");
}

TEST_F(IntroTest, WithOneFilmTheHeadingIsHidden) {
    startWith(R"([{"id":7,"fps":12,"title":"Hund","bgtrackID":0,"timeline":[]}])");
    ASSERT_EQ(tileCount(), 1);
    EXPECT_FALSE(headingShown());
    EXPECT_EQ(tile(7)->x(), 0);
    EXPECT_EQ(tile(7)->title(), "Hund");
}

TEST_F(IntroTest, ThreeFilmsStandNewestFirstWithTheirFirstFrames) {
    writeThumb(3, 2, QColor(220, 60, 40));
    // The first frame of "Hest" is gone from storage.
    startWith(THREE_FILMS);
    struct Case {
        int id;
        double x;
        const char* title;
    };
    // Each place in the row is 181 pixels on from the last: film 3 at 0, film 2 at 181 and film 1
    // at 2 * 181 = 362.
    for (const Case& c : {Case{3, 0, "Gris"}, Case{2, 181, "Ko"}, Case{1, 362, "Hest"}}) {
        ASSERT_NE(tile(c.id), nullptr) << c.id;
        EXPECT_EQ(tile(c.id)->x(), c.x) << c.id;
        EXPECT_EQ(tile(c.id)->y(), 0) << c.id;
        EXPECT_EQ(tile(c.id)->title(), c.title) << c.id;
        EXPECT_EQ(tile(c.id)->identifier().toInt(), c.id) << c.id;
    }
    EXPECT_EQ(tileCount(), 3);
    // "Gris" shows its first frame, "Ko" (no frames) nothing, "Hest" the error thumbnail.
    ASSERT_FALSE(thumbOf(3).isEmpty());
    EXPECT_TRUE(nearColour(shownPicture(*host, tile(3)->mcIMG).pixelColor(80, 45), QColor(220, 60, 40)));
    EXPECT_TRUE(thumbOf(2).isEmpty());
    ASSERT_FALSE(thumbOf(1).isEmpty());
    EXPECT_TRUE(showsPicture(shownPicture(*host, tile(1)->mcIMG), movra()->projectStore().errorThumb()));
}

TEST_F(IntroTest, TappingATileOpensThatFilmInTheStudio) {
    startWith(THREE_FILMS);
    tap(tile(2));
    ASSERT_TRUE(framesUntil([&] { return movra()->currentPage() == Movra::Page::App && settled(); }, 300));
    EXPECT_EQ(currentId(), 2);
    EXPECT_FALSE(intro()->isVisible());
    EXPECT_EQ(tileCount(), 0); // released with the page
}

TEST_F(IntroTest, SwipesStartingOnATileOrOnTheNewFilmButtonOpenNothing) {
    startWith(THREE_FILMS);
    swipeAndBack(tile(3));
    EXPECT_TRUE(intro()->scroller().isScrolled());
    EXPECT_EQ(tile(3)->state(), ButtonTouch::INACTIVE);
    swipeAndBack(intro()->btnAddProject);
    EXPECT_TRUE(intro()->scroller().isScrolled());
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_EQ(intro()->btnAddProject->state(), ButtonTouch::INACTIVE);
    // Longer than the 12 frames the tips button takes to switch pages, so an opening set off with
    // a similar delay would show by now.
    frames(40);
    EXPECT_EQ(movra()->currentPage(), Movra::Page::Intro);
    EXPECT_EQ(currentId(), 0);
    EXPECT_EQ(intro()->mcContent->x(), 0); // a short row settles at the window's left edge
}

TEST_F(IntroTest, ANewFilmIsMadeWithTheTypedTitleAndOpened) {
    startWith(THREE_FILMS);
    tap(intro()->btnAddProject);
    ASSERT_TRUE(dialog()->isVisible());
    EXPECT_EQ(dialog()->text(), "animation");
    tap(dialog()->btnCancel);
    frames(40);
    EXPECT_EQ(movra()->projectStore().getProjects().size(), 3);
    EXPECT_EQ(movra()->currentPage(), Movra::Page::Intro);

    tap(intro()->btnAddProject);
    // The text is added after the preset "animation", and the exclamation mark does not get into
    // the title, which is stored as "animation om Ko".
    type(" om Ko!");
    tap(dialog()->btnOK);
    ASSERT_TRUE(framesUntil([&] { return movra()->currentPage() == Movra::Page::App && settled(); }, 300));
    EXPECT_EQ(currentId(), 4);
    const QJsonObject made =
        QJsonDocument::fromJson(readStorageFile("projects.json")).array().last().toObject();
    EXPECT_EQ(made.value("title").toString(), "animation om Ko");
    EXPECT_EQ(made.value("fps").toInt(), 12);
}

TEST_F(IntroTest, TooLittleDiskSpaceRefusesANewFilm) {
    startWith({});
    // One short of 100 million. The refusal comes at the tap, before the dialog opens, so no film
    // is made.
    system.setFreeDiskSpace(99'999'999);
    tap(intro()->btnAddProject);
    EXPECT_TRUE(movra()->alertOverlay().shown());
    EXPECT_FALSE(dialog()->isVisible());
    EXPECT_TRUE(movra()->projectStore().getProjects().isEmpty());
}

TEST_F(IntroTest, TheTipsButtonClosesTheStartPageFirstAndSwitchesTwelveFramesLater) {
    startWith(THREE_FILMS);
    tap(intro()->btnInspiration);
    EXPECT_FALSE(intro()->isVisible());
    EXPECT_EQ(tileCount(), 0);
    EXPECT_EQ(intro()->btnInspiration->state(), ButtonTouch::INACTIVE);
    // The page is hidden at once but currentPage lags behind: it is still the start page after 11
    // frames and changes on the twelfth.
    frames(11);
    EXPECT_EQ(movra()->currentPage(), Movra::Page::Intro);
    frames(1);
    EXPECT_EQ(movra()->currentPage(), Movra::Page::Inspiration);
}

TEST_F(IntroTest, EveryOpeningBuildsAFreshRow) {
    startWith(THREE_FILMS);
    intro()->closeIntro();
    intro()->closeIntro(); // closed: changes nothing
    EXPECT_EQ(tileCount(), 0);
    // Made while the page is closed, so it gets into the row only if openIntro reads the store
    // again. As the newest film it takes x = 0 and moves film 1 from 362 to 3 * 181 = 543.
    movra()->projectStore().createNewProject("Ny");
    intro()->openIntro();
    ASSERT_TRUE(framesUntil([&] { return !loading(); }, 200));
    ASSERT_EQ(tileCount(), 4);
    EXPECT_EQ(tile(4)->x(), 0);
    EXPECT_EQ(tile(1)->x(), 3 * 181);
}
