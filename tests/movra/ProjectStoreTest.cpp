/*
 * Checks the project list on two levels. The first tests call the JSON functions alone, for
 * reading, writing, new ids and timeline edits. The later ones run the store inside the studio, on
 * a storage folder filled before startToIntro, and compare the list in memory, the files on disk
 * and the views. Selecting a project loads its pictures over several frames, so those tests wait
 * for loaded() before they look at the strip or the onion skin.
 */
#include "ui/StudioFixture.h"

#include "model/ProjectStore.h"
#include "model/ProjectStoreJson.h"
#include "movra/Movra.h"
#include "movra/MovraRecImage.h"
#include "movra/MovraTimeline.h"
#include "movra/MovraUtilLoad.h"
#include "movra/MovraUtilWait.h"
#include "platform/JpegCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QTimeZone>

namespace {

QJsonArray ints(std::initializer_list<int> values) {
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

std::vector<int> toVector(const QJsonArray& array) {
    std::vector<int> values;
    for (const QJsonValue& v : array)
        values.push_back(v.toInt());
    return values;
}

// Builds one project record as it stands in projects.json. The background track is 0 in each, and
// the rate is 12 unless a test gives another.
QJsonObject record(int id, const QString& title, const QJsonArray& timeline, int fps = 12) {
    return {{"id", id}, {"fps", fps}, {"title", title}, {"bgtrackID", 0}, {"timeline", timeline}};
}

} // namespace

// The rules of the list without files.

TEST(ProjectStoreJsonTest, ReadsBothFormsAndRefusesEverythingElse) {
    // The ids are expected in reading order, and stay empty for text that is refused.
    struct Case {
        const char* text;
        bool ok;
        std::vector<int> ids;
    };
    // Empty or blank text is an empty list and not an error. The keys with an escape, a comma and
    // a brace check that the members are split by JSON rules and not by searching for characters.
    const Case cases[] = {
        {"", true, {}},
        {"  \n", true, {}},
        {R"([{"id":2},{"id":5},{"id":3}])", true, {2, 5, 3}},
        // The older object form keeps the order of its members, not the sorted one.
        {R"({"zeta":{"id":4},"10":{"id":1},"alpha":{"id":7},"2":{"id":2}})", true, {4, 1, 7, 2}},
        {R"( {"b\u0041":{"id":9},"a,}":{"id":8},"n":{"id":3,"t":{"x":[1,{"y":"}"}]}}})", true, {9, 8, 3}},
        {R"([{"id":1},)", false, {}},
        {"{\"a\":{\"id\":1}", false, {}},
        {"42", false, {}},
        {"\"projects\"", false, {}},
        {"\xFF\xFE garbage", false, {}},
    };
    for (const Case& c : cases) {
        const ProjectStoreJson::Parsed parsed = ProjectStoreJson::parse(QByteArray(c.text));
        EXPECT_EQ(parsed.ok, c.ok) << c.text;
        // An error text is present exactly when the parse fails.
        EXPECT_EQ(parsed.error.isEmpty(), c.ok) << c.text;
        std::vector<int> ids;
        for (const QJsonValue& v : parsed.list)
            ids.push_back(v.toObject().value("id").toInt());
        EXPECT_EQ(ids, c.ids) << c.text;
    }
}

TEST(ProjectStoreJsonTest, DamagedFilesNeverLoseOrInventMembers) {
    // Every cut and a fixed series of byte changes of an object-form file: whatever decodes gives
    // exactly the members the decoder saw, in a list of project records.
    const QByteArray sample = R"({"b":{"id":2,"t":"x\"}{,"},"a\u0062":{"id":1,"timeline":[1,[2,{"q":"]"}]]},)"
                              R"( "c" : {"id":3} ,"d":{"id":4,"title":"æ"}})";
    std::vector<QByteArray> texts;
    // The upper bound is included, so the cuts run from the empty text to the whole sample.
    for (qsizetype n = 0; n <= sample.size(); ++n)
        texts.push_back(sample.left(n));
    // The seed is fixed and the unsigned arithmetic wraps in a defined way, so each run tests the
    // same texts and a failure can be repeated.
    quint32 seed = 12345;
    const char alphabet[] = "{}[]\",:\\ 0aé";
    for (int i = 0; i < 3000; ++i) {
        QByteArray text = sample;
        // Makes one, two or three changes: i = 0 gives one, i = 1 gives two, i = 2 gives three,
        // and i = 3 starts again at one.
        for (int k = 0; k < 1 + i % 3; ++k) {
            seed = seed * 1664525u + 1013904223u;
            // The remainder picks the position and the upper bits pick the character. The - 1
            // leaves out the terminating zero of the alphabet. In UTF-8 the é takes two bytes, so
            // half a character can land in the text as well.
            text[qsizetype(seed % quint32(text.size()))] = alphabet[(seed >> 16) % (sizeof alphabet - 1)];
        }
        texts.push_back(text);
    }
    for (const QByteArray& text : texts) {
        const ProjectStoreJson::Parsed parsed = ProjectStoreJson::parse(text);
        // Refused texts are skipped, as are those that no longer start as an object, because the
        // comparison below counts the members of an object. If changes make two keys equal, Qt
        // keeps one member, and the list has to agree.
        if (!parsed.ok || !text.trimmed().startsWith('{')) continue;
        EXPECT_EQ(parsed.list.size(), QJsonDocument::fromJson(text).object().size()) << text.constData();
    }
}

TEST(ProjectStoreJsonTest, WritesWhatQtsWriterWrites) {
    const QByteArray sample =
        QStringLiteral(R"([{"id":1,"fps":12,"title":"Søren \"æ\" \\ \n\t\u0001\u001f 🎬",)"
                       R"("bgtrackID":0,"timeline":[1,2,30000,-4,2147483648,1.5,0.1,1e300]},)"
                       R"({"id":2,"x":null,"y":true,"z":false,"n":{"a":[],"b":{}},"title":""}])")
            .toUtf8();
    const QJsonArray list = QJsonDocument::fromJson(sample).array();
    // Without this check a sample that failed to decode would give an empty list, and the
    // comparison below would pass without testing anything.
    ASSERT_EQ(list.size(), 2);
    // The bytes have to match exactly, including escapes, control characters, an emoji, a number
    // just above the int range, fractions and empty containers.
    EXPECT_EQ(ProjectStoreJson::serialize(list), QJsonDocument(list).toJson(QJsonDocument::Compact));
    EXPECT_EQ(ProjectStoreJson::serialize({}), "[]");
}

TEST(ProjectStoreJsonTest, WritesCompactUtf8) {
    const QJsonArray list{record(1, QStringLiteral("Søren og æblet"), ints({1, 2}))};
    const QByteArray text = ProjectStoreJson::serialize(list);
    EXPECT_FALSE(text.contains('\n'));
    EXPECT_TRUE(text.contains(QStringLiteral("Søren og æblet").toUtf8()));
    EXPECT_EQ(ProjectStoreJson::parse(text).list, list);
}

TEST(ProjectStoreJsonTest, IdsAndTimelineEdits) {
    EXPECT_EQ(ProjectStoreJson::nextProjectId({}), 1);
    // The new id is one above the highest, wherever that stands: 2, 5, 3 gives 6. Neither the last
    // id nor the number of records would do.
    EXPECT_EQ(
        ProjectStoreJson::nextProjectId(QJsonArray{record(2, "", {}), record(5, "", {}), record(3, "", {})}),
        6);
    EXPECT_EQ(ProjectStoreJson::nextImageId({}), 1);
    EXPECT_EQ(ProjectStoreJson::nextImageId(ints({1, 2})), 3);
    EXPECT_EQ(ProjectStoreJson::nextImageId(ints({3, 7, 5})), 8);
    // The second argument is a position and not an id: 9 goes in after position 1, which holds 7.
    // Position 2 is the last one, so there it is appended.
    EXPECT_EQ(toVector(ProjectStoreJson::insertAfter(ints({4, 7, 8}), 1, 9)), (std::vector<int>{4, 7, 9, 8}));
    EXPECT_EQ(toVector(ProjectStoreJson::insertAfter(ints({4, 7, 8}), 2, 9)), (std::vector<int>{4, 7, 8, 9}));
    // Removes each occurrence of the id and not just the first.
    EXPECT_EQ(toVector(ProjectStoreJson::without(ints({1, 2, 3, 2}), 2)), (std::vector<int>{1, 3}));
}

// The store in the running studio.

class ProjectStoreTest : public StudioFixture {
protected:
    // Reads the file itself, so a test sees what was saved and not what the store holds in memory.
    // A file that does not decode gives an empty list.
    QJsonArray storedList() { return QJsonDocument::fromJson(readStorageFile("projects.json")).array(); }

    // A project folder with real frame and thumbnail files for the ids.
    void writeFrames(int projectId, const std::vector<int>& imageIds) {
        JpegCodec codec;
        for (int id : imageIds) {
            QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
            // The hue moves 37 degrees per id, so frame 1 has 37 and frame 2 has 74. This lets a
            // test tell from the colour which frame is shown.
            frame.fill(QColor::fromHsv((id * 37) % 360, 200, 220));
            const QString folder = "project" + QString::number(projectId) + "/";
            writeStorageFile(folder + "img" + QString::number(id) + ".jpg", codec.encode(frame));
            writeStorageFile(folder + "thmb" + QString::number(id) + ".jpg",
                             codec.encode(frame.scaled(Movra::THMB_WIDTH, Movra::THMB_HEIGHT)));
        }
    }
    bool loaded() {
        // Waits until the loader is idle and no frame pause is pending, since either one means
        // that work remains. It gives up after 5000 frames, so callers assert the result.
        return framesUntil(
            [this] { return !movra()->mcLoader->loading() && !movra()->framePause().pending(); }, 5000);
    }
    std::vector<int> strip() { return movra()->mcTimeline->thumbIds(); }
    // Joins the field values of the HTTP requests sent so far, so that a test can search them for
    // a reported file name.
    QString logged() {
        QString text;
        for (const auto& request : http.requests())
            for (const auto& field : request.fields)
                text += field.second + "\n";
        return text;
    }
};

TEST_F(ProjectStoreTest, FirstStartHasNoFilmsAndTheFirstIsAnimation1) {
    startToIntro();
    EXPECT_TRUE(movra()->projectStore().getProjects().isEmpty());
    EXPECT_EQ(movra()->projectStore().createNewProject(), 1);
    EXPECT_EQ(movra()->projectStore().getProjects().at(0).toObject().value("title").toString(),
              "animation 1");
    // Creating a project saves the list at once.
    EXPECT_EQ(storedList().size(), 1);
    EXPECT_EQ(movra()->projectStore().createNewProject("Min film", 6), 2);
    const QJsonObject second = storedList().at(1).toObject();
    EXPECT_EQ(second.value("title").toString(), "Min film");
    EXPECT_EQ(second.value("fps").toInt(), 6);
    EXPECT_EQ(movra()->projectStore().currentProjectIndex(), -1); // creating does not select
}

TEST_F(ProjectStoreTest, OlderObjectFormOpensInItsOrderAndIsWrittenAsAnArray) {
    // The member p9 stands before p1. Qt's own object would sort them the other way round, so
    // finding id 9 first shows that the order of the file was kept.
    writeStorageFile("projects.json", R"({"p9":{"id":9,"fps":6,"title":"Ni","bgtrackID":0,"timeline":[]},)"
                                      R"("p1":{"id":1,"title":"Et","bgtrackID":0,"timeline":[2,1]}})");
    writeFrames(1, {1, 2});
    startToIntro();
    ASSERT_EQ(movra()->projectStore().getProjects().size(), 2);
    EXPECT_EQ(movra()->projectStore().getProjects().at(0).toObject().value("id").toInt(), 9);
    EXPECT_EQ(readStorageFile("projects.json").at(0), '{'); // untouched until the first change
    movra()->projectStore().selectProject(1);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(movra()->currentPage(), Movra::Page::App);
    EXPECT_EQ(strip(), (std::vector<int>{2, 1}));
    EXPECT_EQ(movra()->timing().FPS(), 12); // no "fps": played at 12
    movra()->projectStore().setCurrentProjectTitle("Et igen");
    const QJsonArray stored = storedList();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(readStorageFile("projects.json").at(0), '[');
    EXPECT_EQ(stored.at(0).toObject().value("id").toInt(), 9);
    // The rate that was missing in the old file is written out as 12 along with the new title.
    EXPECT_EQ(stored.at(1).toObject().value("fps").toInt(), 12);
    EXPECT_EQ(stored.at(1).toObject().value("title").toString(), "Et igen");
}

TEST_F(ProjectStoreTest, AnUndecodableListIsKeptAsideBeforeAnythingReplacesIt) {
    // The text breaks off inside the second record. The first record is complete, but the list is
    // refused as a whole and the store starts empty.
    const QByteArray broken = R"([{"id":1,"title":"Vores film","timeline":[1,2,3]},{"id":2,)";
    writeStorageFile("projects.json", broken);
    startToIntro();
    EXPECT_TRUE(movra()->projectStore().getProjects().isEmpty());
    EXPECT_TRUE(logged().contains("projects.json")) << logged().toStdString();
    const QString aside = movra()->projectStore().setAsideFile();
    ASSERT_TRUE(aside.startsWith("projects-unreadable-")) << aside.toStdString();
    // The copy holds the same bytes as the damaged file, and it has to stay so after the new
    // project has replaced projects.json.
    EXPECT_EQ(readStorageFile(aside), broken);
    movra()->projectStore().createNewProject();
    EXPECT_EQ(storedList().size(), 1);
    EXPECT_EQ(readStorageFile(aside), broken);
}

TEST_F(ProjectStoreTest, AListThatCannotBeSetAsideIsNotOverwritten) {
    const QByteArray broken = "{\"1\":{\"id\":1,";
    writeStorageFile("projects.json", broken);
    // Every name the copy could take in the first minute is taken by a folder.
    const qint64 start = 1'800'000'000'000;
    // The names of the copies contain the time, so the clock is set to a known start and the names
    // can be worked out in advance.
    clock.setEpochMs(start);
    for (int second = 0; second < 60; ++second) {
        const QString stamp = QDateTime::fromMSecsSinceEpoch(start + second * 1000, QTimeZone::utc())
                                  .toString("yyyyMMdd-HHmmss");
        // A folder with the wanted name keeps a file from being created there.
        QDir(storageDir).mkpath("projects-unreadable-" + stamp + ".json");
        // After the plain stamp the names go on with -2, -3 and so on up to the limit, so all of
        // them have to be blocked for each second.
        for (int n = 2; n <= ProjectStore::MAX_ASIDE_NAMES; ++n)
            QDir(storageDir).mkpath("projects-unreadable-" + stamp + "-" + QString::number(n) + ".json");
    }
    startToIntro();
    EXPECT_TRUE(movra()->projectStore().setAsideFile().isEmpty());
    movra()->projectStore().createNewProject();
    // With no copy made, the damaged file is the only one left, so saving the new project must not
    // touch it.
    EXPECT_EQ(readStorageFile("projects.json"), broken);
    EXPECT_EQ(movra()->projectStore().getProjects().size(), 1); // the session goes on in memory
}

TEST_F(ProjectStoreTest, DeletingProjects) {
    // The ids 2, 5 and 6 differ from the positions 0, 1 and 2, so a mix-up of the two would show.
    writeStorageFile(
        "projects.json",
        QJsonDocument(QJsonArray{record(2, "To", {}), record(5, "Fem", ints({1})), record(6, "Seks", {})})
            .toJson());
    writeFrames(5, {1});
    writeFrames(6, {1});
    startToIntro();
    movra()->projectStore().selectProject(5);
    ASSERT_TRUE(loaded());
    // A project before the current one: the same project stays current.
    movra()->projectStore().deleteProject(2);
    // Project 5 moves from position 1 to 0 when project 2 goes, and the index has to follow it.
    EXPECT_EQ(movra()->projectStore().currentProjectIndex(), 0);
    EXPECT_EQ(movra()->projectStore().getCurrentProjectTitle(), "Fem");
    // The highest: its folder goes, and the next new project gets its id without its files.
    movra()->projectStore().deleteProject(6);
    EXPECT_FALSE(QDir(storageDir + "/project6").exists());
    // With 6 gone the highest id is 5, so 6 is given out again. Had the old folder stayed, its
    // pictures would have turned up in the new film.
    EXPECT_EQ(movra()->projectStore().createNewProject(), 6);
    EXPECT_FALSE(QDir(storageDir + "/project6").exists());
    movra()->projectStore().deleteProject(6);
    // The current one: strip and onion cleared, none current.
    movra()->projectStore().deleteProject(5);
    EXPECT_FALSE(QDir(storageDir + "/project5").exists());
    // It was the only one: a new "animation 1" is made and selected.
    ASSERT_EQ(movra()->projectStore().getProjects().size(), 1);
    EXPECT_EQ(movra()->projectStore().getProjects().at(0).toObject().value("title").toString(),
              "animation 1");
    // Deleting the last project selects the new one by itself, which starts another load to wait
    // for.
    ASSERT_TRUE(loaded());
    EXPECT_EQ(movra()->projectStore().currentProjectIndex(), 0);
    EXPECT_TRUE(strip().empty());
    EXPECT_TRUE(movra()->mcRecImg->onionImage().isNull());
    EXPECT_EQ(storedList().size(), 1);
}

TEST_F(ProjectStoreTest, FrameRateSetsTheTimingConstants) {
    startToIntro();
    movra()->projectStore().updateCurrentProjectFPS(6); // no current project: nothing happens
    EXPECT_EQ(movra()->timing().FPS(), 12);
    // Changing the rate needs a current project, and creating one does not select it.
    movra()->projectStore().selectProject(movra()->projectStore().createNewProject());
    ASSERT_TRUE(loaded());
    struct Case {
        int fps, msf, maxFrames;
    };
    // The frame time is 1000 / fps, rounded: 6 gives 167 and 12 gives 83. The most frames are 90 *
    // fps, which is 90 seconds of film at each rate: 6 gives 540.
    for (const Case c : {Case{6, 167, 540}, Case{1, 1000, 90}, Case{4, 250, 360}, Case{12, 83, 1080}}) {
        movra()->projectStore().updateCurrentProjectFPS(c.fps);
        EXPECT_EQ(movra()->timing().MSF(), c.msf);
        EXPECT_EQ(movra()->timing().MAX_NUM_FRAMES(), c.maxFrames);
        EXPECT_EQ(movra()->projectStore().getCurrentProjectFPS(), c.fps);
        EXPECT_EQ(storedList().at(0).toObject().value("fps").toInt(), c.fps);
    }
}

TEST_F(ProjectStoreTest, OpeningAProjectLoadsItsThumbnailsInOrderAndTheLastFrameAsOnion) {
    // The timeline differs from the numbering, so ids in order 3, 1, 2 prove that the timeline
    // decides and not the file names.
    writeStorageFile("projects.json", QJsonDocument(QJsonArray{record(1, "Film", ints({3, 1, 2}))}).toJson());
    writeFrames(1, {1, 2, 3});
    startToIntro();
    movra()->projectStore().selectProject(1);
    // The wait overlay is up as soon as the call returns, before a frame has passed.
    EXPECT_TRUE(movra()->mcWait->isVisible());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(strip(), (std::vector<int>{3, 1, 2}));
    EXPECT_FALSE(movra()->mcWait->isVisible());
    const QImage onion = movra()->mcRecImg->onionImage();
    ASSERT_EQ(onion.size(), QSize(1024, 576));
    const QColor expected = QColor::fromHsv((2 * 37) % 360, 200, 220); // frame 2 is last
    // JPEG is lossy, so the hue may differ by up to 3 from the expected 74. The next nearest frame
    // hue is 37 away.
    EXPECT_NEAR(onion.pixelColor(500, 300).hue(), expected.hue(), 3);
    // Selecting it again only switches to the studio; nothing is loaded again.
    movra()->showPage(Movra::Page::Intro);
    frames(40);
    // The start page's tile asks for the film's first frame; that load ends first.
    ASSERT_TRUE(framesUntil([&] { return !movra()->mcLoader->loading(); }, 200));
    movra()->projectStore().selectProject(1);
    // Checked before another frame runs, so a load started by the selection would be seen.
    EXPECT_FALSE(movra()->mcLoader->loading());
    frames(40);
    EXPECT_EQ(movra()->currentPage(), Movra::Page::App);
    EXPECT_EQ(strip(), (std::vector<int>{3, 1, 2}));
}

TEST_F(ProjectStoreTest, FramesMissingFromStorageShowErrorThumbsAndNoOnion) {
    writeStorageFile("projects.json", QJsonDocument(QJsonArray{record(1, "Film", ints({1, 2}))}).toJson());
    // Only this one file exists, and it does not decode. Thumbnail 1 and both full frames are
    // missing.
    writeStorageFile("project1/thmb2.jpg", "not a picture");
    startToIntro();
    movra()->projectStore().selectProject(1);
    ASSERT_TRUE(loaded());
    // The ids keep their places in the strip even without pictures, so the film does not lose
    // frames because files cannot be read.
    EXPECT_EQ(strip(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(movra()->mcRecImg->onionImage().isNull());
    EXPECT_TRUE(movra()->projectStore().getTimelineURLs()[0].url.isEmpty());
}

TEST_F(ProjectStoreTest, LateThumbnailsOfAnotherProjectDoNotLand) {
    // The first film has four frames and the second has one, so a late thumbnail of the first
    // would show as an extra id in the strip.
    writeStorageFile(
        "projects.json",
        QJsonDocument(QJsonArray{record(1, "En", ints({1, 2, 3, 4})), record(2, "To", ints({1}))}).toJson());
    writeFrames(1, {1, 2, 3, 4});
    writeFrames(2, {1});
    startToIntro();
    movra()->projectStore().selectProject(1);
    // Two thumbnails in, the other project is chosen.
    ASSERT_TRUE(framesUntil([this] { return strip().size() >= 2; }, 2000));
    movra()->projectStore().selectProject(2);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(strip(), (std::vector<int>{1}));
    EXPECT_EQ(movra()->projectStore().getCurrentProjectTitle(), "To");
}

TEST_F(ProjectStoreTest, ProjectListThumbnailsFollowTheirProject) {
    writeStorageFile("projects.json",
                     QJsonDocument(QJsonArray{record(1, "En", ints({1})), record(2, "To", ints({1})),
                                              record(3, "Tre", ints({1}))})
                         .toJson());
    writeFrames(1, {1});
    writeFrames(2, {1});
    writeFrames(3, {1});
    startToIntro();
    std::vector<std::pair<int, bool>> results;
    // Records the position reported with each answer and whether a picture came with it.
    auto collect = [&](int position, const std::optional<QImage>& thumb) {
        results.emplace_back(position, thumb.has_value());
    };
    // The three requests name the projects by position, 0 to 2. No frame runs before the
    // deletions, so the answers come after the list has changed.
    movra()->projectStore().loadThumbnail(1, 0, collect);
    movra()->projectStore().loadThumbnail(1, 1, collect);
    movra()->projectStore().loadThumbnail(1, 2, collect);
    movra()->projectStore().deleteProject(1); // project 2 moves to position 0, project 3 to 1
    movra()->projectStore().deleteProject(2);
    ASSERT_TRUE(loaded());
    // The requests of the two deleted projects end without a call. Project 3 was asked for at
    // position 2 and is answered at position 0, where it stands by then.
    EXPECT_EQ(results, (std::vector<std::pair<int, bool>>{{0, true}}));
}

TEST_F(ProjectStoreTest, TimelineOperationsSaveAndKeepTheFiles) {
    writeStorageFile("projects.json", QJsonDocument(QJsonArray{record(1, "Film", ints({1, 2, 3}))}).toJson());
    writeFrames(1, {1, 2, 3});
    startToIntro();
    movra()->projectStore().selectProject(1);
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(movra()->projectStore().deleteFrameByID(3));
    EXPECT_TRUE(readStorageFile("project1/img3.jpg").isEmpty());
    EXPECT_TRUE(readStorageFile("project1/thmb3.jpg").isEmpty());
    // The highest id left is 2, so the id of the deleted frame is free again. Its files are gone,
    // so nothing old can appear under it.
    EXPECT_EQ(movra()->projectStore().getNewImgID(), 3);
    // Goes in after position 0, which turns 1, 2 into 1, 9, 2. The id need not follow the highest
    // one.
    ASSERT_TRUE(movra()->projectStore().addNewImageID(9, 0));
    EXPECT_EQ(toVector(storedList().at(0).toObject().value("timeline").toArray()),
              (std::vector<int>{1, 9, 2}));
    // The timeline entry and the picture file are separate: frame 9 is in the list, but it has no
    // picture until one is saved below.
    EXPECT_FALSE(movra()->projectStore().getImageByteArrayByID(9).has_value());
    const std::optional<QByteArray> two = movra()->projectStore().getImageByteArrayByID(2);
    ASSERT_TRUE(two.has_value());
    ASSERT_TRUE(movra()->projectStore().saveImageJpeg(9, *two));
    EXPECT_EQ(readStorageFile("project1/img9.jpg"), *two);
    const auto urls = movra()->projectStore().getTimelineURLs();
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[1].id, 9);
    EXPECT_TRUE(urls[1].url.startsWith("file:"));
    // A list that cannot be saved leaves the timeline as it was.
    QFile::remove(storageDir + "/projects.json");
    // A folder named like the list makes the save fail.
    QDir(storageDir).mkdir("projects.json");
    EXPECT_FALSE(movra()->projectStore().addNewImageID(10));
    EXPECT_EQ(toVector(movra()->projectStore().getCurrentProjectTimeline()), (std::vector<int>{1, 9, 2}));
}
