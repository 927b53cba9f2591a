// The undo history of the open film: every kind of change taken back file by file, after a
// restart too, the last twenty kept, and the history gone when the film is closed for another or
// after thirty days.
#include "ModelFixture.h"

#include "model/FilmHistory.h"
#include "model/FilmSession.h"
#include "model/Wave.h"

#include <QDir>
#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <functional>
#include <map>

namespace {

using Files = std::map<QString, QByteArray>;

// Adds a history to the session, so that changes made through the session can be undone. Both are
// made anew on reopen, and what can be undone afterwards has to come from the history's folder.
class FilmUndoTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        makeSession();
    }
    void TearDown() override {
        // The session holds a plain pointer to the history, so it has to go first, here and in
        // reopen.
        session.reset();
        history.reset();
        ModelFixture::TearDown();
    }
    void makeSession() {
        // The history comes before the session that is given it. It takes the fixture's clock, so
        // a test can let days pass by setting the time.
        history = std::make_unique<FilmHistory>(*files, clock, host);
        session = std::make_unique<FilmSession>(*store, history.get());
        tracks->setFilm(session.get());
    }
    void reopen(int projectId) {
        session.reset();
        history.reset();
        restart();
        makeSession();
        start();
        open(projectId);
    }
    QImage picture(Qt::GlobalColor colour, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // A film with three captured frames of three colours and a voice recording.
    int makeFilm() {
        const int id = store->createNewProject(QStringLiteral("Katten"));
        // The recording is put in place before the film is opened, so opening finds it as the
        // film's first voice.
        put("project" + QString::number(id) + "/audiorecording.wav", "RIFF-the-first-voice");
        open(id);
        for (const Qt::GlobalColor colour : {Qt::red, Qt::green, Qt::blue})
            session->captureFrame(picture(colour, ProjectStore::THMB_WIDTH, ProjectStore::THMB_HEIGHT),
                                  picture(colour, 1024, 576));
        // The captured pictures must be on disk before a test takes its picture of the stored
        // files.
        store->settle();
        return id;
    }
    // Every stored file of the films (the history's own folder left out), by path.
    Files storedFiles() {
        Files all;
        QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(dir).relativeFilePath(it.next());
            // The history's folder is left out because it may still hold its list after an undo,
            // while the film's own files must be exactly as before.
            if (!path.startsWith(FilmHistory::ROOT)) all[path] = stored(path);
        }
        return all;
    }
    // The files of the film's history folder: its list and what it keeps.
    qsizetype historyFiles(int projectId) {
        return QDir(dir + "/" + FilmHistory::ROOT + "project" + QString::number(projectId))
            .entryList(QDir::Files)
            .size();
    }
    bool historyHoldsFiles(int projectId) { return historyFiles(projectId) > 0; }

    std::unique_ptr<FilmHistory> history;
    std::unique_ptr<FilmSession> session;
};

TEST_F(FilmUndoTest, EveryKindOfChangeIsTakenBackFileByFile) {
    start();
    const int id = makeFilm();
    const QImage thumb = picture(Qt::yellow, ProjectStore::THMB_WIDTH, ProjectStore::THMB_HEIGHT);
    struct Case {
        const char* name;
        // The change is a function, so it runs in its own round of the loop, on the film as the
        // earlier rounds left it.
        std::function<bool()> change;
    };
    const Case cases[] = {
        {"delete", [&] { return session->deleteFrame(2); }},
        {"delete the last", [&] { return session->deleteFrame(3); }},
        {"duplicate", [&] { return session->duplicateFrame(0, thumb, {}) > 0; }},
        {"move", [&] { return session->moveFrame(0, 2); }},
        {"retitle", [&] { return session->setTitle(QStringLiteral("Rumraketten")); }},
        {"rate", [&] { return session->setRate(4); }},
        {"track", [&] { return session->setTrack(152); }},
        {"voice replaced", [&] { return session->setVoice("RIFF-the-second-voice"); }},
        {"voice taken away", [&] { return session->setVoice({}); }},
        {"voice recorded in the studio",
         [&] {
             // This voice goes in through the sound tracks and not through setVoice, and must be
             // just as undoable. The background track in use is passed along, so the recording is
             // what changes.
             tracks->setSoundBuffers(Wave::encode(QByteArray(4410 * 4, '\1')), tracks->backgroundTrack());
             return tracks->saveRecordedSound();
         }},
    };
    // The rounds share one film. Each undo has to bring back all of it, or the next case would
    // start from something else; deleting frame 3 counts on frame 2 being back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Files before = storedFiles();
        const Film film = session->film();
        ASSERT_TRUE(c.change());
        // Files still being written would make the comparison depend on timing.
        store->settle();
        EXPECT_NE(storedFiles(), before);
        EXPECT_TRUE(session->canUndo());
        // The spy is made after the change, so it counts the undo alone.
        QSignalSpy changed(session.get(), &FilmSession::changed);
        ASSERT_TRUE(session->undo());
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(session->film(), film);
        // This covers the project list as well as pictures and sound, both names and content: a
        // file left over fails it as much as one missing.
        EXPECT_EQ(storedFiles(), before);
        EXPECT_EQ(tracks->getSoundRecording().value_or(QByteArray()), film.voice); // what plays
        // One change was made, so one undo empties the history. The three captures in makeFilm are
        // not among the changes that can be undone.
        EXPECT_FALSE(session->canUndo());
        EXPECT_LE(historyFiles(id), 1); // the list, nothing kept
    }
}

TEST_F(FilmUndoTest, UndoingADeleteShowsTheFrameAgainWithItsKeptThumbnail) {
    start();
    makeFilm();
    // The bytes are read before the delete takes the file away; the undo must hand out the same
    // ones.
    const QByteArray thumbFile = stored("project1/thmb2.jpg");
    ASSERT_TRUE(session->deleteFrame(2));
    QSignalSpy added(session.get(), &FilmSession::framesAdded);
    QSignalSpy thumbs(session.get(), &FilmSession::thumbnailArrived);
    ASSERT_TRUE(session->undo());
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toInt(), 1);
    EXPECT_EQ(added.at(0).at(1).value<QList<int>>(), QList<int>{2});
    ASSERT_EQ(thumbs.count(), 1); // at once, not through the load queue
    EXPECT_EQ(thumbs.at(0).at(2).toByteArray(), thumbFile);
}

TEST_F(FilmUndoTest, TheHistorySurvivesARestartAndUndoesInOrder) {
    start();
    const int id = makeFilm();
    // From here on this name hides the fixture's start() within the test. reopen still calls the
    // method.
    const Files start = storedFiles();
    const Film film = session->film();
    ASSERT_TRUE(session->setTitle(QStringLiteral("Hunden")));
    ASSERT_TRUE(session->deleteFrame(1));
    ASSERT_TRUE(session->setRate(6));
    reopen(id);
    ASSERT_TRUE(session->canUndo());
    // The newest change comes first: rate, then the delete, then the title.
    EXPECT_EQ(session->lastChange(), FilmOperation::changeRate(12, 6));
    ASSERT_TRUE(session->undo());
    ASSERT_TRUE(session->undo());
    EXPECT_EQ(session->film().frames, (std::vector<int>{1, 2, 3}));
    // Two of three changes are undone by now. Reopening here checks that the shortened history was
    // stored too, so that one undo is left and the next is refused.
    reopen(id);
    ASSERT_TRUE(session->undo());
    EXPECT_FALSE(session->undo());
    EXPECT_EQ(session->film(), film);
    EXPECT_EQ(storedFiles(), start);
}

TEST_F(FilmUndoTest, TheLastTwentyChangesAreKept) {
    start();
    makeFilm();
    // The rates alternate between 4 and 6, starting from 12, so each of the 25 calls is a real
    // change.
    for (int i = 1; i <= 25; ++i)
        ASSERT_TRUE(session->setRate(i % 2 ? 4 : 6));
    int undone = 0;
    while (session->undo())
        ++undone;
    EXPECT_EQ(undone, FilmHistory::KEPT_CHANGES);
    // 25 changes less the 20 kept leaves the first five standing, and the fifth, being odd, set
    // the rate to 4.
    EXPECT_EQ(session->film().fps, 4); // as the fifth change left it
}

TEST_F(FilmUndoTest, ACapturedFrameNeverTakesTheIdOfADeletedOne) {
    start();
    makeFilm();
    ASSERT_TRUE(session->deleteFrame(3));
    const int captured = session->captureFrame(picture(Qt::cyan, 160, 90), picture(Qt::cyan, 1024, 576));
    store->settle();
    // The id 3 is free in the film but still belongs to the deleted frame in the history. Had the
    // capture taken it, the undo would bring back a second frame 3 and its files would collide.
    EXPECT_EQ(captured, 4);
    const QByteArray kept = stored("project1/img4.jpg");
    ASSERT_TRUE(session->undo());
    // The undo takes back the delete, not the later capture: 3 returns to place 2, and {1, 2, 4}
    // becomes {1, 2, 3, 4}.
    EXPECT_EQ(session->film().frames, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(stored("project1/img4.jpg"), kept);
    EXPECT_FALSE(stored("project1/img3.jpg").isEmpty());
}

TEST_F(FilmUndoTest, TheHistoryGoesWhenTheFilmIsClosedForAnotherOrAfterThirtyDays) {
    start();
    const int id = makeFilm();
    const int other = store->createNewProject(QStringLiteral("Anden"));
    ASSERT_TRUE(session->deleteFrame(2));
    EXPECT_TRUE(historyHoldsFiles(id));
    // Opening another film ends the history of the one left, and its kept files go at once.
    open(other);
    EXPECT_FALSE(historyHoldsFiles(id));
    open(id);
    // The film comes back without frame 2: losing the history makes the delete final.
    EXPECT_FALSE(session->canUndo());

    ASSERT_TRUE(session->deleteFrame(1));
    // One second past the limit. A restart by itself keeps the history, as the test of undoing in
    // order shows, so its age is what ends it here.
    clock.setEpochMs(clock.epochMs() + FilmHistory::KEPT_MS + 1000);
    reopen(id);
    EXPECT_FALSE(session->undo());
    EXPECT_LE(historyFiles(id), 1); // the list, nothing kept
}

TEST_F(FilmUndoTest, AStudioWithoutTheHistoryReadsTheStorageAsBefore) {
    start();
    const int id = makeFilm();
    ASSERT_TRUE(session->deleteFrame(2));
    ASSERT_TRUE(session->setTitle(QStringLiteral("Hunden")));
    const QJsonArray list = storedList();
    // A store and a session that know nothing of the history open the same folder.
    session.reset();
    history.reset();
    restart();
    // This session is given no history, although the folder of the history is still on disk.
    session = std::make_unique<FilmSession>(*store);
    start();
    open(id);
    // The store must not take the missing frame or the extra folder for damage that needs
    // recovery.
    EXPECT_EQ(store->recoveredFilms(), 0);
    EXPECT_EQ(storedList(), list);
    EXPECT_EQ(session->film().frames, (std::vector<int>{1, 3}));
    EXPECT_FALSE(session->undo());
}

} // namespace

namespace {

TEST_F(FilmUndoTest, AChangeThatCannotBeRecordedIsMadeButOffersNoUndo) {
    start();
    makeFilm();
    // A file of this name keeps the folder from being made, so recording the change fails.
    put("history", "a file where the history's folder belongs"); // nothing can be kept
    // Emptied so that an error found below comes from the delete and not from the setup.
    host.errors.clear();
    EXPECT_TRUE(session->deleteFrame(2));
    EXPECT_EQ(session->film().frames, (std::vector<int>{1, 3}));
    EXPECT_TRUE(stored("project1/img2.jpg").isEmpty());
    EXPECT_FALSE(session->canUndo());
    EXPECT_FALSE(host.errors.isEmpty());
    // Later changes are made and stored as well; a history that fails does not block the film.
    EXPECT_TRUE(session->setTitle(QStringLiteral("Hunden")));
    EXPECT_EQ(storedList().at(0).toObject().value("title").toString(), QStringLiteral("Hunden"));
    EXPECT_FALSE(session->undo());
}

} // namespace

namespace {

// What a kill leaves: an entry stored for a delete that never counted (the frame is still in the
// film), as it also stays when a kill comes after an undo has stored the film but before it let
// go of the entry. The next undo passes over it to the change before.
TEST_F(FilmUndoTest, AnEntryWhoseChangeDidNotCountIsPassedOverAfterARestart) {
    start();
    const int id = makeFilm();
    // A real change, which the undo has to reach behind the entry added by hand.
    ASSERT_TRUE(session->setRate(6));
    const QString folder = FilmHistory::ROOT + "project" + QString::number(id) + "/";
    QJsonObject list = QJsonDocument::fromJson(stored(folder + "history.json")).object();
    QJsonArray changes = list.value("changes").toArray();
    // The entry says that frame 1 was removed from place 0 and pairs each kept file with the name
    // it had in the film. The film still holds frame 1, so the removal cannot be reverted.
    changes.append(
        QJsonObject{{"serial", 99},
                    {"time", clock.epochMs()},
                    {"op", QJsonObject{{"kind", "remove"}, {"position", 0}, {"ids", QJsonArray{1}}}},
                    {"files", QJsonObject{{"e99-img1.jpg", "img1.jpg"}, {"e99-thmb1.jpg", "thmb1.jpg"}}}});
    list["changes"] = changes;
    // The kept copies are put in place too, so the entry is complete and is passed over for what
    // the film holds, not for a missing file.
    put(folder + "e99-img1.jpg", stored("project1/img1.jpg"));
    put(folder + "e99-thmb1.jpg", stored("project1/thmb1.jpg"));
    put(folder + "history.json", QJsonDocument(list).toJson());
    const Files before = storedFiles();
    reopen(id);
    // The entry is passed over already when the last change is asked for, not just by undo.
    EXPECT_EQ(session->lastChange(), FilmOperation::changeRate(12, 6));
    ASSERT_TRUE(session->undo());
    EXPECT_EQ(session->film().fps, 12);
    EXPECT_EQ(session->film().frames, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(stored(folder + "e99-img1.jpg").isEmpty()); // nothing kept for it any more
    Files after = storedFiles();
    // The project list differs rightly, as the rate went from 6 back to 12. Everything else must
    // be untouched, including the pictures of frame 1 that the entry could have written over.
    after.erase("projects.json");
    Files expected = before;
    expected.erase("projects.json");
    EXPECT_EQ(after, expected);
}

} // namespace
