/*
 * Simulated pointer events travel from a Stage to touch and hover buttons, and the tests read back
 * the state name, the callback calls and the stateChanged signal. A press on a button with a
 * callback shows "down"; a release over it calls back with the identifier given to init and leaves
 * it "active". Most cases share a fixture with one button on a stage, and each calls init before
 * it presses. The last case completes a button through the QML creation calls instead and listens
 * to its clicked signal.
 */
#include "global/Button.h"
#include "core/TestApp.h"
#include "global/ButtonTouch.h"
#include "platform/Stage.h"

#include <gtest/gtest.h>

#include <QQuickItem>

#include <vector>

namespace {

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        vidora::test::ensureApp();
        // The button covers x 100 to 300 and y 100 to 180 on the stage, so the default point (150,
        // 120) hits it and (10, 10) misses it.
        button.setParentItem(&stage);
        button.setPosition({100, 100});
        button.setSize({200, 80});
        child.setParentItem(&button);
        child.setSize({50, 50});
        // Counting the base item's signal shows whether a state was really set again, which
        // comparing state names could not tell.
        QObject::connect(&button, &QQuickItem::stateChanged, [this] { ++lookChanges; });
    }
    void press(QPointF p = {150, 120}) { stage.pointer().press(p); }
    void release(QPointF p = {150, 120}) { stage.pointer().release(p); }

    Stage stage;
    ButtonTouch button;
    QQuickItem child;
    int lookChanges = 0;
};

} // namespace

TEST_F(ButtonTest, PressAndReleaseCallBackOnceAndStayActive) {
    std::vector<QVariant> calls;
    button.init([&](const QVariant& id) { calls.push_back(id); }, 7);
    press();
    EXPECT_EQ(button.state(), "down");
    // The state is read through the base class too, since both views must agree.
    EXPECT_EQ(button.QQuickItem::state(), "down");
    release();
    EXPECT_EQ(button.state(), "active");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].toInt(), 7);
    // The button is one tap target: its child takes no taps.
    EXPECT_EQ(stage.pointer().hitTest({110, 110}), &button);
}

TEST_F(ButtonTest, AnActiveButtonKeepsItsLookAndStillCallsBack) {
    int calls = 0;
    button.init([&](const QVariant&) { ++calls; }, -1);
    button.setState("active");
    // The count is taken after setState, so only changes made by the press and release would show
    // as a difference.
    const int before = lookChanges;
    press();
    release();
    EXPECT_EQ(button.state(), "active");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(lookChanges, before);
    button.setState("active"); // the same state does not restart the look
    EXPECT_EQ(lookChanges, before);
}

TEST_F(ButtonTest, AReleaseCountsWhereverThePressBegan) {
    int calls = 0;
    button.init([&](const QVariant&) { ++calls; });
    // This press lands on the empty stage; the release over the button is enough for a call, while
    // the reverse pair below adds none.
    press({10, 10});
    release();
    EXPECT_EQ(calls, 1);
    press();
    release({10, 10});
    EXPECT_EQ(calls, 1);
}

TEST_F(ButtonTest, WithoutACallbackOnlyThePressShows) {
    // With no callback the release changes nothing, so the button stays "down" instead of going on
    // to "active".
    button.init();
    press();
    release();
    EXPECT_EQ(button.state(), "down");
}

TEST_F(ButtonTest, ATitleIsAnnouncedOnlyWhenItChanges) {
    int announced = 0;
    QObject::connect(&button, &ButtonTouch::titleChanged, [&] { ++announced; });
    button.setTitle("LAV NY FILM");
    // Setting an equal title is silent, so two calls give one announcement and the new text below
    // gives the second.
    button.setTitle("LAV NY FILM");
    EXPECT_EQ(button.title(), "LAV NY FILM");
    EXPECT_EQ(announced, 1);
    button.setTitle("GEM");
    EXPECT_EQ(announced, 2);
}

TEST_F(ButtonTest, AfterDestroyNeitherPressNorReleaseActs) {
    int calls = 0;
    button.init([&](const QVariant&) { ++calls; });
    button.destroy();
    press();
    release();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(button.state(), "inactive");
    // A destroyed button also leaves hit testing: the point that hit it before now finds nothing.
    EXPECT_EQ(stage.pointer().hitTest({150, 120}), nullptr);
}

TEST(HoverButton, OverAndOutUnlessActive) {
    vidora::test::ensureApp();
    Stage stage;
    Button button;
    button.setParentItem(&stage);
    button.setPosition({0, 0});
    button.setSize({100, 100});
    button.init([](const QVariant&) {});
    stage.pointer().move({50, 50});
    EXPECT_EQ(button.state(), "over");
    stage.pointer().move({500, 500});
    EXPECT_EQ(button.state(), "inactive");
    // An active button keeps its state under the pointer; from "inactive" the same move gave
    // "over".
    button.setState("active");
    stage.pointer().move({50, 50});
    EXPECT_EQ(button.state(), "active");
}

// The layout makes list buttons itself: it sets title and identifier, connects clicked, and
// completes the button without the owner's init.
TEST_F(ButtonTest, AButtonMadeByTheLayoutKeepsItsTitleAndReportsItsClicks) {
    ButtonTouch made;
    // The calls follow the engine's order: classBegin, then the properties, then
    // componentComplete, which must not reset the title or identifier set in between.
    QQmlParserStatus& creation = made; // what the QML engine calls
    creation.classBegin();
    made.setTitle("2");
    made.setIdentifier(156);
    std::vector<QVariant> clicks;
    QObject::connect(&made, &ButtonTouch::clicked, [&](const QVariant& id) { clicks.push_back(id); });
    made.setParentItem(&stage);
    made.setPosition({400, 100});
    made.setSize({60, 60});
    creation.componentComplete();
    EXPECT_EQ(made.title(), "2");
    EXPECT_EQ(made.identifier(), QVariant(156));
    stage.pointer().press({420, 120});
    stage.pointer().release({420, 120});
    EXPECT_EQ(made.state(), "active");
    EXPECT_EQ(clicks, std::vector<QVariant>{QVariant(156)});
}
