/*
 * Drives the knob of a video bar with the stage's pointer and checks its place and the share of
 * the travel it reports. A press on the knob starts a drag, the timer moves the knob to the
 * finger, and the release reports the chosen share through the callback given to init. Position
 * updates from outside move the knob only while no drag is under way. The travel is 477 - 35 = 442
 * units, so a knob at 256 stands at 221 / 442 = 0.5.
 */
#include "global/StreamVideoBar.h"
#include "core/TestApp.h"
#include "doubles/ManualClock.h"
#include "platform/Stage.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <vector>

namespace {

// The bar at (273, 429) as on the tips page, knob travel 35 to 477.
class StreamVideoBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        vidora::test::ensureApp();
        stage.setSize({1024, 576});
        bar.setParentItem(&stage);
        bar.setPosition({273, 429});
        bar.setSize({520, 30});
        knob.setParentItem(&bar);
        knob.setSize({30, 30});
        knob.setProperty("tapTarget", true);
        loaded.setParentItem(&bar);
        bar.setProperty("text", QString());
        videoBar.init([this](double p) { chosen.push_back(p); }, &bar, &knob, &loaded, 35, 477,
                      [this](const QString& t, const QString& d) {
                          timeCodes = {t, d};
                      });
    }
    // Grabs the knob 10 units right of its left edge and drags it to stage x.
    void drag(double toStageX) {
        // The grip is read from the knob's present place, so a second drag works wherever the
        // first one left it. The bar keeps the 10 units between finger and knob: stage x 473 gives
        // 473 - 273 - 10 = 190.
        const QPointF grip(bar.x() + knob.x() + 10, bar.y() + 15);
        stage.pointer().press(grip);
        stage.pointer().move({toStageX, grip.y()});
        // The move alone leaves the knob where it is; one timer period makes it follow.
        clock.advance(StreamVideoBar::frameRate);
    }

    Stage stage;
    ManualClock clock;
    QQuickItem bar, knob, loaded;
    std::pair<QString, QString> timeCodes;
    // Needs the stage and the clock, so it is declared after both and destroyed before them.
    StreamVideoBar videoBar{stage, clock};
    std::vector<double> chosen;
};

TEST_F(StreamVideoBarTest, InitPutsTheKnobAtTheStart) {
    EXPECT_EQ(knob.x(), 35);
    EXPECT_EQ(videoBar.current(), 0);
}

TEST_F(StreamVideoBarTest, DragsPastEitherEndStopAtTheEndAndGiveExactlyZeroOrOne) {
    struct Case {
        double toStageX;
        double knobX;
        double percent;
    };
    for (const Case& c :
         std::vector<Case>{{2000, 477, 1.0}, {-500, 35, 0.0}, {273 + 256 + 10, 256, (256.0 - 35) / 442}}) {
        chosen.clear();
        drag(c.toStageX);
        EXPECT_TRUE(videoBar.dragging());
        EXPECT_EQ(knob.x(), c.knobX);
        stage.pointer().release({c.toStageX, 444});
        ASSERT_EQ(chosen.size(), 1u);
        // Compared exactly: a knob held at 477 gives 442 / 442 and one at 35 gives 0, with no
        // rounding left over.
        EXPECT_EQ(chosen[0], c.percent);
        EXPECT_EQ(videoBar.current(), c.percent);
        EXPECT_FALSE(videoBar.dragging());
    }
}

TEST_F(StreamVideoBarTest, APositionUpdateDuringADragDoesNotMoveTheKnob) {
    drag(273 + 200);
    const double during = knob.x();
    // A playing video would report its position at such a moment, and the knob must not be pulled
    // from under the finger.
    videoBar.updatePosition(0.9);
    EXPECT_EQ(knob.x(), during);
    stage.pointer().release({273 + 200, 444});
    videoBar.updatePosition(0.5);
    EXPECT_EQ(knob.x(), 35 + 221);
    EXPECT_EQ(videoBar.current(), 0.5);
}

TEST_F(StreamVideoBarTest, TheKnobFollowsOnlyOnTheTimer) {
    const QPointF grip(bar.x() + knob.x() + 10, bar.y() + 15);
    stage.pointer().press(grip);
    stage.pointer().move({grip.x() + 100, grip.y()});
    EXPECT_EQ(knob.x(), 35);
    clock.advance(StreamVideoBar::frameRate);
    EXPECT_EQ(knob.x(), 135);
    stage.pointer().release({grip.x() + 100, grip.y()});
}

TEST_F(StreamVideoBarTest, LoadedStripAndTimeCodes) {
    videoBar.updateLoaded(0.5);
    EXPECT_EQ(loaded.width(), 221);
    videoBar.showTimeCodes(65.9, 600);
    EXPECT_EQ(timeCodes, std::make_pair(QString("01:05"), QString("10:00")));
}

TEST(StreamVideoBarTimeCode, Formats) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds are cut off and not rounded, so 59.999 stays 00:59. Minutes run on past an hour:
    // 6000 seconds are 100:00.
    for (const Case& c : std::vector<Case>{{0, "00:00"},
                                           {65.9, "01:05"},
                                           {600, "10:00"},
                                           {6000, "100:00"},
                                           {9.99, "00:09"},
                                           {59.999, "00:59"},
                                           {61, "01:01"}})
        EXPECT_EQ(StreamVideoBar::formatTimeCode(c.seconds), c.text) << c.seconds;
}

TEST_F(StreamVideoBarTest, DestroyStopsListening) {
    videoBar.destroy();
    // The same gesture that moves the knob to 477 elsewhere must now leave it at 35 and report
    // nothing.
    drag(2000);
    stage.pointer().release({2000, 444});
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(knob.x(), 35);
}

} // namespace
