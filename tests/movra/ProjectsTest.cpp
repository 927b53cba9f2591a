/*
 * Works the film list as a child does, through its rows, its buttons and the title dialog, and
 * checks the outcome in the views, the store and projects.json. SetUp leaves film 1 open on the
 * studio page; open() then lays the list over it and waits for its thumbnails. Two waits are used:
 * loading() for the list's own pictures, and settled() where a film is also being set up in the
 * studio. Rows are found by film id, while the list's selectedI is a position in the stored list,
 * so the two numbers differ. The last two tests leave out open()'s wait on purpose, to catch
 * results that arrive late.
 */
#include "ui/ShownPicture.h"
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "movra/Movra.h"
#include "movra/MovraProjects.h"
#include "movra/MovraQuickTitle.h"
#include "movra/ProjectListModel.h"
#include "platform/Clip.h"
#include "platform/JpegCodec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The film list over the studio page with the films "En" (id 1, two frames, the one open in the
// studio), "To" (id 2, no frames) and "Tre" (id 3, one frame), each first frame in its own colour.
class ProjectsTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        writeStorageFile("projects.json", R"([{"id":1,"fps":12,"title":"En","bgtrackID":0,"timeline":[1,2]},)"
                                          R"({"id":2,"fps":12,"title":"To","bgtrackID":0,"timeline":[]},)"
                                          R"({"id":3,"fps":6,"title":"Tre","bgtrackID":0,"timeline":[1]}])");
        // Film 2 has no frames and so gets no thumbnail. Film 1 has a second frame in its
        // timeline, but only the first one's thumbnail is written, the one the list shows.
        writeThumb(1, 1, colourOf(1));
        writeThumb(3, 1, colourOf(3));
        startToIntro();
        movra()->projectStore().selectProject(1);
        // Film 1 must be fully loaded before a test starts, or its loads would count in the waits
        // on the queue.
        ASSERT_TRUE(
            framesUntil([&] { return movra()->currentPage() == Movra::Page::App && !loading(); }, 400));
    }

    // Steps of 97 degrees keep the hues well apart: film 1 gets 97 and film 3 gets 291, so a
    // picture on the wrong row is noticed.
    static QColor colourOf(int projectId) { return QColor::fromHsv(projectId * 97 % 360, 220, 230); }
    void writeThumb(int projectId, int imageId, const QColor& colour) {
        QImage thumb(Movra::THMB_WIDTH, Movra::THMB_HEIGHT, QImage::Format_RGB32);
        thumb.fill(colour);
        writeStorageFile(QString("project%1/thmb%2.jpg").arg(projectId).arg(imageId),
                         JpegCodec().encode(thumb));
    }

    MovraProjects* screen() { return movra()->mcProjects; }
    MovraQuickTitle* dialog() { return movra()->mcQuickTitle; }
    bool loading() { return movra()->loadQueue().loading(); }
    // No load, deferred step or wait overlay left: a selected film is set up.
    bool settled() {
        // The queue alone is not enough: a deferred step may still be pending after the last load,
        // and the wait overlay may still be up.
        return !loading() && !movra()->framePause().pending() && !movra()->waitOverlay().shown();
    }
    void open() {
        screen()->openProjects();
        ASSERT_TRUE(framesUntil([&] { return !loading(); }, 400));
    }
    // The row that the list shows for the film.
    ButtonTouch* row(int projectId) { return buttonWith(screen()->mcContent, projectId); }
    int rowCount() { return int(identifiedButtons(screen()->mcContent).size()); }
    // The address of the row's thumbnail in the list model, "" while none arrived.
    QString thumbOf(int projectId) {
        // Goes by way of the film's id to its row in the model, so the answer does not depend on
        // the order in which rows are shown.
        ProjectListModel* films = screen()->films();
        return films->data(films->index(films->rowOf(projectId)), ProjectListModel::ThumbnailRole).toString();
    }
    QPointF middleOf(QQuickItem* item) {
        return item->mapToItem(movra(), QPointF(item->width() / 2, item->height() / 2));
    }
    // Whether the row shows a thumbnail of colour.
    bool shows(int projectId, const QColor& colour) {
        // Without a thumbnail address or a row there is nothing to compare, so the answer is false
        // and not a crash on a null row.
        if (thumbOf(projectId).isEmpty() || !row(projectId)) return false;
        const QImage shown = shownPicture(*host, row(projectId)->mcIMG);
        // One pixel is enough, because each thumbnail was filled with a single colour. JPEG may
        // shift colours a little, so the match is a near one.
        return nearColour(shown.pixelColor(80, 45), colour);
    }
    bool showsErrorThumb(int projectId) {
        if (thumbOf(projectId).isEmpty() || !row(projectId)) return false;
        return showsPicture(shownPicture(*host, row(projectId)->mcIMG), movra()->projectStore().errorThumb());
    }
    QJsonArray stored() { return QJsonDocument::fromJson(readStorageFile("projects.json")).array(); }
    int currentId() {
        // The store gives an index, or a negative number when no film is open. That case becomes
        // 0, an id that none of the films here has.
        const int i = movra()->projectStore().currentProjectIndex();
        return i < 0 ? 0 : movra()->projectStore().getProjects().at(i).toObject().value("id").toInt();
    }
    bool selectionButtonsShown() {
        return screen()->btnTitle->isVisible() && screen()->btnDelete->isVisible() &&
               screen()->btnOpenProject->isVisible();
    }
    // A finger put down at from, moved to to over a few display frames and lifted there.
    void swipe(QPointF from, QPointF to) {
        // The finger moves in four equal steps with a frame after each one, so the list sees a
        // drag and not a jump: over 200 pixels it stands at 50, 100, 150 and 200. The 30 frames
        // after the lift let the list come to rest before positions are read.
        press(from);
        frames(1);
        for (int step = 1; step <= 4; ++step) {
            movra()->pointer().move(from + (to - from) * step / 4.0);
            frames(1);
        }
        release(to);
        frames(30);
    }
};

TEST_F(ProjectsTest, RowsStandNewestFirstWithTitleFramesAndThumbnail) {
    open();
    EXPECT_TRUE(screen()->isVisible());
    EXPECT_TRUE(movra()->mcClickScreener2->isVisible());
    EXPECT_TRUE(shownTexts(screen()).contains("DINE FILM"));
    EXPECT_FALSE(screen()->btnTitle->isVisible());
    EXPECT_FALSE(screen()->btnDelete->isVisible());
    EXPECT_FALSE(screen()->btnOpenProject->isVisible());
    EXPECT_EQ(screen()->btnAdd->title(), "LAV NY FILM");
    struct Case {
        int id;
        double y;
        const char* title;
        const char* info;
    };
    // The stored order is 1, 2, 3 and the list turns it round. Rows are 110 pixels apart, so the
    // film at place n from the top has y = 110 * n. "Tre" also checks the singular "billede",
    // while none and two take the plural.
    for (const Case& c : {Case{3, 0, "Tre", "1 billede"}, Case{2, 110, "To", "0 billeder"},
                          Case{1, 220, "En", "2 billeder"}}) {
        ASSERT_NE(row(c.id), nullptr) << c.id;
        EXPECT_EQ(row(c.id)->x(), 0) << c.id;
        EXPECT_EQ(row(c.id)->y(), c.y) << c.id;
        EXPECT_EQ(row(c.id)->title(), c.title) << c.id;
        EXPECT_TRUE(shownTexts(row(c.id)).contains(c.info))
            << c.id << shownTexts(row(c.id)).join("|").toStdString();
        EXPECT_EQ(row(c.id)->identifier().toInt(), c.id);
    }
    EXPECT_EQ(rowCount(), 3);
    EXPECT_TRUE(shows(3, colourOf(3)));
    EXPECT_TRUE(shows(1, colourOf(1)));
    EXPECT_TRUE(thumbOf(2).isEmpty()); // no frames, nothing asked for
}

TEST_F(ProjectsTest, AThumbnailThatDoesNotLoadShowsTheErrorThumbnail) {
    // The record still names frame 1, so the list asks for a thumbnail whose file is gone.
    QFile::remove(storageDir + "/project3/thmb1.jpg");
    open();
    EXPECT_TRUE(showsErrorThumb(3));
    EXPECT_TRUE(shows(1, colourOf(1)));
}

TEST_F(ProjectsTest, ATapSelectsAndASwipeKeepsTheSelection) {
    open();
    tap(row(2));
    // selectedI counts in stored order: "To" is at index 1 although its id is 2, and "Tre" is at
    // index 2.
    EXPECT_EQ(screen()->selectedI, 1);
    EXPECT_TRUE(selectionButtonsShown());
    EXPECT_EQ(row(2)->state(), ButtonTouch::ACTIVE);
    // Swipes that begin on another row: one ending on a row, one ending beside the list.
    const QPointF onFirst = middleOf(row(1));
    // The second end point lies 200 pixels straight below the middle of the lowest row, so that
    // finger lifts outside all three rows.
    for (const QPointF end : {middleOf(row(3)), onFirst + QPointF(0, 200)}) {
        swipe(onFirst, end);
        // Shows that the gesture was taken as a scroll, which is why the press on row 1 must not
        // select it on lifting.
        EXPECT_TRUE(screen()->scroller().isScrolled());
        EXPECT_EQ(screen()->selectedI, 1);
        EXPECT_TRUE(selectionButtonsShown());
        EXPECT_EQ(row(2)->state(), ButtonTouch::ACTIVE);
        EXPECT_EQ(row(1)->state(), ButtonTouch::INACTIVE);
        EXPECT_EQ(row(3)->state(), ButtonTouch::INACTIVE);
        EXPECT_EQ(screen()->mcContent->y(), 0); // a short list settles at the window's top
    }
    tap(row(3));
    EXPECT_EQ(screen()->selectedI, 2);
    EXPECT_EQ(row(2)->state(), ButtonTouch::INACTIVE);
    EXPECT_EQ(row(3)->state(), ButtonTouch::ACTIVE);
}

TEST_F(ProjectsTest, ANewFilmTakesTheTypedTitleOrTheDefaultWithItsId) {
    struct Case {
        bool clearField;
        const char* title;
    };
    // The ids 1 to 3 are taken, so the first new film gets 4 and the second 5.
    int expectedId = 4;
    // With the field left alone the film keeps the offered title; with an empty field the title is
    // made from the default and the new id, which gives "animation 5". The nine backspaces match
    // the nine letters of "animation".
    for (const Case& c : {Case{false, "animation"}, Case{true, "animation 5"}}) {
        open();
        tap(screen()->btnAdd);
        ASSERT_TRUE(dialog()->isVisible());
        EXPECT_EQ(dialog()->text(), "animation");
        if (c.clearField)
            for (int i = 0; i < 9; ++i)
                typeKey(Qt::Key_Backspace);
        tap(dialog()->btnOK);
        EXPECT_FALSE(screen()->isVisible());
        EXPECT_FALSE(movra()->mcClickScreener2->isVisible());
        // Making the film and opening it takes some frames, so the file is read only when the new
        // film is current and settled.
        ASSERT_TRUE(framesUntil([&] { return currentId() == expectedId && settled(); }, 200));
        const QJsonObject made = stored().last().toObject();
        EXPECT_EQ(made.value("id").toInt(), expectedId);
        EXPECT_EQ(made.value("title").toString(), c.title);
        EXPECT_EQ(made.value("fps").toInt(), 12);
        EXPECT_EQ(movra()->currentPage(), Movra::Page::App);
        ++expectedId;
    }
}

// Typing first makes sure that Cancel throws away a changed title too. The list stays up and film
// 1 stays open.
TEST_F(ProjectsTest, CancellingTheNewFilmsTitleMakesNothing) {
    open();
    tap(screen()->btnAdd);
    type("Hund");
    tap(dialog()->btnCancel);
    frames(10);
    EXPECT_EQ(movra()->projectStore().getProjects().size(), 3);
    EXPECT_TRUE(screen()->isVisible());
    EXPECT_EQ(currentId(), 1);
}

TEST_F(ProjectsTest, DeletingTheOpenFilmAndClosingOpensTheFirstFilm) {
    open();
    tap(row(1));
    tap(screen()->btnDelete);
    ASSERT_TRUE(movra()->alertOverlay().shown());
    EXPECT_EQ(movra()->alertOverlay().message(), "Er du sikker på du vil slette filmen?");
    // Cancel changes nothing: the film and the selection are both kept, so the delete button can
    // be tapped again without choosing the row anew.
    tap(alertCancelButton());
    EXPECT_EQ(movra()->projectStore().getProjects().size(), 3);
    EXPECT_TRUE(selectionButtonsShown());

    tap(screen()->btnDelete);
    tap(alertOkButton());
    ASSERT_TRUE(framesUntil([&] { return !loading(); }, 400));
    // The folder goes from its old place, and the remaining rows close up: "To" moves from its old
    // place into the middle of nothing but two rows, still at 110, below "Tre" at 0.
    EXPECT_FALSE(QDir(storageDir + "/project1").exists());
    EXPECT_EQ(screen()->films()->count(), 2);
    EXPECT_EQ(rowCount(), 2);
    EXPECT_EQ(row(3)->y(), 0);
    EXPECT_EQ(row(2)->y(), 110);
    EXPECT_EQ(screen()->selectedI, -1);
    EXPECT_FALSE(selectionButtonsShown());
    // No film is open while the list is still up; another one is opened only when the list closes.
    EXPECT_EQ(movra()->projectStore().currentProjectIndex(), -1);

    tap(screen()->btnCancel);
    EXPECT_FALSE(screen()->isVisible());
    EXPECT_FALSE(movra()->mcClickScreener2->isVisible());
    // "To" with id 2 is now first in the stored list, so it is the one that opens, although "Tre"
    // stands at the top on the screen.
    ASSERT_TRUE(framesUntil([&] { return currentId() == 2 && settled(); }, 200));
    EXPECT_EQ(movra()->currentPage(), Movra::Page::App);
    EXPECT_EQ(stored().size(), 2);
}

TEST_F(ProjectsTest, OpeningTheSelectedFilmLoadsItInTheStudio) {
    open();
    tap(row(3));
    tap(screen()->btnOpenProject);
    EXPECT_FALSE(screen()->isVisible());
    ASSERT_TRUE(framesUntil([&] { return currentId() == 3 && settled(); }, 200));
    // Film 3 is stored with 6 frames a second and film 1 with 12, so the value shows that the new
    // film's settings took over.
    EXPECT_EQ(movra()->timing().FPS(), 6);
}

TEST_F(ProjectsTest, ARenameStoresTheTypedTitleAndRebuildsTheList) {
    // The film's files went missing outside the application: the rename works all the same.
    ASSERT_TRUE(QDir(storageDir + "/project3").removeRecursively());
    open();
    EXPECT_TRUE(showsErrorThumb(3));
    tap(row(3));
    tap(screen()->btnTitle);
    ASSERT_TRUE(dialog()->isVisible());
    EXPECT_EQ(dialog()->text(), "Tre");
    // The dialog keeps the letters and the space but not the exclamation mark, so the title
    // becomes "Tre små".
    type(" små!");
    tap(dialog()->btnOK);
    ASSERT_TRUE(framesUntil([&] { return !loading(); }, 400));
    EXPECT_EQ(row(3)->title(), "Tre små");
    // Rebuilding the list drops the selection, which is why the row is tapped again before the
    // next rename.
    EXPECT_EQ(screen()->selectedI, -1);
    EXPECT_TRUE(showsErrorThumb(3));
    const QJsonArray list = stored();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(2).toObject().value("title").toString(), "Tre små");
    // A rename must touch the title alone: timeline and speed stay, and so do those of the other
    // film checked below.
    EXPECT_EQ(list.at(2).toObject().value("timeline").toArray(), QJsonArray({1}));
    EXPECT_EQ(list.at(2).toObject().value("fps").toInt(), 6);
    EXPECT_EQ(list.at(0).toObject().value("title").toString(), "En");
    EXPECT_EQ(list.at(0).toObject().value("timeline").toArray(), QJsonArray({1, 2}));

    // Cancel keeps the title; clearing the field and OK gives an empty title.
    tap(row(3));
    tap(screen()->btnTitle);
    type("x");
    tap(dialog()->btnCancel);
    // No new tap on the row is needed here: Cancel did not rebuild the list, so the selection
    // still stands.
    EXPECT_EQ(stored().at(2).toObject().value("title").toString(), "Tre små");
    tap(screen()->btnTitle);
    // "Tre små" has seven characters, so seven backspaces empty the field. Unlike a new film, a
    // renamed one gets no default title.
    for (int i = 0; i < 7; ++i)
        typeKey(Qt::Key_Backspace);
    tap(dialog()->btnOK);
    EXPECT_EQ(stored().at(2).toObject().value("title").toString(), "");
}

TEST_F(ProjectsTest, ThumbnailsAskedForByAnEarlierBuildAreDropped) {
    // Called directly and not through open(), which would wait for the loads and leave no early
    // results to test with. Each build asks for two thumbnails, since "To" has no frames, so four
    // requests are made in all.
    screen()->openProjects(); // asks for the thumbnails of "Tre" and "En"
    screen()->openProjects(); // and again, before any of them has loaded
    LoadQueue* loader = &movra()->loadQueue();
    // Once the first build's two results are in, the rows of the second build are still empty.
    ASSERT_TRUE(framesUntil([&] { return loader->waiting() <= 1; }, 200));
    EXPECT_TRUE(thumbOf(3).isEmpty());
    EXPECT_TRUE(thumbOf(1).isEmpty());
    ASSERT_TRUE(framesUntil([&] { return !loading(); }, 200));
    // The second build's own results do land, so dropping the old ones has not cost the rows their
    // pictures.
    EXPECT_TRUE(shows(3, colourOf(3)));
    EXPECT_TRUE(shows(1, colourOf(1)));
}

TEST_F(ProjectsTest, AResultForAPositionThatMovedNeverLandsOnAnotherRow) {
    // The first build's requests were made while "En" stood at index 0 and "Tre" at index 2. After
    // the deletion "To" is at 0 and "Tre" at 1, so a late result placed by its old index would hit
    // the wrong row or none.
    screen()->openProjects();
    // "En" goes while its thumbnail and that of "Tre" are still loading: "To" now stands where
    // "En" stood, "Tre" where nothing stands any more.
    movra()->projectStore().deleteProject(1);
    screen()->openProjects();
    ASSERT_TRUE(framesUntil([&] { return !loading(); }, 400));
    ASSERT_EQ(screen()->films()->count(), 2);
    // "To" never asks for a thumbnail, so an address here could only come from another film's
    // result.
    EXPECT_TRUE(thumbOf(2).isEmpty());
    EXPECT_TRUE(shows(3, colourOf(3)));
}
