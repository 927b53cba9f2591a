/*
 * Drives the studio page through captures and checks what they leave in memory, on disk and on
 * screen. openStudio stores one project, starts the application, selects the project and waits for
 * the page to settle, so camera settings that must hold from the start are made before it. capture
 * shows the wait overlay, takes an image and waits for storage. After that the tests compare the
 * timeline with projects.json and look at the img and thmb files, the onion image and the
 * overlays. The last test needs no project and counts frames for the capture reminder.
 */
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "global/DebugExtended.h"
#include "global/Webcam.h"
#include "movra/Movra.h"
#include "movra/MovraMenu.h"
#include "movra/MovraRecImage.h"
#include "movra/MovraRemindCapture.h"
#include "movra/MovraTimeline.h"
#include "platform/JpegCodec.h"
#include "platform/Picture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

class CaptureTest : public StudioFixture {
protected:
    // Starts into the studio page with one project whose timeline is given.
    void openStudio(const QJsonArray& timeline = {}, int fps = 12) {
        // Id 1 is the one selected below, and it names the folder project1 that the stored images
        // are read from.
        const QJsonObject project{
            {"id", 1}, {"fps", fps}, {"title", "Film"}, {"bgtrackID", 0}, {"timeline", timeline}};
        writeStorageFile("projects.json", QJsonDocument(QJsonArray{project}).toJson());
        startToIntro();
        // Switched on before the project is selected, so that the lines about cameras are caught
        // for the tests that look for them.
        enableConsole();
        movra()->projectStore().selectProject(1);
        // All three must be over, loading, a pending frame pause and the wait overlay, or a
        // capture could start on a page that is still being set up.
        ASSERT_TRUE(framesUntil(
            [this] {
                return !movra()->loadQueue().loading() && !movra()->framePause().pending() &&
                       !movra()->waitOverlay().shown();
            },
            3000));
        ASSERT_EQ(movra()->currentPage(), Movra::Page::App);
    }
    // A capture as the menu makes it, and the wait until its files and the list are stored.
    void capture() {
        // captureImage has to take this overlay down again, whether the capture succeeds, fails or
        // is refused; several tests check that.
        movra()->waitOverlay().wait(true);
        frames(3);
        recImage()->captureImage();
        waitForStorage();
    }
    MovraRecImage* recImage() { return movra()->mcRecImg; }
    std::vector<int> timeline() {
        std::vector<int> ids;
        for (const QJsonValue& v : movra()->projectStore().getCurrentProjectTimeline())
            ids.push_back(v.toInt());
        return ids;
    }
    // Reads the list back from disk, while timeline() asks the running store; a failed write can
    // make the two differ.
    std::vector<int> storedTimeline() {
        std::vector<int> ids;
        const QJsonArray list = QJsonDocument::fromJson(readStorageFile("projects.json")).array();
        for (const QJsonValue& v : list.at(0).toObject().value("timeline").toArray())
            ids.push_back(v.toInt());
        return ids;
    }
    QImage stored(const QString& name) { return codec.decode(readStorageFile("project1/" + name)); }
    QString alertText() { return movra()->alertOverlay().message(); }
    int liveViews() {
        int n = 0;
        // The cast gives null for children that are not pictures, so each live view adds 1 and
        // anything else 0.
        for (QQuickItem* child : recImage()->mcVideoCont->childItems())
            n += qobject_cast<Picture*>(child) != nullptr;
        return n;
    }
    // Stored images went through lossy JPEG, so colours are compared per channel within a
    // tolerance.
    static bool near(QColor a, QColor b, int tolerance = 12) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }
    static QJsonArray ids(int from, int count) {
        QJsonArray array;
        for (int i = 0; i < count; ++i)
            array.append(from + i);
        return array;
    }

    JpegCodec codec;
};

TEST_F(CaptureTest, CapturingIntoAnEmptyTimelineStoresFrameAndThumbnail) {
    openStudio();
    EXPECT_TRUE(recImage()->isVisible());
    EXPECT_TRUE(consoleLines().join('\n').contains("cameras: 1 Testbillede"));
    capture();
    // In an empty timeline the first id is 1, which also names the files img1.jpg and thmb1.jpg.
    EXPECT_EQ(timeline(), std::vector<int>{1});
    EXPECT_EQ(storedTimeline(), std::vector<int>{1});
    const QByteArray frameFile = readStorageFile("project1/img1.jpg");
    ASSERT_TRUE(JpegCodec::looksLikeJpeg(frameFile));
    EXPECT_EQ(codec.peekSize(frameFile), QSize(1024, 576));
    EXPECT_EQ(stored("thmb1.jpg").size(), QSize(160, 90));
    EXPECT_EQ(movra()->mcTimeline->thumbIds(), std::vector<int>{1});
    EXPECT_EQ(recImage()->onionImage().size(), QSize(1024, 576));
    EXPECT_FALSE(movra()->waitOverlay().shown());
    EXPECT_TRUE(consoleLines().join('\n').contains("jpg disk space:"));
    // The frame is the live picture, not the onion skin over it.
    const QImage live = recImage()->camera()->liveView()->image();
    EXPECT_TRUE(near(stored("img1.jpg").pixelColor(100, 300), live.pixelColor(100, 300), 20));
}

TEST_F(CaptureTest, TheNewIdFollowsTheHighestInTheTimeline) {
    // The highest id is not the last one here: counting on from the last entry would give 6, and
    // from the length 4. The new frame is still added at the end.
    openStudio(QJsonArray{3, 7, 5});
    capture();
    EXPECT_EQ(timeline(), (std::vector<int>{3, 7, 5, 8}));
    EXPECT_FALSE(readStorageFile("project1/img8.jpg").isEmpty());
}

TEST_F(CaptureTest, ASmallerLiveViewLeavesTheFillAroundIt) {
    // Both modes are smaller than the 1024 by 576 frame, so the live view cannot cover it.
    camera.setModes({{QSize(640, 480), 30}, {QSize(320, 240), 30}});
    openStudio();
    EXPECT_EQ(recImage()->camera()->getActualSize(), (QList<int>{640, 480}));
    ASSERT_EQ(liveViews(), 1);
    capture();
    const QImage frame = stored("img1.jpg");
    ASSERT_EQ(frame.size(), QSize(1024, 576));
    // The transparent fill carries 0xF0F0F0, which the encoder keeps; the thumbnail shows it black.
    EXPECT_TRUE(near(frame.pixelColor(900, 300), QColor(0xF0, 0xF0, 0xF0)));
    EXPECT_TRUE(near(frame.pixelColor(300, 540), QColor(0xF0, 0xF0, 0xF0)));
    EXPECT_FALSE(near(frame.pixelColor(320, 300), QColor(0xF0, 0xF0, 0xF0), 40));
    const QImage thumb = stored("thmb1.jpg");
    for (const QPoint p : {QPoint(140, 40), QPoint(50, 86), QPoint(159, 89)})
        EXPECT_TRUE(near(thumb.pixelColor(p), Qt::black)) << p.x() << "," << p.y();
    EXPECT_FALSE(near(thumb.pixelColor(50, 40), Qt::black, 30));
    // The picture sits at the top left and scales by 160 / 1024, so 640 by 480 becomes 100 by 75
    // and both points lie just outside it. This image has not been through JPEG, so black must
    // match exactly.
    const QImage made = MovraRecImage::makeThumbnail(recImage()->onionImage());
    EXPECT_EQ(made.pixelColor(101, 40), QColor(Qt::black));
    EXPECT_EQ(made.pixelColor(50, 76), QColor(Qt::black));
}

TEST_F(CaptureTest, TheFrameLimitFollowsTheFrameRate) {
    // 1080 frames at 12 per second are 90 seconds, the longest film; the next capture must change
    // neither the list nor the disk.
    openStudio(ids(1, 1080));
    capture();
    EXPECT_TRUE(movra()->alertOverlay().shown());
    EXPECT_EQ(alertText(), "Maximum længde på din film er nået!");
    EXPECT_FALSE(alertCancelButton()->isVisible());
    EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 1080);
    EXPECT_FALSE(movra()->waitOverlay().shown());
    EXPECT_FALSE(QFile::exists(storageDir + "/project1/img1081.jpg"));
}

TEST_F(CaptureTest, AtSixFramesASecondTheLimitIs540) {
    // 540 frames at 6 per second are also 90 seconds. The 540th frame is still accepted, and only
    // the one after it raises the alert.
    openStudio(ids(1, 539), 6);
    capture();
    EXPECT_FALSE(movra()->alertOverlay().shown());
    EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 540);
    capture();
    EXPECT_TRUE(movra()->alertOverlay().shown());
    EXPECT_EQ(movra()->projectStore().getCurrentProjectLength(), 540);
}

TEST_F(CaptureTest, AFrameWhoseFilesCannotBeWrittenIsNotTaken) {
    // Each of the three writes fails in turn: the frame file, the thumbnail, the list.
    for (const QString blocked : {"project1/img2.jpg", "project1/thmb2.jpg", "projects.json"}) {
        SCOPED_TRACE(blocked.toStdString());
        // The framework has already called SetUp for this test and calls TearDown after it, so
        // each round ends the running studio first and then builds a fresh one, which keeps the
        // calls paired.
        TearDown();
        SetUp();
        openStudio(QJsonArray{1});
        writeStorageFile("project1/img1.jpg", "old");
        const QImage onionBefore = recImage()->onionImage();
        // Only projects.json exists at this point; it has to go before a folder can take its name.
        // For the two image files the call does nothing.
        QFile::remove(storageDir + "/" + blocked);
        ASSERT_TRUE(QDir(storageDir).mkpath(blocked)); // a folder where the file must go
        capture();
        EXPECT_EQ(timeline(), std::vector<int>{1});
        // With projects.json blocked there is a folder in its place and no list to read back.
        if (blocked != "projects.json") {
            EXPECT_EQ(storedTimeline(), std::vector<int>{1});
        }
        // A file written before the failing step must be gone again: if the list cannot be stored,
        // neither the new frame nor its thumbnail may stay behind.
        for (const QString name : {"project1/img2.jpg", "project1/thmb2.jpg"})
            if (name != blocked) {
                EXPECT_FALSE(QFile::exists(storageDir + "/" + name)) << name.toStdString();
            }
        EXPECT_EQ(movra()->mcTimeline->thumbIds(), std::vector<int>{1});
        // An equal cache key means the same image data, so the onion skin still shows the last
        // frame that was really taken.
        EXPECT_EQ(recImage()->onionImage().cacheKey(), onionBefore.cacheKey());
        EXPECT_FALSE(movra()->waitOverlay().shown());
        EXPECT_TRUE(movra()->alertOverlay().shown());
        EXPECT_EQ(alertText(), "Disken er næsten fyldt. Handlingen er afbrudt.");
        EXPECT_FALSE(http.requests().empty()); // the failure went to the log
        movra()->alertOverlay().ok();
        // Once the way is clear the next capture takes the same id.
        QDir(storageDir + "/" + blocked).removeRecursively();
        capture();
        EXPECT_EQ(timeline(), (std::vector<int>{1, 2}));
    }
}

TEST_F(CaptureTest, OnionSkinTranslucentOverTheLiveViewAndReplacedWhileHidden) {
    openStudio();
    EXPECT_LT(recImage()->mcImageCont->opacity(), 1.0);
    const auto stack = recImage()->childItems();
    // Siblings are painted in list order, so the higher index puts the onion skin above the live
    // view.
    EXPECT_GT(stack.indexOf(recImage()->mcImageCont), stack.indexOf(recImage()->mcVideoCont));
    capture();
    const qint64 first = recImage()->onionImage().cacheKey();
    recImage()->setOnionSkin(false);
    frames(30);
    capture();
    EXPECT_FALSE(recImage()->mcImageCont->isVisible());
    // A hidden onion skin is still updated; otherwise switching it on again would show the frame
    // before last.
    EXPECT_NE(recImage()->onionImage().cacheKey(), first);
    recImage()->setOnionSkin(true);
    EXPECT_TRUE(recImage()->mcImageCont->isVisible());
    // A single child shows that the second capture replaced the picture instead of stacking
    // another on top.
    ASSERT_EQ(recImage()->mcImageCont->childItems().size(), 1);
    auto* shown = qobject_cast<Picture*>(recImage()->mcImageCont->childItems().at(0));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->image().cacheKey(), recImage()->onionImage().cacheKey());
    // Leaving the studio keeps the onion image; the live view goes.
    movra()->showPage(Movra::Page::Intro);
    frames(40);
    EXPECT_EQ(liveViews(), 0);
    EXPECT_FALSE(recImage()->onionImage().isNull());
}

TEST_F(CaptureTest, LiveViewFollowsTheCameraAndStaysSingle) {
    openStudio();
    Webcam* webcam = recImage()->camera();
    ASSERT_NE(webcam, nullptr);
    const qint64 before = webcam->liveView()->image().cacheKey();
    frames(10); // the pattern moves on
    EXPECT_NE(webcam->liveView()->image().cacheKey(), before);
    std::vector<QStringList> answers;
    webcam->callBack = [&](const QStringList& names) { answers.push_back(names); };
    webcam->selectCamera();
    webcam->selectCamera("0");
    EXPECT_EQ(liveViews(), 1);
    // There is only one camera, "0", so this choice finds nothing: the live view goes and the
    // callback gets an empty list.
    webcam->selectCamera("5");
    EXPECT_EQ(liveViews(), 0);
    EXPECT_EQ(webcam->getActive(), "");
    EXPECT_EQ(webcam->getActualSize(), (QList<int>{0, 0}));
    webcam->stop();
    webcam->stop();
    // Three selections give three answers; the two stop calls add none, and the second one, with
    // nothing left to stop, does no harm.
    EXPECT_EQ(answers, (std::vector<QStringList>{{"Testbillede"}, {"Testbillede"}, {}}));
    // With no camera held a capture first takes camera "0".
    capture();
    EXPECT_EQ(webcam->getActive(), "Testbillede");
    EXPECT_EQ(liveViews(), 1);
}

TEST_F(CaptureTest, RefusedPermissionShowsNothingButKeepsTheCamera) {
    // The first value holds at the start, the second is what answerPermission delivers later.
    camera.setPermission(Camera::Permission::Undetermined, Camera::Permission::Denied);
    openStudio();
    EXPECT_FALSE(recImage()->isVisible());
    camera.answerPermission();
    EXPECT_FALSE(recImage()->isVisible());
    EXPECT_EQ(liveViews(), 0);
    // The camera stays selected although nothing is shown, so the active name alone does not mean
    // that there is a picture.
    EXPECT_EQ(recImage()->camera()->getActive(), "Testbillede");
    EXPECT_TRUE(consoleLines().join('\n').contains("no camera"));
}

TEST_F(CaptureTest, GrantedLaterConnects) {
    camera.setPermission(Camera::Permission::Undetermined, Camera::Permission::Granted);
    openStudio();
    EXPECT_EQ(liveViews(), 0);
    camera.answerPermission();
    EXPECT_EQ(liveViews(), 1);
    EXPECT_TRUE(recImage()->isVisible());
}

TEST_F(CaptureTest, WithoutCameraSupportTapsStillStoreABlankFrame) {
    // Must come before openStudio, which starts the application.
    platform.camera = nullptr;
    openStudio();
    EXPECT_FALSE(recImage()->isVisible());
    EXPECT_TRUE(consoleLines().join('\n').contains("no camera"));
    EXPECT_EQ(recImage()->camera()->getActive(), "");
    capture();
    EXPECT_EQ(timeline(), std::vector<int>{1});
    // Without a live view the whole frame is fill: even its centre is light grey in the frame file
    // and black in the thumbnail.
    EXPECT_TRUE(near(stored("img1.jpg").pixelColor(512, 288), QColor(0xF0, 0xF0, 0xF0)));
    EXPECT_TRUE(near(stored("thmb1.jpg").pixelColor(80, 45), Qt::black));
}

TEST_F(CaptureTest, TheReminderShowsInDockedSpellsOnly) {
    startToIntro();
    MovraRemindCapture* reminder = movra()->mcCaptureReminder;
    EXPECT_EQ(reminder->reminderText(), "Klik på skærmen for at tage et billede.");
    // These frames must not count: after docking, the reminder still needs its full 100 frames to
    // appear.
    frames(300);
    EXPECT_FALSE(reminder->isVisible()); // the menu is not docked
    reminder->setMenuDocked(true);
    frames(99);
    EXPECT_FALSE(reminder->isVisible());
    frames(1);
    EXPECT_TRUE(reminder->isVisible());
    EXPECT_NEAR(reminder->opacity(), 0.75, 1e-9);
    // Opacity falls by 0.01 a frame, from 0.75 to 0.65 after ten and to nothing after 75, which is
    // the count expected below. The limit of 200 only ends the loop if the fade never does.
    frames(10);
    EXPECT_NEAR(reminder->opacity(), 0.65, 1e-9);
    int shownFor = 10;
    while (reminder->isVisible() && shownFor < 200) {
        frames(1);
        ++shownFor;
    }
    EXPECT_EQ(shownFor, 75);
    EXPECT_EQ(reminder->opacity(), 0.0);
    // Undocking hides it at once; the count goes on from where it was.
    frames(40);
    reminder->setMenuDocked(false);
    frames(5);
    // The count began again at 0 when the reminder had faded; it reached 40 while docked, and the
    // 5 undocked frames left it there. So 60 more frames, 59 and 1, bring it back to 100.
    EXPECT_EQ(reminder->remindFrame, 40);
    reminder->setMenuDocked(true);
    frames(59);
    EXPECT_FALSE(reminder->isVisible());
    frames(1);
    EXPECT_TRUE(reminder->isVisible());
    reminder->setMenuDocked(false);
    // One frame is enough to hide it after undocking, with no fade, and the opacity goes straight
    // to 0.
    frames(1);
    EXPECT_FALSE(reminder->isVisible());
    EXPECT_EQ(reminder->opacity(), 0.0);
}
