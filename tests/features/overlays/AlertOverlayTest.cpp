/*
 * Follows an alert from its opening to its answer: it looks up its message by key, holds the
 * shield below the dialogs while shown, and gives the user's choice to a callback. The tests call
 * the button methods directly and read the results from signal spies and the fake shield. Between
 * them they fix what happens with a second alert, an unknown key and an answer when nothing is
 * shown.
 */
#include "features/overlays/AlertOverlay.h"
#include "support/ServiceFakes.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <optional>

class AlertOverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.table = {{"alert_delete_frame", "Vil du slette billedet?"},
                       {"alert_max_frames", "Filmen er fyldt."}};
    }
    FakeTexts texts;
    FakeShields shields;
    AlertOverlay alert{texts, shields};
};

TEST_F(AlertOverlayTest, ShowsTheTextOfItsKeyOverTheShieldUntilAnswered) {
    QSignalSpy shown(&alert, &AlertOverlay::shownChanged);
    QSignalSpy message(&alert, &AlertOverlay::messageChanged);
    alert.alert("alert_delete_frame");
    EXPECT_TRUE(alert.shown());
    EXPECT_EQ(alert.message(), "Vil du slette billedet?");
    EXPECT_TRUE(alert.showsCancel());
    EXPECT_TRUE(shields.belowDialogs);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(message.count(), 1);
    // No callback was given with this alert, so ok() also has to work without one.
    alert.ok();
    EXPECT_FALSE(alert.shown());
    EXPECT_FALSE(shields.belowDialogs);
    EXPECT_EQ(shown.count(), 2);
}

TEST_F(AlertOverlayTest, EachAnswerReachesTheCallbackOnceAndTheAlertIsClosedBeforeIt) {
    struct Case {
        bool ok;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        std::vector<bool> calls;
        // Both start as true, the opposite of what is expected, so that only a callback that
        // really ran can turn them to false.
        bool shownInCallback = true, shieldInCallback = true;
        alert.alert("alert_delete_frame", [&](bool choice) {
            calls.push_back(choice);
            shownInCallback = alert.shown();
            shieldInCallback = shields.belowDialogs;
        });
        c.ok ? alert.ok() : alert.cancel();
        alert.ok(); // closed now: nothing more to answer
        alert.cancel();
        ASSERT_EQ(calls.size(), 1u) << c.ok;
        EXPECT_EQ(calls[0], c.ok);
        EXPECT_FALSE(shownInCallback);
        EXPECT_FALSE(shieldInCallback);
    }
}

TEST_F(AlertOverlayTest, ANewAlertReplacesThePendingOneAndItsCancelChoice) {
    int first = 0, second = 0;
    QSignalSpy cancel(&alert, &AlertOverlay::showsCancelChanged);
    QSignalSpy shown(&alert, &AlertOverlay::shownChanged);
    alert.alert("alert_delete_frame", [&](bool) { ++first; });
    // Opened while the first is unanswered. The third argument takes the cancel button away for
    // this alert.
    alert.alert(
        "alert_max_frames", [&](bool) { ++second; }, "no_cancel");
    EXPECT_EQ(alert.message(), "Filmen er fyldt.");
    EXPECT_FALSE(alert.showsCancel());
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(shown.count(), 1); // shown once, not hidden in between
    alert.ok();
    // The replaced alert's callback is dropped, not called with false, so a caller may never hear
    // of its alert again.
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    alert.alert("alert_delete_frame");
    EXPECT_TRUE(alert.showsCancel());
    // Hidden once by "no_cancel" and brought back once by the next alert: the choice holds for a
    // single alert.
    EXPECT_EQ(cancel.count(), 2);
}

TEST_F(AlertOverlayTest, AMissingKeyShowsUnderItsNameAndTheAreaIsNinetyOnePixels) {
    alert.alert("alert_no_such_thing");
    EXPECT_EQ(alert.message(), "no: alert_no_such_thing");
    EXPECT_EQ(alert.messageAreaHeight(), 91);
}

TEST_F(AlertOverlayTest, AnAnswerWithoutAnAlertLeavesTheShieldAlone) {
    // The shield is one shared flag. An alert that is not shown must not lower it, or it would
    // uncover the screen under another overlay's work.
    shields.shieldBelowDialogs(true); // the wait overlay's, say
    alert.ok();
    alert.cancel();
    EXPECT_TRUE(shields.belowDialogs);
}

// A button keeps its pressed look until the alert closes by it (as every button of the studio).
TEST_F(AlertOverlayTest, APressedButtonLooksDownUntilTheAlertClosesByIt) {
    QSignalSpy looks(&alert, &AlertOverlay::looksChanged);
    alert.alert("alert_delete_frame");
    alert.pressOk(); // and the finger slid off
    alert.pressCancel();
    EXPECT_EQ(alert.okLook(), "down");
    EXPECT_EQ(alert.cancelLook(), "down");
    alert.cancel();
    EXPECT_EQ(alert.cancelLook(), "inactive");
    EXPECT_EQ(alert.okLook(), "down");
    alert.alert("alert_delete_frame");
    EXPECT_EQ(alert.okLook(), "down");
    alert.ok();
    EXPECT_EQ(alert.okLook(), "inactive");
    // Two presses and two releases make four; opening the second alert changes no look, which is
    // why the OK button is still down there.
    EXPECT_EQ(looks.count(), 4);
}
