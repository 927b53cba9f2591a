// The open film on its own: operations applied to and reverted from the film value, the session
// that stores them and announces them, and the film as the store gives it back after a restart.
#include "ModelFixture.h"

#include "model/FilmOperation.h"
#include "model/FilmSession.h"

#include <QSignalSpy>

#include <functional>

namespace {

// Leaves the rate, track and voice at the defaults of Film. The cases below count on those being
// 12, 0 and empty: changeRate(12, 4) would be refused on a film that started at another rate.
Film filmOf(std::vector<int> frames) {
    Film film;
    film.projectId = 1;
    film.title = QStringLiteral("Film");
    film.frames = std::move(frames);
    return film;
}

// One row of the table: the operation, and its outcome written out by hand, so that apply is
// checked against something it did not compute itself.
struct OperationCase {
    const char* name;
    FilmOperation op;
    std::function<void(Film&)> expected; // what applying does to filmOf({1, 2, 3})
};

TEST(FilmOperation, EachOperationAppliesAndItsRevertGivesTheFilmBack) {
    const OperationCase cases[] = {
        {"add at the end", FilmOperation::addFrames(3, {4, 5}),
         [](Film& f) {
             // The first argument is the place where the new frames begin. In a film of three, 3
             // is the place just past the last frame and is still allowed; 4 is refused in the
             // next test.
             f.frames = {1, 2, 3, 4, 5};
         }},
        {"add first", FilmOperation::addFrames(0, {9}),
         [](Film& f) {
             f.frames = {9, 1, 2, 3};
         }},
        {"remove two", FilmOperation::removeFrames(1, {2, 3}), [](Film& f) { f.frames = {1}; }},
        {"move forward", FilmOperation::moveFrame(0, 2, 1),
         [](Film& f) {
             // The target place counts in the finished film: taking 1 out of {1, 2, 3} leaves {2,
             // 3}, and putting it in at 2 gives {2, 3, 1}. The third argument is the frame
             // expected at the starting place.
             f.frames = {2, 3, 1};
         }},
        {"move back", FilmOperation::moveFrame(2, 0, 3),
         [](Film& f) {
             f.frames = {3, 1, 2};
         }},
        {"replace", FilmOperation::replaceFrame(1, 2, 7),
         [](Film& f) {
             // The arguments are the place, the frame that stands there now and the frame that
             // takes over, so the operation holds what its revert needs.
             f.frames = {1, 7, 3};
         }},
        {"title", FilmOperation::retitle("Film", "Rumraketten"), [](Film& f) { f.title = "Rumraketten"; }},
        {"rate", FilmOperation::changeRate(12, 4), [](Film& f) { f.fps = 4; }},
        {"track", FilmOperation::changeTrack(0, 152), [](Film& f) { f.track = 152; }},
        {"voice", FilmOperation::changeVoice({}, "RIFF"), [](Film& f) { f.voice = "RIFF"; }},
    };
    // Each case gets its own film, so the rows do not depend on their order.
    for (const OperationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Film before = filmOf({1, 2, 3});
        Film expected = before;
        c.expected(expected);
        Film film = before;
        ASSERT_TRUE(c.op.apply(film));
        EXPECT_EQ(film, expected);
        // changesFrames has to be true for exactly the cases whose frame list differs afterwards;
        // title, rate, track and voice leave the list alone.
        EXPECT_TRUE(c.op.changesFrames() == (film.frames != before.frames));
        ASSERT_TRUE(c.op.revert(film));
        EXPECT_EQ(film, before);
        // Turning an operation round twice must give the same operation, or a change that is taken
        // back and made again would drift.
        EXPECT_EQ(c.op.inverse().inverse(), c.op);
    }
}

// An operation carries the state it was made for, such as the frame at a place or the old title,
// and apply compares that with the film before it changes anything.
TEST(FilmOperation, AnOperationMadeForAnotherFilmLeavesTheFilmAsItIs) {
    const FilmOperation refused[] = {
        FilmOperation::addFrames(4, {9}),       // past the end
        FilmOperation::addFrames(0, {2}),       // a frame the film has already
        FilmOperation::addFrames(0, {}),        // nothing
        FilmOperation::removeFrames(1, {3}),    // 3 does not stand at 1
        FilmOperation::removeFrames(2, {3, 4}), // runs past the end
        FilmOperation::moveFrame(0, 3, 1),      // no place 3
        FilmOperation::moveFrame(1, 0, 1),      // 1 is not at 1
        FilmOperation::replaceFrame(0, 2, 7),   // 2 is not at 0
        FilmOperation::replaceFrame(0, 1, 3),   // 3 is in the film already
        FilmOperation::retitle("Andet", "Ny"),  // made for another title
        FilmOperation::changeRate(6, 4),        // made for another rate
        FilmOperation::changeTrack(150, 0),     // made for another track
    };
    for (const FilmOperation& op : refused) {
        Film film = filmOf({1, 2, 3});
        EXPECT_FALSE(op.apply(film));
        // A refusal must not leave half a change behind. removeFrames(2, {3, 4}) finds 3 in its
        // place but not 4, and 3 has to stay.
        EXPECT_EQ(film, filmOf({1, 2, 3}));
    }
    // Reverting on a film the operation was not applied to is refused the same way.
    Film film = filmOf({1, 2, 3});
    // The revert would take 5 away from place 1, but 2 stands there.
    EXPECT_FALSE(FilmOperation::addFrames(1, {5}).revert(film));
    EXPECT_EQ(film, filmOf({1, 2, 3}));
}

// Puts a session on top of the store of ModelFixture. Tests change the film through the session
// and then look at the stored files, or reopen, to see what was really kept.
class FilmSessionTest : public ModelFixture {
protected:
    void SetUp() override {
        ModelFixture::SetUp();
        makeSession();
    }
    // The session is built on the store, so it has to go before the fixture takes its own parts
    // down.
    void TearDown() override {
        session.reset();
        ModelFixture::TearDown();
    }
    void makeSession() {
        session = std::make_unique<FilmSession>(*store);
        // The sound tracks are told of each new session, since a track picked there is passed on
        // to the film.
        tracks->setFilm(session.get());
    }
    // The model ends and starts again on the same folder, and the film is opened once more.
    void reopen(int projectId) {
        // The order matters: the old session goes before the store it uses is replaced, and the
        // new one is in place before the model starts and the film is opened.
        session.reset();
        restart();
        makeSession();
        start();
        open(projectId);
    }
    // Reads the frames from the stored project list and not from the session. The position is that
    // of the film in the list; a position without a film gives an empty result.
    std::vector<int> storedFrames(int position = 0) {
        std::vector<int> ids;
        for (const QJsonValue& v : storedList().at(position).toObject().value("timeline").toArray())
            ids.push_back(v.toInt());
        return ids;
    }
    // A new film, opened, with frameCount frames (without files) added through the session.
    int makeFilm(int frameCount, int fps = 12) {
        const int id = store->createNewProject();
        open(id);
        std::vector<int> ids;
        for (int i = 1; i <= frameCount; ++i)
            ids.push_back(i);
        // Adding no frames is refused as an operation, so an empty film skips the step.
        if (!ids.empty()) {
            EXPECT_TRUE(session->perform(FilmOperation::addFrames(0, ids)));
        }
        // Frames added without a thumbnail are asked for through the load queue. These have no
        // files, so the requests are dropped before a test can meet them.
        queue.clear();
        // A new film runs at 12 already, so just another rate is a change to make.
        if (fps != 12) {
            EXPECT_TRUE(session->setRate(fps));
        }
        return id;
    }
    QImage picture(Qt::GlobalColor colour, int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }
    // Captures one frame with a thumbnail and a full picture, and gives back the id of the new
    // frame.
    int capture() {
        return session->captureFrame(
            picture(Qt::darkCyan, ProjectStore::THMB_WIDTH, ProjectStore::THMB_HEIGHT),
            picture(Qt::darkCyan, 1024, 576));
    }

    std::unique_ptr<FilmSession> session;
};

TEST_F(FilmSessionTest, OpeningAFilmTakesItsRecordAndItsSoundsFromTheStore) {
    start();
    const int other = store->createNewProject(QStringLiteral("Katten"));
    const int id = makeFilm(3, 4);
    // The track and the recording are set past the session, in the store and as a file. After
    // reopening, the session can have them just from what was stored.
    store->setCurrentBackgroundTrack(152);
    put("project" + QString::number(id) + "/audiorecording.wav", "RIFF....");
    // The spy listens to the session that exists now. reopen destroys that session, so the count
    // holds the switch to the other film and nothing from the session made afterwards.
    QSignalSpy switched(session.get(), &FilmSession::filmSwitched);
    open(other);
    EXPECT_EQ(session->film().title, QStringLiteral("Katten"));
    reopen(id);
    const Film& film = session->film();
    EXPECT_EQ(film.projectId, id);
    EXPECT_EQ(film.frames, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(film.fps, 4);
    EXPECT_EQ(film.track, 152);
    EXPECT_EQ(film.voice, QByteArray("RIFF...."));
    EXPECT_GE(switched.count(), 2); // the one left closed, the other opened
}

TEST_F(FilmSessionTest, EveryOperationIsStoredAnnouncedAndRevertedAndTheStoredFilmOpensAgain) {
    start();
    const int id = makeFilm(3);
    const Film before = session->film();
    struct Case {
        const char* name;
        FilmOperation op;
        // Signals are named as text because their argument lists differ: pointers to these members
        // would have different types and could not share one field.
        const char* signal;
        const char* revertSignal;
    };
    const Case cases[] = {
        {"add", FilmOperation::addFrames(1, {8}), SIGNAL(framesAdded(int, QList<int>)),
         SIGNAL(framesRemoved(int, QList<int>))},
        {"remove", FilmOperation::removeFrames(0, {1, 2}), SIGNAL(framesRemoved(int, QList<int>)),
         SIGNAL(framesAdded(int, QList<int>))},
        {"move", FilmOperation::moveFrame(2, 0, 3), SIGNAL(frameMoved(int, int)),
         SIGNAL(frameMoved(int, int))},
        {"replace", FilmOperation::replaceFrame(1, 2, 9), SIGNAL(frameReplaced(int, int, int)),
         SIGNAL(frameReplaced(int, int, int))},
        {"title", FilmOperation::retitle(before.title, QStringLiteral("Rumraketten")), SIGNAL(titleChanged()),
         SIGNAL(titleChanged())},
        {"rate", FilmOperation::changeRate(12, 3), SIGNAL(rateChanged()), SIGNAL(rateChanged())},
        {"track", FilmOperation::changeTrack(0, 157), SIGNAL(trackChanged()), SIGNAL(trackChanged())},
    };
    // Each round has to end with the film as it began, because the next operation is made for
    // frames {1, 2, 3}, rate 12 and track 0. Removing {1, 2}, for instance, leaves {3} until the
    // revert.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Film expected = session->film();
        // The expected film comes from applying the operation to a copy; the session must arrive
        // at the same value.
        ASSERT_TRUE(c.op.apply(expected));
        QSignalSpy announced(session.get(), c.signal);
        int changes = 0;
        // The session is also the context of this connection, so the connection ends when reopen
        // destroys the session. The lambda therefore sees the perform and not the revert that
        // follows on the new session.
        const QMetaObject::Connection counting = QObject::connect(
            session.get(), &FilmSession::changed, session.get(), [&](const FilmOperation& op) {
                EXPECT_EQ(op, c.op);
                ++changes;
            });
        ASSERT_TRUE(session->perform(c.op));
        EXPECT_EQ(announced.count(), 1);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(session->film(), expected);
        // Stored: a new model on the same folder opens the film as it is now.
        reopen(id);
        // The voice is taken over from the reopened film, so the comparison covers the remaining
        // fields.
        expected.voice = session->film().voice;
        EXPECT_EQ(session->film(), expected);
        // A new spy is needed because reopen has made a new session. The signal is that of the
        // opposite change: taking back an add announces a removal.
        QSignalSpy reverted(session.get(), c.revertSignal);
        ASSERT_TRUE(session->revert(c.op));
        EXPECT_EQ(reverted.count(), 1);
        EXPECT_EQ(session->film(), before);
        reopen(id);
        EXPECT_EQ(session->film(), before);
        QObject::disconnect(counting);
    }
    EXPECT_EQ(storedFrames(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(timing.FPS(), 12);
}

TEST_F(FilmSessionTest, AnOperationThatDoesNotApplyChangesAndStoresNothing) {
    start();
    makeFilm(2);
    const QByteArray list = stored("projects.json");
    QSignalSpy changed(session.get(), &FilmSession::changed);
    // Frame 2 stands at place 1, not 0. The next two fail likewise: the film runs at 12, not 6,
    // and has no place 5.
    EXPECT_FALSE(session->perform(FilmOperation::removeFrames(0, {2})));
    EXPECT_FALSE(session->perform(FilmOperation::changeRate(6, 4)));
    EXPECT_FALSE(session->moveFrame(5, 0));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(session->film().frames, (std::vector<int>{1, 2}));
    // Comparing the whole list byte for byte shows that a refused change leaves no trace in
    // storage either.
    EXPECT_EQ(stored("projects.json"), list);
}

TEST_F(FilmSessionTest, ACaptureIsAnnouncedWithItsThumbnailAndStoredOnceDurable) {
    start();
    const int id = makeFilm(0);
    QSignalSpy added(session.get(), &FilmSession::framesAdded);
    QSignalSpy thumbs(session.get(), &FilmSession::thumbnailArrived);
    const int first = capture();
    const int second = capture();
    ASSERT_EQ(first, 1);
    ASSERT_EQ(second, 2);
    ASSERT_EQ(added.count(), 2);
    // The second capture goes in at place 1, behind the first: captures are added at the end.
    EXPECT_EQ(added.at(1).at(0).toInt(), 1);
    EXPECT_EQ(added.at(1).at(1).value<QList<int>>(), QList<int>{2});
    ASSERT_EQ(thumbs.count(), 2);
    EXPECT_EQ(thumbs.at(0).at(1).value<QImage>().size(),
              QSize(ProjectStore::THMB_WIDTH, ProjectStore::THMB_HEIGHT));
    // The frames are announced at once, but their files are written later. settle brings those
    // writes to an end, so storage can be checked from here on.
    store->settle();
    EXPECT_EQ(storedFrames(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(stored("project" + QString::number(id) + "/img2.jpg").isEmpty());
    reopen(id);
    EXPECT_EQ(session->film().frames, (std::vector<int>{1, 2}));
}

TEST_F(FilmSessionTest, DeletingAndDuplicatingGoThroughTheFilmAndItsFiles) {
    start();
    const int id = makeFilm(0);
    for (int i = 0; i < 3; ++i)
        capture();
    // The files must be in place first, since the delete and the copy below are checked on them.
    store->settle();
    const QString folder = "project" + QString::number(id) + "/";
    QSignalSpy removed(session.get(), &FilmSession::framesRemoved);
    // deleteFrame takes the id of the frame, not its place: frame 2 stands at place 1, which is
    // what the signal reports.
    EXPECT_TRUE(session->deleteFrame(2));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(stored(folder + "img2.jpg").isEmpty());
    EXPECT_FALSE(session->deleteFrame(2)); // no longer in the film
    QSignalSpy added(session.get(), &FilmSession::framesAdded);
    QSignalSpy copied(session.get(), &FilmSession::frameCopied);
    const QImage thumb = picture(Qt::yellow, ProjectStore::THMB_WIDTH, ProjectStore::THMB_HEIGHT);
    // duplicateFrame takes a place, here that of frame 1, and gives back the new id. That is 4
    // although 2 is free again, and the film goes from {1, 3} to {1, 4, 3}.
    EXPECT_EQ(session->duplicateFrame(0, thumb, {}), 4);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toInt(), 1); // right after its source
    EXPECT_EQ(copied.count(), 1);
    EXPECT_EQ(session->film().frames, (std::vector<int>{1, 4, 3}));
    // The picture of the copy is the same file content, byte for byte.
    EXPECT_EQ(stored(folder + "img4.jpg"), stored(folder + "img1.jpg"));
    reopen(id);
    EXPECT_EQ(session->film().frames, (std::vector<int>{1, 4, 3}));
}

TEST_F(FilmSessionTest, AFrameAddedWithoutItsThumbnailHasItLoadedFromItsFile) {
    start();
    const int id = makeFilm(0);
    // The file is there before the frame is added, so the load that the add asks for has something
    // to find.
    writeFrames(id, {5}, QSize(64, 36));
    QSignalSpy thumbs(session.get(), &FilmSession::thumbnailArrived);
    ASSERT_TRUE(session->perform(FilmOperation::addFrames(0, {5})));
    EXPECT_EQ(thumbs.count(), 0); // on its way through the load queue
    queue.serveAll();
    ASSERT_EQ(thumbs.count(), 1);
    EXPECT_EQ(thumbs.at(0).at(0).toInt(), 5);
    // The hue tells whose picture was loaded; the tolerance of 4 leaves room for small shifts in
    // colour.
    EXPECT_NEAR(thumbs.at(0).at(1).value<QImage>().pixelColor(80, 45).hue(), hueOf(5).hue(), 4);
}

TEST_F(FilmSessionTest, TitleRateTrackAndVoiceAreStoredWhereTheStudioKeepsThem) {
    start();
    const int id = makeFilm(1);
    EXPECT_TRUE(session->setTitle(QStringLiteral("Mit 😀 slot"))); // what cannot be typed is left out
    // The store decides what is left of the title, and the session must hold that result and not
    // the text it was given.
    EXPECT_EQ(session->film().title, store->getCurrentProjectTitle());
    EXPECT_TRUE(session->setRate(6));
    EXPECT_EQ(timing.FPS(), 6);
    tracks->setBackgroundTrack(155); // the picker's way: through the sound tracks
    EXPECT_EQ(session->film().track, 155);
    QSignalSpy voice(session.get(), &FilmSession::voiceChanged);
    EXPECT_TRUE(session->setVoice("RIFF-voice"));
    EXPECT_EQ(voice.count(), 1);
    EXPECT_EQ(stored("project" + QString::number(id) + "/audiorecording.wav"), QByteArray("RIFF-voice"));
    // The whole film is kept for comparison, so a field lost in storage shows up even if it has no
    // check of its own.
    const Film kept = session->film();
    reopen(id);
    EXPECT_EQ(session->film().title, kept.title);
    EXPECT_EQ(session->film().fps, 6);
    EXPECT_EQ(session->film().track, 155);
    EXPECT_EQ(session->film().voice, kept.voice);
    EXPECT_EQ(session->film(), kept);
    // Retitling the open film from the list goes through the session; another film's directly.
    const int other = store->createNewProject();
    QSignalSpy titled(session.get(), &FilmSession::titleChanged);
    session->retitleFilm(other, QStringLiteral("Anden"));
    EXPECT_EQ(titled.count(), 0);
    session->retitleFilm(id, QStringLiteral("Igen"));
    EXPECT_EQ(titled.count(), 1);
    EXPECT_EQ(storedList().at(0).toObject().value("title").toString(), QStringLiteral("Igen"));
    EXPECT_EQ(storedList().at(1).toObject().value("title").toString(), QStringLiteral("Anden"));
}

TEST_F(FilmSessionTest, DeletingTheOpenFilmClosesIt) {
    start();
    const int id = makeFilm(2);
    // A second film is needed so that the list still has one to select after the delete.
    store->createNewProject(QStringLiteral("Den anden"));
    QSignalSpy switched(session.get(), &FilmSession::filmSwitched);
    store->deleteProject(id);
    // One switch and no more: the film is closed, and the other one is not opened in its place.
    EXPECT_EQ(switched.count(), 1);
    EXPECT_FALSE(session->film().isOpen());
    EXPECT_TRUE(session->film().frames.empty());
    EXPECT_FALSE(session->perform(FilmOperation::addFrames(0, {1}))); // no film to change
    // Without an open film a capture is refused, and 0 stands for no frame.
    EXPECT_EQ(session->captureFrame(QImage(160, 90, QImage::Format_RGB32), QImage()), 0);
    // The same session can open a film again after its film was deleted.
    store->selectProject(store->projectIdAt(0));
    EXPECT_EQ(session->film().title, QStringLiteral("Den anden"));
    EXPECT_NE(session->film().projectId, id);
}

} // namespace
