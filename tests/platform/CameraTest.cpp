/*
 * Covers three things: mode choice as a pure function, the test-pattern camera driven by a manual
 * clock, and the Qt camera on a machine without devices. A test-pattern camera is configured with
 * names, modes or a permission answer first, then opened or asked, and its state is read back.
 * Nothing moves on by itself: pictures change when the clock is advanced, and permission is
 * answered when the test says so.
 */
#include "platform/Camera.h"
#include "platform/CameraQt.h"
#include "platform/CameraTestPattern.h"

#include "core/TestApp.h"
#include "doubles/ManualClock.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

TEST(CameraModeTest, TheFrameRateCountsBeforeTheSize) {
    using Mode = Camera::Mode;
    struct Case {
        QList<Mode> modes;
        int expected;
    };
    // The wish is 1024x576 at 12 frames per second, and expected is an index into modes, or -1 for
    // an empty list. In the third row the wish is 589,824 pixels: 640x480 is 282,624 away and
    // 1280x720 is 331,776 away, so index 0 wins. In the last row all modes are fast enough, so the
    // exact size wins although another is faster.
    const Case cases[] = {
        {{}, -1},
        {{{QSize(1024, 576), 30}, {QSize(640, 480), 30}}, 0},
        {{{QSize(640, 480), 30}, {QSize(1280, 720), 30}}, 0}, // nearest in pixels
        {{{QSize(1024, 576), 5}, {QSize(640, 480), 30}}, 1},  // the exact size is too slow
        {{{QSize(1920, 1080), 10}, {QSize(320, 240), 8}}, 0}, // none keeps the rate: the fastest
        {{{QSize(1280, 720), 12}, {QSize(1024, 600), 30}, {QSize(1024, 576), 12}}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Camera::chooseMode(c.modes, 1024, 576, 12), c.expected);
}

TEST(CameraTestPatternTest, ChoiceByNameOrIndex) {
    vidora::test::ensureApp();
    ManualClock clock;
    CameraTestPattern camera(clock);
    camera.setCameraNames({"Front", "Back"});
    struct Case {
        QString name;
        QString active;
    };
    // An empty name means the first camera, and a number is an index. With two cameras, "2" is
    // already past the end.
    for (const Case& c : {Case{"", "Front"}, Case{"1", "Back"}, Case{"Back", "Back"}, Case{"2", ""},
                          Case{"Side", ""}, Case{"-1", ""}}) {
        EXPECT_EQ(camera.open(c.name), !c.active.isEmpty()) << c.name.toStdString();
        EXPECT_EQ(camera.activeName(), c.active) << c.name.toStdString();
    }
    camera.setCameraNames({});
    EXPECT_FALSE(camera.open(""));
    EXPECT_TRUE(camera.actualSize().isEmpty());
    EXPECT_TRUE(camera.latestFrame().isNull());
}

TEST(CameraTestPatternTest, PicturesMoveOnWithTheClockAtTheChosenMode) {
    vidora::test::ensureApp();
    ManualClock clock;
    CameraTestPattern camera(clock);
    camera.setModes({{QSize(640, 480), 30}});
    ASSERT_TRUE(camera.open("0"));
    camera.setMode(1024, 576, 12);
    EXPECT_EQ(camera.actualSize(), QSize(640, 480));
    camera.start();
    const quint64 serial = camera.frameSerial();
    const QImage first = camera.latestFrame();
    EXPECT_EQ(first.size(), QSize(640, 480));
    // Equal cache keys mean the very same image data, not just a picture that looks alike.
    EXPECT_EQ(camera.latestFrame().cacheKey(), first.cacheKey()); // the same picture until time moves
    clock.advance(100);
    EXPECT_GT(camera.frameSerial(), serial);
    EXPECT_NE(camera.latestFrame(), first);
}

TEST(CameraTestPatternTest, PermissionIsAnsweredLater) {
    vidora::test::ensureApp();
    ManualClock clock;
    CameraTestPattern camera(clock);
    // The first value is the state now, the second the one that answerPermission will deliver.
    camera.setPermission(Camera::Permission::Undetermined, Camera::Permission::Denied);
    QSignalSpy spy(&camera, &Camera::permissionChanged);
    EXPECT_TRUE(camera.requestPermission());
    EXPECT_EQ(spy.count(), 0);
    camera.answerPermission();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(camera.permission(), Camera::Permission::Denied);
    camera.answerPermission(); // nothing pending any more
    EXPECT_EQ(spy.count(), 1);
}

TEST(CameraQtTest, WithoutDevicesNothingIsHeld) {
    vidora::test::ensureApp();
    CameraQt camera;
    if (!camera.cameraNames().isEmpty()) GTEST_SKIP() << "this machine has a camera";
    for (const QString& name : {QString(), QStringLiteral("0"), QStringLiteral("Front")}) {
        EXPECT_FALSE(camera.open(name));
        EXPECT_EQ(camera.activeName(), "");
        EXPECT_TRUE(camera.actualSize().isEmpty());
        EXPECT_TRUE(camera.latestFrame().isNull());
    }
    camera.stop();
    camera.close();
}
