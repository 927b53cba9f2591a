/*
 * Works the menu panel of the studio page by pointer touches and stepped display frames, then
 * checks what moved, showed, played and was stored. The panel's y is 0 when raised and 576 when
 * docked, and the strip travels 466 below it. The fixture opens a new project and waits until
 * nothing glides or loads. A tap on the docked panel's view takes a picture, which shows up in the
 * film, the strip and the storage folder after a few frames, so tests step frames and wait for
 * storage before they look. The sound output is a double, and a replay's pictures start once a
 * test pulls samples from it.
 */
#include "doubles/SoundTestOutput.h"
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "features/share/ShareMenu.h"
#include "global/ButtonTouch.h"
#include "model/Wave.h"
#include "movra/Movra.h"
#include "movra/MovraExportServer.h"
#include "movra/MovraImagePlayer.h"
#include "movra/MovraMenu.h"
#include "movra/MovraQuickFPS.h"
#include "movra/MovraRecImage.h"
#include "movra/MovraRemindCapture.h"
#include "movra/MovraRenderVideo.h"
#include "movra/MovraTimeline.h"
#include "platform/Clip.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <functional>
#include <vector>

// The studio page of a fresh project with the menu rolled in, driven through the pointer.
class MenuTest : public StudioFixture {
protected:
    // On the camera view, clear of every button of the raised panel and of the strip.
    static constexpr QPointF OPEN_VIEW{150, 220};
    // Free once the panel's top has passed y 300, and covered before that; the test of the rolling
    // panel relies on this border.
    static constexpr QPointF DOCKED_VIEW{512, 300};

    void SetUp() override {
        StudioFixture::SetUp();
        // The double has to be in place before the studio starts, so that the studio starts with
        // it.
        platform.sound = &output;
        startToIntro();
        // Selecting the project is what leads to the App page. The wait that follows also covers
        // the panel's roll-in, so a test begins with y at 0 and nothing under way.
        projectId = movra()->projectStore().createNewProject();
        movra()->projectStore().selectProject(projectId);
        ASSERT_TRUE(
            framesUntil([this] { return movra()->currentPage() == Movra::Page::App && idle(); }, 300));
        ASSERT_TRUE(menu()->onStage());
        ASSERT_EQ(menu()->y(), 0);
    }

    MovraMenu* menu() { return movra()->mcMenu; }
    MovraTimeline* strip() { return movra()->mcTimeline; }
    MovraImagePlayer* player() { return movra()->mcImagePlayer; }
    bool idle() {
        // Each of these can still change the screen in a later frame, so a touch is predictable
        // once all of them are quiet.
        return !menu()->gliding() && !menu()->dragging() && !movra()->framePause().pending() &&
               !movra()->waitOverlay().shown() && !movra()->loadQueue().loading();
    }
    void move(QPointF p) { movra()->pointer().move(p); }
    // No frame passes between press and release, so the finger has no time to gather speed. Tests
    // that need a held touch step frames themselves.
    void tapAt(QPointF p) {
        press(p);
        release(p);
    }
    // A failed assertion in here leaves this helper but not the test that called it, which then
    // runs on with the failure recorded.
    void dock() {
        menu()->moveOut();
        ASSERT_TRUE(framesUntil([this] { return !menu()->gliding(); }, 100));
        ASSERT_TRUE(menu()->isDocked());
    }
    // Display frames until the panel stops gliding; how many it took.
    int glideFrames() {
        int n = 0;
        // The cap makes a glide that never settles end in a wrong count and not in a hang. The
        // strip is checked after every frame, because it has to move in the same frame as the
        // panel.
        while (menu()->gliding() && n < 500) {
            frames(1);
            ++n;
            EXPECT_EQ(strip()->y(), menu()->y() + 466) << n;
        }
        return n;
    }
    // Stores a frame as the capture does and hands its thumbnail to the strip.
    int addFrame() {
        QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
        // The hue follows from the next id, so neighbouring frames look different: id 1 gives 47,
        // id 2 gives 94 and id 8 gives 376 % 360 = 16. Asking for the id does not use it up, so
        // the second call below gets the same number.
        frame.fill(QColor::fromHsv(movra()->projectStore().getNewImgID() * 47 % 360, 200, 230));
        const QImage thumb = frame.scaled(Movra::THMB_WIDTH, Movra::THMB_HEIGHT);
        const int id = movra()->projectStore().getNewImgID();
        // The pictures are saved before the film hears of the id, so the film does not list a
        // frame that has no files.
        EXPECT_TRUE(movra()->projectStore().saveJpegs(id, thumb, frame));
        // Inserting at the film's length appends the frame.
        EXPECT_TRUE(
            movra()->film().perform(FilmOperation::addFrames(movra()->film().length(), {id}), {thumb}));
        return id;
    }
    // Relative to storageDir and with a closing slash, so file names can be added directly; a test
    // that needs the bare path chops the slash off.
    QString folder() { return "project" + QString::number(projectId) + "/"; }
    int storedLength() {
        // Read from the file and not from the store in memory, so it proves what reached the disk.
        // A project missing from the list gives -1, which keeps it apart from an empty film with
        // 0.
        const QJsonArray list = QJsonDocument::fromJson(readStorageFile("projects.json")).array();
        for (const QJsonValue& v : list)
            if (v.toObject().value("id").toInt() == projectId)
                return int(v.toObject().value("timeline").toArray().size());
        return -1;
    }
    QString alertText() { return movra()->alertOverlay().message(); }
    bool cancelShown() { return alertCancelButton()->isVisible(); }

    int projectId = 0;
    // Lives as long as the test object, even when a test runs TearDown and SetUp again. Its counts
    // then carry on, so such tests compare with a count taken beforehand.
    SoundTestOutput output;
};

TEST_F(MenuTest, FromDockedMoveInTakes44FramesAndOvershootsTo88) {
    dock();
    EXPECT_EQ(menu()->y(), 576);
    EXPECT_EQ(strip()->y(), 576 + 466);
    menu()->moveIn();
    std::vector<int> ys;
    // Records y after each frame, so that single steps can be checked by index; the limit ends a
    // glide that would not stop.
    while (menu()->gliding() && ys.size() < 200) {
        frames(1);
        ys.push_back(int(menu()->y()));
        EXPECT_EQ(strip()->y(), menu()->y() + 466);
    }
    // The first glide takes 39 frames, up to index 38, and the settle takes the other 5.
    ASSERT_EQ(ys.size(), 44u);
    // The glide starts at full speed: 576 - 58 = 518.
    EXPECT_EQ(ys[0], 518);
    EXPECT_EQ(ys[38], 7); // the first glide stops here; the settle pushes on at -58
    EXPECT_EQ(ys[39], 7 - 58);
    EXPECT_EQ(ys[42], -87);
    // The last step reaches -88, slow enough to stop, and the panel jumps to 0 in that frame.
    EXPECT_EQ(ys.back(), 0);
    // The live run cannot show the last step, because the panel is put at 0 in the same frame, so
    // that step is repeated here on its own.
    MovraMenu::GlideStep step{-87, 0, false};
    // The speed falls to four tenths with each settling frame. After four of them -58 has become
    // about -1.48, and -87 - 1.48 rounds to -88.
    step.speed = -58 * 0.4 * 0.4 * 0.4 * 0.4;
    step = MovraMenu::glideStep(step.y, step.speed);
    EXPECT_EQ(step.y, -88);
    EXPECT_TRUE(step.stopped);
    EXPECT_TRUE(menu()->onStage());
    EXPECT_FALSE(menu()->isDocked());
    // Up already: nothing moves.
    menu()->moveIn();
    EXPECT_FALSE(menu()->gliding());
}

TEST_F(MenuTest, AReleaseWithoutSpeedGlidesToTheNearerEndInTenFrames) {
    struct Case {
        int at;
        int settlesAt;
        bool docked;
    };
    // 287 and 288 stand on either side of the border: the middle is 576 / 2 = 288, and the middle
    // itself already belongs to the lower end.
    for (const Case c : {Case{300, 576, true}, Case{287, 0, false}, Case{288, 576, true}}) {
        SCOPED_TRACE(c.at);
        // The case before may have left the panel docked, so each one starts by raising it.
        menu()->moveIn();
        ASSERT_TRUE(framesUntil([this] { return !menu()->gliding(); }, 100));
        press(OPEN_VIEW);
        EXPECT_FALSE(menu()->isDocked());
        // The panel follows the finger's offset from the press and not its position, so with y at
        // 0 the offset is the new y.
        move(OPEN_VIEW + QPointF(0, c.at));
        frames(1);
        EXPECT_EQ(menu()->y(), c.at);
        frames(5); // still: the samples run to zero
        release(OPEN_VIEW + QPointF(0, c.at));
        EXPECT_TRUE(menu()->gliding());
        // The number of frames does not depend on the distance: 276 pixels down, 287 up and 288
        // down all take ten.
        EXPECT_EQ(glideFrames(), 10);
        EXPECT_EQ(menu()->y(), c.settlesAt);
        EXPECT_EQ(menu()->isDocked(), c.docked);
        EXPECT_EQ(menu()->onStage(), !c.docked);
        EXPECT_FALSE(movra()->waitOverlay().shown()); // a swipe takes no picture
    }
    // None of the three swipes may have left a frame in the film.
    EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 0);
}

TEST_F(MenuTest, AFlickGlidesWithItsSpeed) {
    press(OPEN_VIEW);
    // One move of 40 pixels for each display frame, so the finger is still fast when it lets go.
    for (int i = 1; i <= 3; ++i) {
        move(OPEN_VIEW + QPointF(0, 40 * i));
        frames(1);
    }
    release(OPEN_VIEW + QPointF(0, 120));
    // Three moves of 40 make 120 pixels, and 24 is that distance spread over five frames, so a
    // short flick counts for less than its 40 pixels a frame.
    EXPECT_DOUBLE_EQ(menu()->scrollSpeed(), 24);
    EXPECT_TRUE(menu()->gliding());
    frames(1);
    // The first frame of the glide moves by the whole release speed: 120 + 24 = 144.
    EXPECT_EQ(menu()->y(), 144);
    glideFrames();
    EXPECT_EQ(menu()->y(), 576);
    EXPECT_TRUE(menu()->isDocked());
}

TEST_F(MenuTest, ATapOnTheViewCapturesOnlyWhileDocked) {
    // The raised panel comes first, because the docked case leaves a frame in the film and would
    // spoil the zeros.
    for (const bool docked : {false, true}) {
        SCOPED_TRACE(docked);
        if (docked) dock();
        const QPointF at = docked ? DOCKED_VIEW : OPEN_VIEW;
        tapAt(at);
        // The overlay is up as soon as the finger lifts, before any frame has passed.
        EXPECT_EQ(movra()->waitOverlay().shown(), docked);
        // The capture needs three frames behind the overlay and then writes its files, so both
        // waits have to come before the stored list and the picture are read.
        frames(3);
        waitForStorage();
        EXPECT_FALSE(movra()->waitOverlay().shown());
        EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), docked ? 1 : 0);
        EXPECT_EQ(storedLength(), docked ? 1 : 0);
        EXPECT_EQ(QFile::exists(storageDir + "/" + folder() + "img1.jpg"), docked);
        EXPECT_EQ(strip()->thumbIds().size(), docked ? 1u : 0u);
        EXPECT_EQ(menu()->y(), docked ? 576 : 0);
        EXPECT_EQ(menu()->isDocked(), docked);
    }
}

TEST(MenuGlideTest, AGlideRestsWhereItsSettlingEnds) {
    struct Case {
        int y;
        double speed;
        int rests;
    };
    // The sign of the speed is its direction, positive down and negative up. Each row names the
    // end of the whole movement, the settle included, which can lie opposite to the way the panel
    // was thrown. Only static parts of the menu are used, so no studio is started.
    const Case cases[] = {
        {0, MovraMenu::moveSpeed, MovraMenu::gMaxY},    // rolled out by the capture button
        {576, -MovraMenu::moveSpeed, MovraMenu::gMinY}, // rolled in, past the top and back
        {300, 0, MovraMenu::gMaxY},                     // let go below the middle
        {287, 0, MovraMenu::gMinY},                     // and above it
        {0, 6, MovraMenu::gMinY},                       // a weak flick down stops high and goes back
        {560, 1.5, MovraMenu::gMaxY},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MovraMenu::restingPlace(c.y, c.speed), c.rests) << c.y << " at " << c.speed;
}

// The panel rolled out by its button creeps over its last pixels at the bottom edge and then
// passes below it before it settles: to a child it is out of the way from the moment it creeps,
// and a tap on the camera view then is a frame. Where the panel still covers the view, a touch
// there catches the panel as before and takes no picture.
TEST_F(MenuTest, ATapAsSoonAsTheRollingPanelIsOutOfTheWayIsAFrame) {
    struct Case {
        const char* when;
        bool covered; // the tap lands while the panel still covers DOCKED_VIEW
        int laterMs;
        bool captures;
    };
    const Case cases[] = {
        {"as it comes to rest", false, 0, true},
        {"130 ms after", false, 130, true},
        {"while it covers the view", true, 0, false},
    };
    // The cases share one project, so the count of frames runs on from one case to the next.
    int length = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // A case that captures leaves the panel docked, and the button has to be pressed on a
        // raised one.
        menu()->moveIn();
        ASSERT_TRUE(framesUntil([this] { return idle(); }, 100));
        ASSERT_TRUE(menu()->onStage());
        tap(menu()->btnRollOutMenu);
        if (c.covered) {
            // Three frames into the roll the panel's top is still above the point to be touched;
            // the assertion catches a change in speed that would make this case test something
            // else.
            frames(3);
            ASSERT_LT(menu()->y(), DOCKED_VIEW.y());
        } else {
            // To the eye the panel rests at the bottom once it moves by a pixel or two a frame.
            int lastY = int(menu()->y());
            // The roll starts fast, so the first step of two pixels or less comes near its end.
            for (int n = 0; n < 100; ++n) {
                frames(1);
                const int moved = int(menu()->y()) - lastY;
                lastY = int(menu()->y());
                if (moved <= 2) break;
            }
            ASSERT_GT(menu()->y(), DOCKED_VIEW.y());
            ASSERT_TRUE(menu()->gliding()); // it has not settled yet
            // Rounds up to whole frames: 130 ms gives 146 / 17 = 8 frames, or 136 ms, and 0 ms
            // gives no frame at all.
            frames((c.laterMs + 16) / 17);  // each display frame moves the clock on by 17 ms
        }
        // A child's tap: down for a few display frames.
        press(DOCKED_VIEW);
        frames(4);
        release(DOCKED_VIEW);
        ASSERT_TRUE(framesUntil([this] { return idle(); }, 200));
        waitForStorage();
        // Caught high up, the panel settles back up from where the finger left it.
        EXPECT_EQ(menu()->isDocked(), !c.covered);
        // A caught panel starts with its top above 300 and goes back up without speed, while one
        // that was let run ends at the bottom.
        EXPECT_EQ(menu()->y(), c.covered ? 0 : 576);
        if (c.captures) ++length;
        EXPECT_EQ(storedLength(), length);
        // Picture ids run on from 1, so the count is also the number of the newest file. In the
        // covered case it names the picture of the case before.
        EXPECT_EQ(QFile::exists(storageDir + "/" + folder() + "img" + QString::number(length) + ".jpg"),
                  length > 0);
        EXPECT_EQ(strip()->thumbIds().size(), size_t(length));
    }
}

TEST_F(MenuTest, ADragTooSlowForASwipeIsATap) {
    struct Case {
        int pixelsPerFrame;
        bool captures;
    };
    // The border lies between 1 and 2 pixels a frame. Speed decides and not distance: 1 pixel over
    // twenty frames travels 20 pixels and is still a tap.
    for (const Case c : {Case{1, true}, Case{2, false}, Case{5, false}}) {
        SCOPED_TRACE(c.pixelsPerFrame);
        // Earlier cases may have added a frame, so only the difference is checked.
        const int before = movra()->projectStore().getCurrentProjectLength();
        dock();
        press(DOCKED_VIEW);
        for (int i = 1; i <= 20; ++i) {
            move(DOCKED_VIEW + QPointF(0, c.pixelsPerFrame * i));
            frames(1);
        }
        // The finger can pull the panel below its docked place: 5 pixels over 20 frames put it at
        // 676.
        EXPECT_EQ(menu()->y(), 576 + 20 * c.pixelsPerFrame);
        EXPECT_EQ(menu()->scrolled(), !c.captures);
        release(DOCKED_VIEW + QPointF(0, 20 * c.pixelsPerFrame));
        EXPECT_EQ(menu()->y(), 576); // settled at once: too slow to glide
        EXPECT_TRUE(menu()->isDocked());
        frames(3);
        EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), before + (c.captures ? 1 : 0));
        // The next round starts with dock(), which rolls the panel out from the top.
        menu()->moveIn();
        ASSERT_TRUE(framesUntil([this] { return idle(); }, 100));
    }
}

TEST_F(MenuTest, ASidewaysSwipeOnTheRaisedPanelKeepsItUp) {
    press(OPEN_VIEW);
    // Far more sideways than down, so the raised panel gives up the drag for this touch.
    move(OPEN_VIEW + QPointF(-140, 20));
    frames(1);
    EXPECT_FALSE(menu()->dragging());
    EXPECT_EQ(menu()->y(), 0);
    // Another 40 pixels down in the same touch must not bring the drag back.
    move(OPEN_VIEW + QPointF(-145, 60));
    frames(5);
    release(OPEN_VIEW + QPointF(-145, 60));
    EXPECT_FALSE(menu()->gliding());
    EXPECT_EQ(menu()->y(), 0);
    EXPECT_TRUE(menu()->onStage());
    // The samples have to be empty, or old movement could give a later release a speed it did not
    // have.
    EXPECT_EQ(menu()->scrollSamples(), (ScrollSwipePhysics::Samples{}));
    // Docked, a sideways drag is still a drag.
    dock();
    press(DOCKED_VIEW);
    move(DOCKED_VIEW + QPointF(-200, -30));
    frames(1);
    EXPECT_TRUE(menu()->dragging());
    // Only the vertical part of the movement counts: 576 - 30 = 546, whatever the 200 pixels to
    // the side.
    EXPECT_EQ(menu()->y(), 546);
    release(DOCKED_VIEW + QPointF(-200, -30));
}

TEST_F(MenuTest, TouchesOnTheButtonsTheStripOrThePickerMoveNothing) {
    // Gives the strip a thumbnail to be pressed on.
    addFrame();
    struct Case {
        const char* what;
        QQuickItem* item;
        QPointF at;
    };
    // The picker's marker stands at its markerX, 36 below the picker's top.
    MovraQuickFPS* picker = menu()->mcQuickFPS;
    const Case cases[] = {{"panel button", menu()->btnInspiration, QPointF(5, 5)},
                          {"picker marker", picker, QPointF(picker->currentMarkerX() + 5, 36 + 5)},
                          {"strip", strip()->mcContThmb, QPointF(5, 5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The points are given in each item's own coordinates, while the pointer works in those of
        // the studio.
        const QPointF p = c.item->mapToItem(movra(), c.at);
        press(p);
        EXPECT_FALSE(menu()->dragging());
        // A pull of 100 pixels would carry the panel along if the touch had reached it.
        move(p + QPointF(0, 100));
        frames(5);
        EXPECT_EQ(menu()->y(), 0);
        release(p + QPointF(0, 100));
        // A release that started a glide would show within these frames.
        frames(2);
        EXPECT_EQ(menu()->y(), 0);
    }
}

TEST_F(MenuTest, TheModesShowWhatEachNeeds) {
    struct Case {
        QString mode;
        bool panel;
        bool play;
        QString playState;
        bool record;
        QString recordState;
    };
    const Case cases[] = {{"replay", false, true, "active", false, "inactive"},
                          {"sndrecord", false, false, "inactive", true, "active"},
                          {"ready", true, true, "inactive", true, "inactive"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString());
        // The panel's own visibility has to be read before it is forced on below. In Qt Quick an
        // item inside a hidden parent reports itself as hidden, so the parts could not be checked
        // otherwise.
        menu()->setUpMenu(c.mode);
        EXPECT_EQ(menu()->isVisible(), c.panel);
        EXPECT_EQ(strip()->isVisible(), c.panel);
        menu()->setVisible(true); // so that the parts' own visibility shows
        EXPECT_EQ(menu()->rePlaying(), c.mode == "replay");
        EXPECT_EQ(menu()->recording(), c.mode == "sndrecord");
        EXPECT_EQ(menu()->btnPlay->isVisible(), c.play);
        EXPECT_EQ(menu()->btnPlay->state(), c.playState);
        EXPECT_EQ(menu()->btnSndRecord->isVisible(), c.record);
        EXPECT_EQ(menu()->btnSndRecord->state(), c.recordState);
        // These parts have a place only in the ready mode; the casts bring their different classes
        // into one list.
        for (QQuickItem* part : {(QQuickItem*)menu()->btnLogo, (QQuickItem*)menu()->btnOnion,
                                 (QQuickItem*)menu()->btnInspiration, (QQuickItem*)menu()->btnSelectSoundBG,
                                 (QQuickItem*)menu()->btnExpRenderMenu, (QQuickItem*)menu()->btnProjects,
                                 (QQuickItem*)menu()->mcQuickFPS})
            EXPECT_EQ(part->isVisible(), c.mode == "ready");
        // Holds in all three modes, unlike the parts above.
        EXPECT_TRUE(menu()->btnRollOutMenu->isVisible());
    }
}

TEST_F(MenuTest, PlayWithoutFramesHidesThePanelForThreeFrames) {
    tap(menu()->btnPlay);
    EXPECT_TRUE(movra()->waitOverlay().shown());
    // Looks before the first and before the second frame; the frame after the loop is the third,
    // and it brings the panel back.
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(menu()->isVisible());
        EXPECT_FALSE(strip()->isVisible());
        frames(1);
    }
    frames(1);
    EXPECT_TRUE(menu()->isVisible());
    EXPECT_TRUE(strip()->isVisible());
    EXPECT_EQ(menu()->mode(), "ready");
    EXPECT_FALSE(menu()->rePlaying());
    EXPECT_FALSE(movra()->waitOverlay().shown());
    // With an empty film the player must not be left open.
    EXPECT_FALSE(player()->isVisible());
    EXPECT_EQ(menu()->btnPlay->state(), "inactive");
}

TEST_F(MenuTest, AReplayPlaysEveryFrameWithItsSoundAndEndsReady) {
    for (int i = 0; i < 3; ++i)
        addFrame();
    // Both tracks are set in one call, so the background track is passed back as it was.
    movra()->soundTracks().setSoundBuffers(Wave::encode(QByteArray(44100 * 4, '\x10')),
                                           movra()->soundTracks().backgroundTrack());
    tap(menu()->btnPlay);
    frames(3);
    EXPECT_TRUE(player()->isVisible());
    EXPECT_FALSE(movra()->waitOverlay().shown());
    // The output starts once the sound is buffered. The player is on screen by then but holds its
    // pictures back until samples are asked for.
    ASSERT_TRUE(framesUntil([this] { return output.generatedPlays == 1; }, 300));
    EXPECT_FALSE(player()->playing());
    output.pull(); // the output asks for samples: the pictures start
    EXPECT_TRUE(player()->playing());
    ASSERT_TRUE(framesUntil([this] { return !player()->isVisible(); }, 300));
    EXPECT_EQ(menu()->mode(), "ready");
    EXPECT_TRUE(menu()->isVisible());
    // The end of the film also has to stop its sound.
    EXPECT_FALSE(output.generatedChannel->isPlaying());
}

TEST_F(MenuTest, AnyTouchDuringAReplayStopsIt) {
    struct Case {
        const char* when;
        bool buffered;
    };
    for (const Case c : {Case{"buffering", false}, Case{"playing", true}}) {
        SCOPED_TRACE(c.when);
        // Each case gets a new studio and an empty film, so that 3 is the right length at its end.
        // GoogleTest's own TearDown later answers the last SetUp made here.
        TearDown();
        SetUp();
        for (int i = 0; i < 3; ++i)
            addFrame();
        movra()->soundTracks().setSoundBuffers(Wave::encode(QByteArray(44100 * 4, '\x10')),
                                               movra()->soundTracks().backgroundTrack());
        const int playsBefore = output.generatedPlays;
        tap(menu()->btnPlay);
        frames(3); // no loads handled yet: the buffer is still filling
        ASSERT_TRUE(player()->isVisible());
        if (c.buffered) {
            // Compared with the count from before, since the output has kept the plays of the
            // earlier case.
            ASSERT_TRUE(framesUntil([&] { return output.generatedPlays == playsBefore + 1; }, 300));
            output.pull();
            ASSERT_TRUE(player()->playing());
        }
        tapAt(DOCKED_VIEW);
        EXPECT_TRUE(movra()->waitOverlay().shown());
        frames(3);
        EXPECT_FALSE(player()->isVisible());
        EXPECT_EQ(menu()->mode(), "ready");
        EXPECT_TRUE(menu()->isVisible());
        EXPECT_FALSE(movra()->waitOverlay().shown());
        // The condition is never true, so this runs through all 60 frames. A load that comes in
        // late must not bring the player back.
        framesUntil([this] { return false; }, 60); // every load that was under way comes in
        EXPECT_FALSE(player()->isVisible());
        // A replay stopped while it was still buffering must never start its sound.
        EXPECT_EQ(output.generatedPlays, playsBefore + (c.buffered ? 1 : 0));
        if (c.buffered) {
            EXPECT_FALSE(output.generatedChannel->isPlaying());
        }
        EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 3); // the stopping touch took no picture
    }
}

// The stop waits three display frames behind the overlay; a film that ends meanwhile must not
// make the stop start a new replay.
TEST_F(MenuTest, ATouchInTheLastTickOfAReplayEndsIt) {
    // Covers the whole tick: four frames are 68 ms and still inside it, while a fifth would make
    // 85 and pass its end.
    for (const int framesIntoLastTick : {0, 1, 2, 3, 4}) { // a tick is 83 ms, a display frame 17
        SCOPED_TRACE(framesIntoLastTick);
        TearDown();
        SetUp();
        for (int i = 0; i < 3; ++i)
            addFrame();
        movra()->soundTracks().setSoundBuffers(Wave::encode(QByteArray(44100 * 4, '\x10')),
                                               movra()->soundTracks().backgroundTrack());
        const int playsBefore = output.generatedPlays;
        tap(menu()->btnPlay);
        ASSERT_TRUE(framesUntil([&] { return output.generatedPlays == playsBefore + 1; }, 300));
        output.pull(); // the sound runs: the pictures start
        ASSERT_TRUE(player()->playing());
        // An index of 3 with three frames means that none is left to be shown, so the next tick
        // ends the film.
        ASSERT_TRUE(framesUntil([this] { return player()->replayIndex == 3; }, 60)); // the last frame is up
        frames(framesIntoLastTick);
        ASSERT_TRUE(player()->isVisible());
        tapAt(DOCKED_VIEW);
        // These are the frames the stop waits for. From a delay of 2 on, the film may end by
        // itself among them, since 2 + 3 frames are 85 ms.
        frames(3);
        EXPECT_FALSE(player()->isVisible());
        EXPECT_EQ(menu()->mode(), "ready");
        EXPECT_TRUE(menu()->isVisible());
        EXPECT_FALSE(movra()->waitOverlay().shown());
        framesUntil([this] { return false; }, 120); // the loads of a new replay would come in
        EXPECT_FALSE(player()->isVisible());
        EXPECT_EQ(menu()->mode(), "ready");
        // One play for the whole case: the replay that was touched and no second one.
        EXPECT_EQ(output.generatedPlays, playsBefore + 1);
        EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 3); // the stopping touch took no picture
    }
}

TEST_F(MenuTest, TheOnionButtonStartsOnAndTogglesTheOnionSkin) {
    QQuickItem* onion = movra()->mcRecImg->mcImageCont;
    EXPECT_TRUE(menu()->onionOn());
    EXPECT_EQ(menu()->btnOnion->state(), "active");
    // Off comes first because the onion skin starts switched on. The flag, the button and the
    // picture item have to agree after each tap.
    for (const bool on : {false, true}) {
        tap(menu()->btnOnion);
        EXPECT_EQ(menu()->onionOn(), on);
        EXPECT_EQ(menu()->btnOnion->state(), on ? "active" : "inactive");
        EXPECT_EQ(onion->isVisible(), on);
    }
}

TEST_F(MenuTest, RenderAndExportOfAnEmptyFilmAlertWithOKOnly) {
    struct Case {
        QQuickItem* (*screen)(Movra*);
        const char* choice; // the button of the save-and-export menu
        QString text;
    };
    // The two screens are of different classes, so each lambda names the common base as its return
    // type to fit the pointer in the struct.
    const Case cases[] = {{[](Movra* m) -> QQuickItem* { return m->mcRender; }, "shareRender",
                           "Tidslinien er tom. Der er intet at rendere..."},
                          {[](Movra* m) -> QQuickItem* { return m->mcExport; }, "shareExport",
                           "Tidslinien er tom. Der er intet at eksportere..."}};
    QQuickItem* exportMenu = view("shareMenuView");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        tap(menu()->btnExpRenderMenu);
        ASSERT_TRUE(exportMenu->isVisible());
        tap(view(c.choice));
        // The choice closes the menu it was made in, even though it leads to nothing but an alert.
        EXPECT_FALSE(exportMenu->isVisible());
        ASSERT_TRUE(movra()->alertOverlay().shown());
        EXPECT_EQ(alertText(), c.text);
        EXPECT_FALSE(cancelShown());
        EXPECT_FALSE(c.screen(movra())->isVisible());
        EXPECT_TRUE(menu()->isVisible());
        tap(alertOkButton());
        // The next round starts with a tap on the panel, which the screener would swallow if it
        // stayed up.
        EXPECT_FALSE(movra()->mcClickScreener->isVisible());
    }
}

TEST_F(MenuTest, RenderAndExportOfAFilmHideThePanelUntilTheyClose) {
    // With one frame in the film both screens open; an empty one ends in the alert that the test
    // above expects.
    addFrame();
    struct Case {
        void (MovraMenu::*click)();
        QQuickItem* screen;
        ButtonTouch* cancel;
    };
    // The handlers are called directly here, without the way through the save-and-export menu.
    const Case cases[] = {{&MovraMenu::clickRender, movra()->mcRender, movra()->mcRender->btnCancel},
                          {&MovraMenu::clickServerExport, movra()->mcExport, movra()->mcExport->btnCancel}};
    for (const Case& c : cases) {
        (menu()->*c.click)();
        EXPECT_FALSE(movra()->alertOverlay().shown());
        EXPECT_TRUE(c.screen->isVisible());
        EXPECT_TRUE(movra()->mcClickScreener->isVisible());
        EXPECT_FALSE(menu()->isVisible());
        EXPECT_FALSE(strip()->isVisible());
        // Cancelling has to undo all of it: the screen and the screener go, and the panel and the
        // strip return.
        tap(c.cancel);
        EXPECT_FALSE(c.screen->isVisible());
        EXPECT_TRUE(menu()->isVisible());
        EXPECT_TRUE(strip()->isVisible());
        EXPECT_FALSE(movra()->mcClickScreener->isVisible());
    }
}

TEST_F(MenuTest, TheVoiceRecordingQuestionSpeaksAndItsAnswerStopsThePrompt) {
    struct Case {
        bool recorded;
        bool ok;
        QString text;
        QString prompt;
    };
    // The cases without a recording come first, because a recording stays in the project once it
    // is set and changes the question.
    const Case cases[] = {
        {false, false, "Vil du optage en ny lyd?", "WarnNewSndrecordFirsttime"},
        {false, true, "Vil du optage en ny lyd?", "WarnNewSndrecordFirsttime"},
        {true, false, "Vil du optage en ny lyd, og slette den du har lavet?", "WarnNewSndrecord"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt.toStdString() + (c.ok ? " OK" : " Cancel"));
        if (c.recorded) {
            ASSERT_TRUE(
                movra()->soundTracks().setSoundRecording(Wave::encode(QByteArray(4410 * 2, '\x10'), 1)));
        }
        // The list of played sounds grows from case to case, so the new prompt is recognised by
        // one more entry at its end.
        const size_t before = output.played.size();
        tap(menu()->btnSndRecord);
        ASSERT_TRUE(movra()->alertOverlay().shown());
        EXPECT_EQ(alertText(), c.text);
        EXPECT_TRUE(cancelShown());
        ASSERT_EQ(output.played.size(), before + 1);
        EXPECT_EQ(output.played.back().name, c.prompt);
        EXPECT_TRUE(output.played.back().channel->playing);
        tap(c.ok ? alertOkButton() : alertCancelButton());
        EXPECT_FALSE(output.played.back().channel->playing);
        // Holds after OK as well: the tap itself does not yet switch the menu to its recording
        // mode.
        EXPECT_EQ(menu()->mode(), "ready");
        EXPECT_TRUE(menu()->isVisible());
        EXPECT_EQ(menu()->btnSndRecord->state(), "inactive");
    }
}

TEST_F(MenuTest, ACaptureIntoAMissingProjectFolderShowsTheErrorAndLosesNothing) {
    addFrame();
    dock();
    const QString projectFolder = storageDir + "/" + folder();
    ASSERT_TRUE(QDir(projectFolder).removeRecursively());
    // The slash is chopped off to make a plain file of the folder's name. While it stands there,
    // the folder cannot be created again and the write has to fail.
    ASSERT_TRUE(QFile(projectFolder.chopped(1)).open(QIODevice::WriteOnly)); // a file where it must go
    tapAt(DOCKED_VIEW);
    frames(3);
    waitForStorage();
    EXPECT_FALSE(movra()->waitOverlay().shown());
    ASSERT_TRUE(movra()->alertOverlay().shown());
    // A failed write is reported with the same text as too little disk space.
    EXPECT_EQ(alertText(), "Disken er næsten fyldt. Handlingen er afbrudt.");
    // The failed picture must not reach the film, the stored list or the strip, which keep the one
    // frame they had.
    EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 1);
    EXPECT_EQ(storedLength(), 1);
    EXPECT_EQ(strip()->thumbIds(), std::vector<int>{1});
    tap(alertOkButton());
    // With the file out of the way the folder can come back, and the same tap now has to succeed
    // without an alert.
    QFile::remove(projectFolder.chopped(1));
    tapAt(DOCKED_VIEW);
    frames(3);
    waitForStorage();
    EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 2);
    EXPECT_FALSE(movra()->alertOverlay().shown());
}

TEST_F(MenuTest, ATouchDuringAnyOverlayDoesNothingBehindIt) {
    dock();
    struct Case {
        const char* what;
        std::function<void(Movra*)> open;
        std::function<void(Movra*)> close;
    };
    // Each row pairs an overlay with its own way to close, so that it is gone before the next one
    // opens.
    const Case cases[] = {
        {"alert", [](Movra* m) { m->alertOverlay().alert("alert_delete_frame"); },
         [](Movra* m) { m->alertOverlay().ok(); }},
        {"wait overlay", [](Movra* m) { m->waitOverlay().wait(true); },
         [](Movra* m) { m->waitOverlay().wait(false); }},
        {"screener 2", [](Movra* m) { m->mcClickScreener2->setVisible(true); },
         [](Movra* m) { m->mcClickScreener2->setVisible(false); }},
        {"save-and-export menu", [](Movra* m) { m->shareMenu().open(); },
         [](Movra* m) { m->shareMenu().close(); }},
        {"menu hidden", [](Movra* m) { m->mcMenu->hideMenu(); }, [](Movra* m) { m->mcMenu->showMenu(); }},
    };
    const QPointF corner(40, 540); // beside every card
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open(movra());
        press(corner);
        EXPECT_FALSE(menu()->dragging());
        // Dragged 300 pixels up, a docked panel that had noticed the touch would leave y 576.
        move(corner + QPointF(0, -300));
        frames(2);
        release(corner + QPointF(0, -300));
        // As many frames as a capture takes, so one that had slipped through would show in the
        // film's length.
        frames(3);
        EXPECT_EQ(menu()->y(), 576);
        EXPECT_TRUE(menu()->isDocked());
        EXPECT_FALSE(movra()->framePause().pending());
        EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 0);
        c.close(movra());
    }
    // Also proves that this corner does take pictures, so the zeros in the loop are owed to the
    // overlays.
    tapAt(corner); // with every overlay gone the tap captures again
    frames(3);
    EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 1);
}

TEST_F(MenuTest, ThePageButtonsLeadOnAndResetThemselves) {
    tap(menu()->btnInspiration);
    // The button lets go of its active look by itself, within the same tap that changes the page.
    EXPECT_EQ(menu()->btnInspiration->state(), "inactive");
    EXPECT_EQ(movra()->currentPage(), Movra::Page::Inspiration);
    // Time for the change of page to finish before the next one is asked for.
    frames(40);
    movra()->showPage(Movra::Page::App);
    frames(40);
    tap(menu()->btnLogo);
    EXPECT_EQ(menu()->btnLogo->state(), "inactive");
    EXPECT_EQ(movra()->currentPage(), Movra::Page::Intro);
    frames(40);
    EXPECT_FALSE(menu()->isVisible());
}

TEST_F(MenuTest, TheCaptureReminderShowsOnceTheMenuIsDocked) {
    QQuickItem* reminder = movra()->mcCaptureReminder;
    // Longer than the 100 frames that are enough once docked, so the raised panel is what holds
    // the reminder back.
    frames(150);
    EXPECT_FALSE(reminder->isVisible());
    dock();
    frames(100);
    EXPECT_TRUE(reminder->isVisible());
    press(DOCKED_VIEW); // a touch undocks until the panel settles again
    frames(1);
    EXPECT_FALSE(reminder->isVisible());
    release(DOCKED_VIEW);
}

// Below 100 MB free, a voice recording and a capture started from the menu do not begin: the
// disk alert with OK only, no question, no prompt, nothing stored.
TEST_F(MenuTest, TooLittleDiskSpaceRefusesAVoiceRecordingAndACapture) {
    addFrame();
    // Kept byte for byte, so that any rewrite of the list with other content is noticed.
    const QByteArray stored = readStorageFile("projects.json");
    // One byte short of 100 million. The frame above was stored while the higher value still held.
    system.setFreeDiskSpace(99'999'999);
    struct Case {
        const char* what;
        std::function<void()> start;
    };
    const std::vector<Case> cases = {
        {"voice recording", [this] { tap(menu()->btnSndRecord); }},
        {"capture",
         [this] {
             // Docking belongs to this case alone, since the recording button has to be tapped on
             // the raised panel.
             dock();
             tapAt(DOCKED_VIEW);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t prompts = output.played.size();
        c.start();
        // Well beyond the three frames of a capture, so one that had started in spite of the alert
        // would have left its traces by now.
        frames(12);
        waitForStorage();
        ASSERT_TRUE(movra()->alertOverlay().shown());
        EXPECT_EQ(alertText(), "Disken er næsten fyldt. Handlingen er afbrudt.");
        EXPECT_FALSE(cancelShown());
        EXPECT_FALSE(movra()->waitOverlay().shown());
        EXPECT_EQ(output.played.size(), prompts);
        EXPECT_EQ(menu()->mode(), "ready");
        EXPECT_FALSE(menu()->recording());
        EXPECT_EQ(menu()->btnSndRecord->state(), "inactive");
        // The frame from the start of the test is the only one, so a wrongly taken picture would
        // have been number 2.
        EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 1);
        EXPECT_EQ(strip()->thumbIds().size(), 1u);
        EXPECT_EQ(readStorageFile("projects.json"), stored);
        EXPECT_FALSE(QFile::exists(storageDir + "/" + folder() + "img2.jpg"));
        EXPECT_FALSE(QFile::exists(storageDir + "/" + folder() + "audiorecording.wav"));
        // The alert has to go before the next case, because it keeps touches from the panel behind
        // it.
        tap(alertOkButton());
        EXPECT_FALSE(movra()->alertOverlay().shown());
    }
}
