#include "core/LoopbackListener.h"
#include "core/StudioServer.h"
#include "ui/ShownPicture.h"
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "movra/Movra.h"
#include "movra/MovraInspiration.h"
#include "movra/MovraIntro.h"
#include "platform/Clip.h"
#include "platform/HttpClient.h"
#include "platform/NativeVideoSurface.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <memory>

using vidora::test::LoopbackListener;
using vidora::test::StudioServer;

// The tips page against the real vidora-server on loopback (or a listener of the test), with
// real HTTP and real film playback.
class InspirationTest : public StudioFixture {
protected:
    // The base class runs first because it prepares the platform that this test then changes.
    // platform.http gets a plain pointer; the client stays owned by network, so it must be set
    // before a test starts the studio.
    void SetUp() override {
        StudioFixture::SetUp();
        network = std::make_unique<QtHttpClient>();
        platform.http = network.get();
    }
    // The reverse order of SetUp(): the base class tears down while platform.http still points to
    // a living client. Resetting network first would leave that pointer dangling during the
    // teardown.
    void TearDown() override {
        StudioFixture::TearDown();
        network.reset();
    }

    // Starts the studio against base and opens the tips page from the start page.
    void openAgainst(const QString& base) {
        platform.serverBase = base;
        startToIntro();
        tap(movra()->mcIntro->btnInspiration);
        ASSERT_TRUE(runUntil([&] { return page()->isVisible(); }));
    }
    void openOnServer(const QStringList& extraArgs = {}) {
        server = std::make_unique<StudioServer>(extraArgs);
        ASSERT_TRUE(server->ok()) << server->error().toStdString();
        openAgainst(server->base());
        ASSERT_TRUE(runUntil([&] { return listed(); })) << server->operatorLog().toStdString();
        // The load queue keeps the page untouchable while it brings the thumbnails.
        ASSERT_TRUE(runUntil([&] { return thumbnailsDone(); }));
        frames(2);
    }
    // Network events and display frames until pred holds, bounded in real time.
    bool runUntil(const std::function<bool()>& pred, int boundMs = 20'000) {
        QElapsedTimer elapsed;
        elapsed.start();
        while (!pred() && elapsed.elapsed() < boundMs) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            frames(1);
        }
        return pred();
    }
    bool listed() { return !page()->films().empty() && !movra()->waitOverlay().shown(); }
    bool thumbnailsDone() { return !movra()->loadQueue().loading() && movra()->loadQueue().waiting() == 0; }
    MovraInspiration* page() { return movra()->mcInspiration; }
    UtilFilmPlayer* film() { return page()->film(); }
    // The button that the list shows for the film, nullptr when it shows none.
    ButtonTouch* filmButton(int id) { return buttonWith(page()->mcContent, id); }
    // The films the list shows, top to bottom.
    std::vector<int> visibleFilms() {
        std::vector<std::pair<double, int>> shown;
        for (ButtonTouch* button : identifiedButtons(page()->mcContent))
            if (button->isVisible()) shown.emplace_back(button->y(), button->identifier().toInt());
        std::sort(shown.begin(), shown.end());
        std::vector<int> ids;
        for (const auto& [y, id] : shown)
            ids.push_back(id);
        return ids;
    }
    // What the film's button shows as its thumbnail.
    QImage shownThumbnail(int id) { return shownPicture(*host, filmButton(id)->mcIMG); }
    QString text(QQuickItem* item) { return item->property("text").toString(); }
    void playFilm(int id) {
        tap(filmButton(id));
        ASSERT_TRUE(runUntil([&] { return film()->stat() == "playing" && !movra()->waitOverlay().shown(); }))
            << film()->stat().toStdString();
    }
    // A content folder with copies of the shipped films and thumbnails and the given manifest.
    QString contentWith(const QByteArray& manifest) {
        const QString dir = vidora::test::freshDir("content");
        const QString shipped = QStringLiteral(VIDORA_SOURCE_DIR "/server/content");
        for (const char* folder : {"films", "thumbs"}) {
            QDir().mkpath(dir + "/" + folder);
            for (const QString& name : QDir(shipped + "/" + folder).entryList(QDir::Files))
                QFile::copy(shipped + "/" + folder + "/" + name, dir + "/" + folder + "/" + name);
        }
        QFile file(dir + "/manifest.json");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(manifest);
        return dir;
    }
    static QByteArray film(int id, const char* category, const char* path) {
        return QStringLiteral(
                   R"({"ID":%1,"category":"%2","title":"Film %1","text":"Om film %1","thumb":"thumbs/studie.jpg",)"
                   R"("nativeURL":"%3","nonNativeURL":"%3","infoURL":""})")
            .arg(id)
            .arg(category, path)
            .toUtf8();
    }

    std::unique_ptr<QtHttpClient> network;
    // Stays null in the tests that use a LoopbackListener. TearDown() does not reset it, so the
    // server outlives the studio that talks to it and goes with the fixture.
    std::unique_ptr<StudioServer> server;
};

// The shipped content has six films, two for each category in the order of their ids. The test
// walks through the categories twice: first for the list, heading and tab, then for the pictures.
TEST_F(InspirationTest, TheListComesInItsCategoriesWithTheGuideAndThumbnails) {
    openOnServer();
    ASSERT_EQ(page()->films().size(), 6u);
    EXPECT_EQ(page()->selectedCategory(), 0);
    EXPECT_EQ(page()->btnCategory1->state(), "active");
    EXPECT_EQ(page()->btnCategory1->title(), "Godt i gang");
    EXPECT_EQ(page()->btnCategory2->title(), "Tips & Tricks");
    EXPECT_EQ(page()->btnCategory3->title(), "Film-lege");
    EXPECT_EQ(page()->btnMoreInfo->title(), "FLERE FILM & MATERIALER");
    EXPECT_TRUE(page()->mcGuide->isVisible());
    EXPECT_EQ(text(page()->tHead), "Godt i gang");
    EXPECT_FALSE(page()->mcBar->isVisible());
    EXPECT_EQ(visibleFilms(), (std::vector<int>{1, 2}));
    EXPECT_EQ(filmButton(1)->y(), 0);
    EXPECT_EQ(filmButton(2)->y(), 130);
    EXPECT_EQ(filmButton(1)->title(), "Hvad er stop motion?");

    // What one category must show. The cases run 1, 2, 0, so each tap changes the category and the
    // way back to the first one is covered as well. The headings differ in spelling from the
    // button titles, as in "Film-lege" and "Filmlege".
    struct Case {
        int index;
        std::vector<int> films;
        const char* head;
    };
    for (const Case& c : std::vector<Case>{
             {1, {3, 4}, "Tips & tricks"}, {2, {5, 6}, "Filmlege"}, {0, {1, 2}, "Godt i gang"}}) {
        tap(c.index == 0 ? page()->btnCategory1 : c.index == 1 ? page()->btnCategory2 : page()->btnCategory3);
        EXPECT_EQ(visibleFilms(), c.films) << c.index;
        EXPECT_EQ(text(page()->tHead), c.head);
        // Each category owns eight frames of the tab: index 2 starts at 1 + 16 = 17 and rests at 8
        // + 16 = 24. The ten frames shown below are more than the seven steps between them, so a
        // tab that failed to stop would have left its range.
        EXPECT_EQ(page()->mcFaner->currentFrame(), 1 + 8 * c.index);
        frames(10);
        EXPECT_EQ(page()->mcFaner->currentFrame(), 8 + 8 * c.index) << "the tab stays on its own frames";
        // Rows count from the top for each category: film 4 is fourth in the whole list but second
        // here, so it stands at 130.
        EXPECT_EQ(filmButton(c.films[1])->y(), 130);
    }

    // The taps above came after the wait in openOnServer(), so the queue is awaited again before
    // pictures are compared.
    ASSERT_TRUE(runUntil([&] { return thumbnailsDone(); }));
    for (const MovraInspiration::FilmItem& item : page()->films())
        EXPECT_FALSE(item.thumbnail.isEmpty()) << item.id;
    // Each category's films show the thumbnails that the server sent.
    for (ButtonTouch* category : {page()->btnCategory2, page()->btnCategory3, page()->btnCategory1}) {
        tap(category);
        // The newly shown buttons get two frames to be drawn before their pictures are read.
        frames(2);
        for (const int id : visibleFilms()) {
            // filmList() and films() run in the same order, so the position of an id in the one is
            // the index in the other: film 3 is entry 2.
            const MovraInspiration::FilmItem& item = page()->films()[size_t(page()->filmList()->indexOf(id))];
            const QImage sent(QStringLiteral(VIDORA_SOURCE_DIR "/server/content/") +
                              item.data.value("thumb").toString());
            // Also catches a source picture that could not be read, since a null QImage has the
            // size 0 x 0. Comparing against it would say nothing about the page.
            ASSERT_EQ(sent.size(), QSize(160, 90)) << id;
            EXPECT_TRUE(showsPicture(shownThumbnail(id), sent)) << id;
        }
    }
}

// The page opens on the first category even when that one is empty; it does not move on to the
// first category that has films. The ids 1 and 2 sit in the third category here, which shows that
// the manifest's category decides and not the id.
TEST_F(InspirationTest, AListOfOnlyTheThirdCategoryLeavesTheFirstTwoEmptyWithTheirGuide) {
    const QByteArray manifest = "{\"films\":[" + film(1, "inspiration_category_3", "films/pixilation.mp4") +
                                "," + film(2, "inspiration_category_3", "films/stafet.mp4") + "]}";
    openOnServer({QStringLiteral("--content"), contentWith(manifest)});
    EXPECT_TRUE(visibleFilms().empty());
    EXPECT_TRUE(page()->mcGuide->isVisible());
    tap(page()->btnCategory2);
    EXPECT_TRUE(visibleFilms().empty());
    EXPECT_TRUE(page()->mcGuide->isVisible());
    EXPECT_EQ(text(page()->tHead), "Tips & tricks");
    tap(page()->btnCategory3);
    EXPECT_EQ(visibleFilms(), (std::vector<int>{1, 2}));
}

TEST_F(InspirationTest, AFilmFromTheServerPlaysWithItsProgressAndControls) {
    openOnServer();
    tap(filmButton(1));
    EXPECT_TRUE(movra()->waitOverlay().shown());
    EXPECT_EQ(text(page()->tVideoHead), "Hvad er stop motion?");
    EXPECT_FALSE(page()->mcGuide->isVisible());
    EXPECT_TRUE(page()->mcBar->isVisible());
    EXPECT_FALSE(page()->btnVideoLink->isVisible());
    EXPECT_EQ(filmButton(1)->state(), "active");
    ASSERT_TRUE(runUntil([&] { return film()->stat() == "playing" && !movra()->waitOverlay().shown(); }));
    EXPECT_EQ(page()->btnPlay->state(), "active");
    EXPECT_TRUE(page()->following());
    EXPECT_TRUE(film()->vidPlayer()->URL.endsWith("/_filmbrowser/films/stopmotion.mp4"));
    EXPECT_EQ(film()->bytTotal(),
              double(QFile(VIDORA_SOURCE_DIR "/server/content/films/stopmotion.mp4").size()));
    // A second or more into the film (a busy machine may show 00:01 too briefly to be seen).
    ASSERT_TRUE(runUntil([&] { return page()->timeText() >= "00:01" && page()->timeText() <= "00:09"; }));
    EXPECT_EQ(page()->durationText(), "00:09");
    EXPECT_GT(page()->mcDrag->x(), MovraInspiration::KNOB_MIN_X);
    EXPECT_EQ(page()->mcLoaded->width(), MovraInspiration::KNOB_MAX_X - MovraInspiration::KNOB_MIN_X);

    tap(page()->btnPlay);
    ASSERT_TRUE(runUntil([&] { return film()->stat() == "paused"; }));
    EXPECT_EQ(page()->btnPlay->state(), "inactive");
    EXPECT_FALSE(page()->following());
    tap(page()->btnPlay);
    ASSERT_TRUE(runUntil([&] { return film()->stat() == "playing"; }));
    EXPECT_EQ(page()->btnPlay->state(), "active");

    // The knob dragged to the middle seeks there when it is let go.
    const QPointF grip = page()->mcDrag->mapToItem(movra(), QPointF(10, 10));
    const QPointF middle = page()->mcBar->mapToItem(movra(), QPointF(35 + 221 + 10, 10));
    press(grip);
    movra()->pointer().move(middle);
    frames(4);
    release(middle);
    EXPECT_DOUBLE_EQ(page()->bar()->current(), 0.5);
    EXPECT_TRUE(runUntil([&] { return std::abs(film()->time() - film()->duration() / 2) < 0.6; }))
        << film()->time();

    tap(page()->btnStop);
    EXPECT_EQ(film()->stat(), "stopped");
    EXPECT_EQ(page()->mcDrag->x(), MovraInspiration::KNOB_MIN_X);
    EXPECT_EQ(page()->timeText(), "00:00");
    EXPECT_EQ(page()->mcLoaded->width(), 0);
    EXPECT_EQ(page()->btnPlay->state(), "inactive");
    tap(page()->btnPlay);
    ASSERT_TRUE(runUntil([&] { return film()->stat() == "playing"; }));
    EXPECT_LT(film()->time(), 2);
}

TEST_F(InspirationTest, FullScreenMovesTheControlsAndLeavingRestoresEveryElement) {
    openOnServer();
    // Without a film, full screen stays normal.
    tap(page()->btnFullScrn);
    EXPECT_FALSE(page()->fullScreen());
    EXPECT_EQ(page()->btnFullScrn->position(), QPointF(528, 463));

    // Film 5 has a link, so btnVideoLink is visible beforehand. With a film that lacks one, the
    // checks that every hidden element returns would fail for that button.
    tap(page()->btnCategory3);
    playFilm(5);
    EXPECT_TRUE(page()->btnVideoLink->isVisible());
    // The elements that full screen hides. btnPlay, btnFullScrn and mcBar are missing from the
    // list because they stay visible and move, which is checked by their positions. The same list
    // serves all three passes: gone, back after the tap, back after the film's end.
    std::vector<QQuickItem*> hidden = {page()->btnClose,     page()->mcMenu,       page()->btnCategory1,
                                       page()->btnCategory2, page()->btnCategory3, page()->btnMoreInfo,
                                       page()->tVideoHead,   page()->tVideoText,   page()->btnVideoLink,
                                       page()->btnStop,      page()->mcFaner,      page()->mcBG};
    tap(page()->btnFullScrn);
    ASSERT_TRUE(page()->fullScreen());
    EXPECT_EQ(page()->btnFullScrn->state(), "active");
    EXPECT_EQ(page()->btnFullScrn->position(), QPointF(928, 480));
    EXPECT_EQ(page()->btnPlay->position(), QPointF(830, 480));
    EXPECT_EQ(page()->mcBar->position(), QPointF(256, 542));
    // The film's rectangle, its container and the player's view must all agree on the full 1024 x
    // 576 stage; a container left at its old place would shift the picture.
    EXPECT_EQ(page()->myRect, QRect(0, 0, 1024, 576));
    EXPECT_EQ(page()->mcVideoContainer->position(), QPointF(0, 0));
    EXPECT_EQ(film()->vidPlayer()->view()->size(), QSizeF(1024, 576));
    for (QQuickItem* item : hidden)
        EXPECT_FALSE(item->isVisible()) << item->metaObject()->className();

    tap(page()->btnFullScrn);
    EXPECT_FALSE(page()->fullScreen());
    EXPECT_EQ(page()->btnFullScrn->state(), "inactive");
    EXPECT_EQ(page()->btnFullScrn->position(), QPointF(528, 463));
    EXPECT_EQ(page()->btnPlay->position(), QPointF(332, 463));
    EXPECT_EQ(page()->mcBar->position(), QPointF(273, 429));
    EXPECT_EQ(page()->myRect, page()->myRectMini);
    EXPECT_EQ(film()->vidPlayer()->view()->size(), QSizeF(page()->myRectMini.size()));
    for (QQuickItem* item : hidden)
        EXPECT_TRUE(item->isVisible()) << item->metaObject()->className();

    // A film that ends in full screen brings the normal page back.
    tap(page()->btnFullScrn);
    film()->seek(0.95);
    // No tap ends the film: "stopped" comes from playback reaching its end, and the page has to
    // leave full screen by itself. The checks that follow do not wait, so the layout must be back
    // by the time the stat is seen.
    ASSERT_TRUE(runUntil([&] { return film()->stat() == "stopped"; }));
    EXPECT_FALSE(page()->fullScreen());
    EXPECT_EQ(page()->btnPlay->position(), QPointF(332, 463));
    EXPECT_EQ(page()->btnPlay->state(), "inactive");
    EXPECT_EQ(page()->mcBar->position(), QPointF(273, 429));
    for (QQuickItem* item : hidden)
        EXPECT_TRUE(item->isVisible()) << item->metaObject()->className();
}

TEST_F(InspirationTest, TheWebPageButtonsPauseTheFilmAndOpenTheBrowser) {
    openOnServer();
    tap(page()->btnCategory3);
    playFilm(5);
    tap(page()->btnVideoLink);
    ASSERT_TRUE(runUntil([&] { return film()->stat() == "paused"; }));
    // Fatal, because the next line reads the first entry and an empty list has none.
    ASSERT_EQ(browser.opened().size(), 1u);
    // The guide's address is built under /_filmbrowser/ on the server, like the address of the
    // film itself.
    EXPECT_EQ(browser.opened()[0].toString(), server->base() + "/_filmbrowser/guides/pixilation.html");
    // The film must run again, or the pause after the next button would prove nothing.
    tap(page()->btnPlay);
    ASSERT_TRUE(runUntil([&] { return film()->stat() == "playing"; }));
    tap(page()->btnMoreInfo);
    ASSERT_TRUE(runUntil([&] { return film()->stat() == "paused"; }));
    ASSERT_EQ(browser.opened().size(), 2u);
    EXPECT_EQ(browser.opened()[1].toString(), server->base() + "/vidora/film") << "the server's web version";
}

TEST_F(InspirationTest, TheMoreFilmsButtonOpensTheGivenPage) {
    // Set before the studio starts. The given page then replaces the server's own /vidora/film
    // that the previous test sees.
    platform.moreInfoLink = QStringLiteral("https://kommune.example.net/film-i-skolen");
    openOnServer();
    tap(page()->btnMoreInfo);
    ASSERT_TRUE(runUntil([&] { return browser.opened().size() == 1; }));
    EXPECT_EQ(browser.opened()[0].toString(), "https://kommune.example.net/film-i-skolen");
}

TEST_F(InspirationTest, ASwipeOverTheListSelectsNothing) {
    openOnServer();
    const QPointF at = filmButton(1)->mapToItem(movra(), QPointF(100, 60));
    press(at);
    frames(1);
    for (const double dy : {20.0, 40.0, 20.0, 0.0}) {
        movra()->pointer().move(at + QPointF(0, dy));
        frames(1);
    }
    release(at);
    frames(20);
    EXPECT_EQ(page()->selectedIndex(), -1);
    EXPECT_EQ(film()->stat(), "notReady");
    EXPECT_FALSE(movra()->waitOverlay().shown());
}

TEST_F(InspirationTest, LeavingWhileAFilmPlaysStopsAndFreesItAndOpeningAgainAsksAnew) {
    openOnServer();
    tap(page()->btnCategory2); // film 3 is a tip
    playFilm(3);
    EXPECT_EQ(text(page()->tVideoHead), page()->films()[2].data.value("title").toString());
    tap(page()->btnClose);
    ASSERT_TRUE(runUntil(
        [&] { return movra()->currentPage() == Movra::Page::Intro && !movra()->waitOverlay().shown(); }));
    EXPECT_FALSE(page()->isVisible());
    EXPECT_TRUE(page()->films().empty());
    EXPECT_EQ(film()->vidPlayer(), nullptr);
    EXPECT_FALSE(page()->following());
    EXPECT_TRUE(page()->mcVideoContainer->childItems().isEmpty());

    tap(movra()->mcIntro->btnInspiration);
    ASSERT_TRUE(runUntil([&] { return listed(); }));
    EXPECT_EQ(page()->films().size(), 6u);
    EXPECT_EQ(server->operatorLog().count("POST /scripts/data.php"), 2);
}

TEST_F(InspirationTest, AListedFilmThatIsMissingEndsTheWaitWithTheAlert) {
    const QByteArray manifest = "{\"films\":[" + film(1, "inspiration_category_1", "films/stopmotion.mp4") +
                                "," + film(2, "inspiration_category_1", "films/studie.mp4") + "]}";
    const QString content = contentWith(manifest);
    openOnServer({QStringLiteral("--content"), content});
    // The film goes after the server has listed it.
    ASSERT_TRUE(QFile::remove(content + "/films/stopmotion.mp4"));
    tap(filmButton(1));
    ASSERT_TRUE(runUntil([&] { return movra()->alertOverlay().shown(); }));
    EXPECT_FALSE(movra()->waitOverlay().shown());
    EXPECT_EQ(movra()->alertOverlay().message(),
              "Kunne ikke loade fra serveren. Tjek at din tablet er på nettet.");
    movra()->alertOverlay().ok();
    // The rest of the page works.
    playFilm(2);
}

TEST_F(InspirationTest, WithTheServerStoppedTheAlertLeadsBackToThePreviousPage) {
    server = std::make_unique<StudioServer>();
    ASSERT_TRUE(server->ok());
    const QString base = server->base();
    server->stop();
    openAgainst(base);
    ASSERT_TRUE(runUntil([&] { return movra()->alertOverlay().shown(); }));
    EXPECT_FALSE(movra()->waitOverlay().shown());
    EXPECT_FALSE(alertCancelButton()->isVisible());
    EXPECT_EQ(movra()->alertOverlay().message(),
              "Kunne ikke loade fra serveren. Tjek at din tablet er på nettet.");
    movra()->alertOverlay().ok();
    ASSERT_TRUE(runUntil(
        [&] { return movra()->currentPage() == Movra::Page::Intro && !movra()->waitOverlay().shown(); }));
    EXPECT_FALSE(page()->isVisible());
    EXPECT_TRUE(movra()->mcIntro->isVisible());
}

TEST_F(InspirationTest, AnHtmlReplyGivesTheAlertAndLeadsBack) {
    LoopbackListener listener("<html><body>Fejl</body></html>", 200, "text/html");
    openAgainst(listener.base());
    ASSERT_TRUE(runUntil([&] { return movra()->alertOverlay().shown(); }));
    EXPECT_FALSE(movra()->waitOverlay().shown());
    ASSERT_FALSE(listener.received().empty());
    EXPECT_EQ(listener.received()[0].body, "action=filmbrowser");
    movra()->alertOverlay().ok();
    ASSERT_TRUE(runUntil([&] { return movra()->currentPage() == Movra::Page::Intro; }));
}

TEST_F(InspirationTest, ThumbnailsThatFailShowTheErrorPictureAndTheFilmsStaySelectable) {
    // The listener answers every address with the list, so no thumbnail is a picture.
    LoopbackListener listener("{\"success\":true,\"list\":[" +
                              film(7, "inspiration_category_1", "films/x.mp4") + "]}");
    openAgainst(listener.base());
    ASSERT_TRUE(runUntil([&] { return listed() && thumbnailsDone(); }));
    ASSERT_NE(filmButton(7), nullptr);
    EXPECT_FALSE(page()->films().at(0).thumbnail.isEmpty());
    EXPECT_TRUE(showsPicture(shownThumbnail(7), movra()->projectStore().errorThumb()));
    tap(filmButton(7));
    EXPECT_EQ(page()->selectedIndex(), 0);
    ASSERT_TRUE(runUntil([&] { return movra()->alertOverlay().shown(); }));
    EXPECT_FALSE(movra()->waitOverlay().shown());
}

TEST_F(InspirationTest, OnTheNativeSurfaceAFilmPlaysAndFillsTheScreen) {
    video.setNativeSurfaceAvailable(true);
    openOnServer();
    playFilm(2);
    StreamVideoNative* player = film()->nativePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(page()->mcVideoContainer->isVisible());
    EXPECT_EQ(player->surface()->rect(),
              QRectF(StreamVideoNative::getVideoRect(1024, 576, page()->myRectMini)));
    tap(page()->btnFullScrn);
    EXPECT_EQ(player->surface()->rect(), QRectF(0, 0, 1024, 576));
    EXPECT_EQ(movra()->property("videoHole").toRectF(), QRectF(0, 0, 1024, 576));
    tap(page()->btnFullScrn);
    EXPECT_EQ(player->surface()->rect(),
              QRectF(StreamVideoNative::getVideoRect(1024, 576, page()->myRectMini)));
    tap(page()->btnClose);
    ASSERT_TRUE(runUntil(
        [&] { return movra()->currentPage() == Movra::Page::Intro && !movra()->waitOverlay().shown(); }));
    EXPECT_EQ(film()->nativePlayer(), nullptr);
}
