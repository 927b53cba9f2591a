// The project store on a fresh storage folder: its list, its projects, their frames and
// thumbnails, checked by the store's signals and answers and by the files it leaves.
#include "ModelFixture.h"
#include "core/ProjectRecords.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTimeZone>

using namespace vidora::test;

namespace {

constexpr QSize FRAME_SIZE{1024, 576};

// Adds to the model fixture a record of the thumbnails that arrive. The connections belong to the
// store made in SetUp(), so after a restart() the new store would report nothing to this list.
class ProjectStoreTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        QObject::connect(store.get(), &ProjectStore::thumbnailLoaded, store.get(),
                         [this](int imageId, const QImage&) { thumbnails.push_back(imageId); });
        // Closing a film empties the list, so thumbnails of the film before never mix with those
        // of the next.
        QObject::connect(store.get(), &ProjectStore::projectClosed, store.get(),
                         [this] { thumbnails.clear(); });
    }
    // The last frame of the current film as the store loads it; null when none arrives.
    QImage lastFrame() {
        QImage frame;
        // The callback writes to a local variable, so the queue must be served before this
        // function returns. Without a picture the image stays null.
        store->loadLastFrame([&](const QImage& picture) { frame = picture; });
        queue.serveAll();
        return frame;
    }
    QStringList reported() const { return host.errors; }

    // The thumbnails of the current film that arrived since it became current, in order.
    std::vector<int> thumbnails;
};

} // namespace

TEST_F(ProjectStoreTest, FirstStartHasNoFilmsAndTheFirstIsAnimation1) {
    start();
    EXPECT_TRUE(store->getProjects().isEmpty());
    EXPECT_EQ(store->createNewProject(), 1);
    EXPECT_EQ(store->getProjects().at(0).toObject().value("title").toString(), "animation 1");
    EXPECT_EQ(storedList().size(), 1);
    EXPECT_EQ(store->createNewProject("Min film", 6), 2);
    const QJsonObject second = storedList().at(1).toObject();
    EXPECT_EQ(second.value("title").toString(), "Min film");
    EXPECT_EQ(second.value("fps").toInt(), 6);
    EXPECT_EQ(store->currentProjectIndex(), -1); // creating does not select
}

TEST_F(ProjectStoreTest, OlderObjectFormOpensInItsOrderAndIsWrittenAsAnArray) {
    // "p9" stands before "p1" in the file, so a reader that sorts the keys would put film 1 first.
    // Film 1 has no "fps", and its timeline 2, 1 is not in id order.
    put("projects.json", R"({"p9":{"id":9,"fps":6,"title":"Ni","bgtrackID":0,"timeline":[]},)"
                         R"("p1":{"id":1,"title":"Et","bgtrackID":0,"timeline":[2,1]}})");
    writeFrames(1, {1, 2}, FRAME_SIZE);
    start();
    ASSERT_EQ(store->getProjects().size(), 2);
    EXPECT_EQ(store->getProjects().at(0).toObject().value("id").toInt(), 9);
    EXPECT_EQ(stored("projects.json").at(0), '{'); // untouched until the first change
    QSignalSpy setUp(store.get(), &ProjectStore::projectSetUp);
    open(1);
    EXPECT_EQ(setUp.count(), 1);
    EXPECT_EQ(thumbnails, (std::vector<int>{2, 1}));
    EXPECT_EQ(timing.FPS(), 12); // no "fps": played at 12
    store->setCurrentProjectTitle("Et igen");
    const QJsonArray list = storedList();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(stored("projects.json").at(0), '[');
    EXPECT_EQ(list.at(0).toObject().value("id").toInt(), 9);
    // The rate missing from the old record is stored as 12 once the list is written.
    EXPECT_EQ(list.at(1).toObject().value("fps").toInt(), 12);
    EXPECT_EQ(list.at(1).toObject().value("title").toString(), "Et igen");
}

TEST_F(ProjectStoreTest, AnUndecodableListIsKeptAsideBeforeAnythingReplacesIt) {
    // The text breaks off inside the second record. The first is complete, but the list as a whole
    // does not decode, so no film is taken from it.
    const QByteArray broken = R"([{"id":1,"title":"Vores film","timeline":[1,2,3]},{"id":2,)";
    put("projects.json", broken);
    start();
    EXPECT_TRUE(store->getProjects().isEmpty());
    EXPECT_TRUE(reported().join("\n").contains("projects.json")) << reported().join("\n").toStdString();
    const QString aside = store->setAsideFile();
    ASSERT_TRUE(aside.startsWith("projects-unreadable-")) << aside.toStdString();
    EXPECT_EQ(stored(aside), broken);
    // The new film replaces projects.json, and the copy made at the start is then the one place
    // that still holds the old text.
    store->createNewProject();
    EXPECT_EQ(storedList().size(), 1);
    EXPECT_EQ(stored(aside), broken);
}

TEST_F(ProjectStoreTest, AListThatCannotBeSetAsideIsNotOverwritten) {
    const QByteArray broken = "{\"1\":{\"id\":1,";
    put("projects.json", broken);
    // Every name the copy could take in the first minute is taken by a folder.
    const qint64 first = 1'800'000'000'000;
    clock.setEpochMs(first);
    // A name carries the UTC time to the second, and further tries add -2, -3 and so on up to
    // MAX_ASIDE_NAMES. Blocking sixty seconds of names keeps the test valid if the clock moves on
    // during the start.
    for (int second = 0; second < 60; ++second) {
        const QString stamp = QDateTime::fromMSecsSinceEpoch(first + second * 1000, QTimeZone::utc())
                                  .toString("yyyyMMdd-HHmmss");
        QDir(dir).mkpath("projects-unreadable-" + stamp + ".json");
        for (int n = 2; n <= ProjectStore::MAX_ASIDE_NAMES; ++n)
            QDir(dir).mkpath("projects-unreadable-" + stamp + "-" + QString::number(n) + ".json");
    }
    start();
    EXPECT_TRUE(store->setAsideFile().isEmpty());
    store->createNewProject();
    // With no copy set aside, the damaged file is the only trace of the user's films, so creating
    // a film must not write over it.
    EXPECT_EQ(stored("projects.json"), broken);
    EXPECT_EQ(store->getProjects().size(), 1); // the session goes on in memory
}

TEST_F(ProjectStoreTest, DeletingProjects) {
    put("projects.json",
        QJsonDocument(QJsonArray{record(2, "To", {}), record(5, "Fem", ints({1})), record(6, "Seks", {})})
            .toJson());
    writeFrames(5, {1}, FRAME_SIZE);
    writeFrames(6, {1}, FRAME_SIZE);
    start();
    open(5);
    QSignalSpy closed(store.get(), &ProjectStore::projectClosed);
    QSignalSpy selected(store.get(), &ProjectStore::projectSelected);
    std::vector<std::pair<bool, int>> sounds; // (a recording, the background track)
    QObject::connect(store.get(), &ProjectStore::currentSoundsChanged, store.get(),
                     [&](const std::optional<QByteArray>& recording, int track) {
                         sounds.emplace_back(recording.has_value(), track);
                     });
    // A project before the current one: the same project stays current.
    store->deleteProject(2);
    // Film 5 moves from index 1 to 0 when film 2 goes. The index has to follow the film, or film 6
    // would become the current one.
    EXPECT_EQ(store->currentProjectIndex(), 0);
    EXPECT_EQ(store->getCurrentProjectTitle(), "Fem");
    EXPECT_EQ(closed.count(), 0);
    // The highest: its folder goes, and the next new project gets its id without its files.
    store->deleteProject(6);
    EXPECT_FALSE(QDir(dir + "/project6").exists());
    // The highest id left is 5, so 6 is given out again. A folder left behind by the old film 6
    // would lend its pictures to the new one.
    EXPECT_EQ(store->createNewProject(), 6);
    EXPECT_FALSE(QDir(dir + "/project6").exists());
    store->deleteProject(6);
    EXPECT_EQ(closed.count(), 0);
    // The current one: the views are told to clear, none is current and it has no sounds.
    store->deleteProject(5);
    EXPECT_FALSE(QDir(dir + "/project5").exists());
    EXPECT_EQ(closed.count(), 1);
    ASSERT_FALSE(sounds.empty());
    // Only the first report is checked, because the film made in place of the deleted one may
    // report its own sounds after it.
    EXPECT_EQ(sounds.front(), std::make_pair(false, 0));
    // It was the only one: a new "animation 1" is made and selected.
    ASSERT_EQ(store->getProjects().size(), 1);
    EXPECT_EQ(store->getProjects().at(0).toObject().value("title").toString(), "animation 1");
    // The one selection came from the store itself, during the delete. The set-up is a separate
    // step, which the test takes next.
    EXPECT_EQ(selected.count(), 1);
    store->setUpSelectedProject();
    queue.serveAll();
    EXPECT_EQ(store->currentProjectIndex(), 0);
    EXPECT_TRUE(thumbnails.empty());
    EXPECT_TRUE(lastFrame().isNull());
    EXPECT_EQ(storedList().size(), 1);
}

TEST_F(ProjectStoreTest, FrameRateSetsTheTimingConstants) {
    start();
    // A rate change needs a film to belong to, so the timing stays at 12.
    store->updateCurrentProjectFPS(6); // no current project: nothing happens
    EXPECT_EQ(timing.FPS(), 12);
    open(store->createNewProject());
    struct Case {
        int fps, msf, maxFrames;
    };
    // The frame time is 1000 / fps rounded to whole milliseconds: 6 gives 166.7 and so 167, 12
    // gives 83.3 and so 83. The frame limit is 90 times the rate, as in 6 * 90 = 540.
    for (const Case c : {Case{6, 167, 540}, Case{1, 1000, 90}, Case{4, 250, 360}, Case{12, 83, 1080}}) {
        store->updateCurrentProjectFPS(c.fps);
        EXPECT_EQ(timing.MSF(), c.msf);
        EXPECT_EQ(timing.MAX_NUM_FRAMES(), c.maxFrames);
        EXPECT_EQ(store->getCurrentProjectFPS(), c.fps);
        EXPECT_EQ(storedList().at(0).toObject().value("fps").toInt(), c.fps);
    }
}

TEST_F(ProjectStoreTest, OpeningAProjectLoadsItsThumbnailsInOrderAndTheLastFrameAsOnion) {
    put("projects.json", QJsonDocument(QJsonArray{record(1, "Film", ints({3, 1, 2}))}).toJson());
    writeFrames(1, {1, 2, 3}, FRAME_SIZE);
    start();
    QSignalSpy selected(store.get(), &ProjectStore::projectSelected);
    QSignalSpy reselected(store.get(), &ProjectStore::projectReselected);
    open(1);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(thumbnails, (std::vector<int>{3, 1, 2}));
    const QImage onion = lastFrame();
    ASSERT_EQ(onion.size(), FRAME_SIZE);
    // Frame 2 was painted with hue 74. JPEG does not keep colours exactly, hence the tolerance of
    // 3.
    EXPECT_NEAR(onion.pixelColor(500, 300).hue(), hueOf(2).hue(), 3); // frame 2 is last
    // Selecting it again loads nothing again.
    store->selectProject(1);
    EXPECT_EQ(reselected.count(), 1);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(queue.waiting(), 0);
    EXPECT_EQ(thumbnails, (std::vector<int>{3, 1, 2}));
}

TEST_F(ProjectStoreTest, FramesMissingFromStorageShowErrorThumbsAndNoOnion) {
    put("projects.json", QJsonDocument(QJsonArray{record(1, "Film", ints({1, 2}))}).toJson());
    // Frame 1 has no files at all, and frame 2 has only a thumbnail that does not decode. Both
    // cases must end in the same error picture, with neither frame skipped.
    put("project1/thmb2.jpg", "not a picture");
    start();
    std::vector<QImage> shown;
    QObject::connect(store.get(), &ProjectStore::thumbnailLoaded, store.get(),
                     [&](int, const QImage& thumb) { shown.push_back(thumb); });
    open(1);
    EXPECT_EQ(thumbnails, (std::vector<int>{1, 2}));
    ASSERT_EQ(shown.size(), 2u);
    for (const QImage& thumb : shown)
        EXPECT_EQ(thumb, store->errorThumb());
    EXPECT_TRUE(lastFrame().isNull());
    EXPECT_TRUE(store->getTimelineURLs()[0].url.isEmpty());
}

TEST_F(ProjectStoreTest, LateThumbnailsOfAnotherProjectDoNotLand) {
    put("projects.json",
        QJsonDocument(QJsonArray{record(1, "En", ints({1, 2, 3, 4})), record(2, "To", ints({1}))}).toJson());
    writeFrames(1, {1, 2, 3, 4}, FRAME_SIZE);
    writeFrames(2, {1}, FRAME_SIZE);
    start();
    store->selectProject(1);
    store->setUpSelectedProject();
    // Two thumbnails in, the other project is chosen.
    queue.serve(2);
    // An assertion, since the rest proves something only if the switch happens midway through film
    // 1's loads.
    ASSERT_EQ(thumbnails, (std::vector<int>{1, 2}));
    open(2);
    // open(2) serves everything that waits, including what film 1 still had in the queue. Its
    // frames 3 and 4 must not show up beside the single thumbnail of film 2.
    EXPECT_EQ(thumbnails, (std::vector<int>{1}));
    EXPECT_EQ(store->getCurrentProjectTitle(), "To");
}

TEST_F(ProjectStoreTest, ProjectListThumbnailsFollowTheirProject) {
    put("projects.json", QJsonDocument(QJsonArray{record(1, "En", ints({1})), record(2, "To", ints({1})),
                                                  record(3, "Tre", ints({1}))})
                             .toJson());
    writeFrames(1, {1}, FRAME_SIZE);
    writeFrames(2, {1}, FRAME_SIZE);
    writeFrames(3, {1}, FRAME_SIZE);
    start();
    std::vector<std::pair<int, bool>> results;
    auto collect = [&](int position, const std::optional<QImage>& thumb) {
        results.emplace_back(position, thumb.has_value());
    };
    // The second argument is the place in the film list at the time of asking; each film has a
    // frame 1, so all three loads could succeed.
    store->loadThumbnail(1, 0, collect);
    store->loadThumbnail(1, 1, collect);
    store->loadThumbnail(1, 2, collect);
    store->deleteProject(1); // project 2 moves to position 0, project 3 to 1
    // Film 2 sat at position 0 by now, so its delete moves film 3 there as well.
    store->deleteProject(2);
    queue.serveAll();
    // Only film 3 answers, with position 0 although it was asked for at 2. The deleted films get
    // no answer, as theirs would land on another film's entry.
    EXPECT_EQ(results, (std::vector<std::pair<int, bool>>{{0, true}}));
}

TEST_F(ProjectStoreTest, TimelineOperationsSaveAndKeepTheFiles) {
    put("projects.json", QJsonDocument(QJsonArray{record(1, "Film", ints({1, 2, 3}))}).toJson());
    writeFrames(1, {1, 2, 3}, FRAME_SIZE);
    start();
    open(1);
    ASSERT_TRUE(store->deleteFrameByID(3));
    EXPECT_TRUE(stored("project1/img3.jpg").isEmpty());
    EXPECT_TRUE(stored("project1/thmb3.jpg").isEmpty());
    // With frame 3 gone the highest id is 2, so 3 is free again.
    EXPECT_EQ(store->getNewImgID(), 3);
    // The 0 is the position to insert after, so 9 comes right behind frame 1.
    ASSERT_TRUE(store->addNewImageID(9, 0));
    EXPECT_EQ(toVector(storedList().at(0).toObject().value("timeline").toArray()),
              (std::vector<int>{1, 9, 2}));
    // Frame 9 is in the timeline but has no file yet: listing a frame and storing its picture are
    // separate steps.
    EXPECT_FALSE(store->getImageByteArrayByID(9).has_value());
    const std::optional<QByteArray> two = store->getImageByteArrayByID(2);
    ASSERT_TRUE(two.has_value());
    ASSERT_TRUE(store->saveImageJpeg(9, *two));
    EXPECT_EQ(stored("project1/img9.jpg"), *two);
    const auto urls = store->getTimelineURLs();
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[1].id, 9);
    EXPECT_TRUE(urls[1].url.startsWith("file:"));
    // A list that cannot be saved leaves the timeline as it was.
    QFile::remove(dir + "/projects.json");
    // A folder under the list's name makes the write fail whatever the file permissions are.
    QDir(dir).mkdir("projects.json");
    EXPECT_FALSE(store->addNewImageID(10));
    // The failed call must take 10 out of memory again, or the timeline would show a frame that
    // the stored list does not know.
    EXPECT_EQ(toVector(store->getCurrentProjectTimeline()), (std::vector<int>{1, 9, 2}));
}
