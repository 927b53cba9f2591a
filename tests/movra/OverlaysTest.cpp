/*
 * Raises the alert and wait overlays in a running studio and checks, through taps, key presses and
 * direct calls, what they show and which callbacks they run. Both overlays use the same click
 * screener, so its visibility is checked along with theirs. The fixture first brings the studio to
 * the intro page, and the tests then reach the overlays through the studio object.
 */
#include "ui/StudioFixture.h"

#include "global/ButtonTouch.h"
#include "movra/Movra.h"
#include "movra/MovraUtilAlert.h"
#include "movra/MovraUtilWait.h"
#include "platform/Clip.h"

#include <optional>

class OverlaysTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        startToIntro();
    }
    MovraUtilAlert* alert() { return movra()->mcAlert; }
    QString message() { return alert()->message(); }
};

TEST_F(OverlaysTest, AlertWithOnlyAKeyShowsBothButtonsAndOkCallsNothing) {
    alert()->alert("alert_delete_frame");
    EXPECT_TRUE(alert()->isVisible());
    EXPECT_TRUE(movra()->mcClickScreener->isVisible());
    EXPECT_TRUE(alert()->btnOK->isVisible());
    EXPECT_TRUE(alert()->btnCancel->isVisible());
    EXPECT_EQ(message(), "Vil du slette billedet?");
    tap(alert()->btnOK);
    EXPECT_FALSE(alert()->isVisible());
    EXPECT_FALSE(movra()->mcClickScreener->isVisible());
    EXPECT_EQ(alert()->btnOK->state(), "inactive");
}

TEST_F(OverlaysTest, CallbacksReportTheChoiceExactlyOnce) {
    // Both rounds use the same alert object, so the second round also needs the first to have
    // closed cleanly enough for a new callback to take its place.
    for (bool ok : {true, false}) {
        std::vector<bool> calls;
        alert()->alert("alert_delete_project", [&](bool choice) { calls.push_back(choice); });
        tap(ok ? alert()->btnOK : alert()->btnCancel);
        tap(alert()->btnOK); // hidden now: the tap reaches nothing of the alert
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], ok);
    }
}

TEST_F(OverlaysTest, EnterActsAsOkOnANoCancelAlert) {
    // Empty means that the callback has not run, which a plain bool could not tell apart from a
    // call with false.
    std::optional<bool> result;
    alert()->alert(
        "alert_max_frames", [&](bool ok) { result = ok; }, "no_cancel");
    EXPECT_FALSE(alert()->btnCancel->isVisible());
    movra()->pointer().key(true, Qt::Key_Return, "\r");
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_FALSE(alert()->isVisible());
    result.reset();
    movra()->pointer().key(true, Qt::Key_Return, "\r"); // keyboard control is off again
    EXPECT_FALSE(result.has_value());
}

TEST_F(OverlaysTest, ASecondAlertReplacesTheFirstCallback) {
    int first = 0, second = 0;
    alert()->alert("alert_delete_frame", [&](bool) { ++first; });
    // Raised while the first alert is still open. Text, buttons and callback are all replaced, and
    // the first callback is dropped without being told anything.
    alert()->alert(
        "alert_sound_record", [&](bool) { ++second; }, "no_cancel");
    EXPECT_EQ(message(), "Vil du optage en ny lyd, og slette den du har lavet?");
    EXPECT_FALSE(alert()->btnCancel->isVisible());
    alert()->clickOK();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(OverlaysTest, TheMessageIsCentredInItsNinetyOnePixelArea) {
    alert()->alert("alert_delete_frame");
    QQuickItem* shown = textItemShowing(alert(), message());
    ASSERT_NE(shown, nullptr);
    const qreal oneLine = shown->height();
    EXPECT_EQ(shown->y(), std::round((91 - oneLine) / 2));
    shown->setWidth(60); // so narrow that the text takes many lines
    alert()->alert("alert_no_microphone");
    // The second alert has to reuse the same text item, or the width of 60 set above would not
    // apply to it.
    ASSERT_EQ(textItemShowing(alert(), message()), shown);
    const qreal tall = shown->height();
    ASSERT_GT(tall, 91);
    // The offset is not clamped at zero. A text 121 high gives -15, so it sticks out equally far
    // above and below.
    EXPECT_EQ(shown->y(), std::round((91 - tall) / 2));
    EXPECT_LT(shown->y(), 0);
}

TEST_F(OverlaysTest, AMissingKeyShowsUnderItsName) {
    alert()->alert("alert_no_such_thing");
    EXPECT_EQ(message(), "no: alert_no_such_thing");
}

TEST_F(OverlaysTest, WaitIsNotCounted) {
    MovraUtilWait* wait = movra()->mcWait;
    wait->wait(true);
    wait->wait(true);
    EXPECT_TRUE(shownTexts(wait).contains("Vent venligst..."));
    const std::vector<Clip*> spinner = itemsOfType<Clip>(wait);
    ASSERT_EQ(spinner.size(), 1u);
    EXPECT_TRUE(spinner[0]->playing());
    EXPECT_TRUE(movra()->mcClickScreener->isVisible());
    // One wait(false) ends two wait(true) calls. With a counter the overlay would still be up
    // here.
    wait->wait(false);
    EXPECT_FALSE(wait->isVisible());
    EXPECT_FALSE(spinner[0]->playing());
    EXPECT_FALSE(movra()->mcClickScreener->isVisible());
}

TEST_F(OverlaysTest, TheAlertSitsAboveScreenerOneWhichCatchesTapsBeneath) {
    alert()->alert("alert_delete_frame");
    // This point lies outside the alert, so the hit test finds the screener instead of the page
    // beneath it.
    EXPECT_EQ(movra()->pointer().hitTest(QPointF(40, 40)),
              static_cast<QQuickItem*>(movra()->mcClickScreener));
    // hitTest is given studio coordinates, so a point just inside the button is mapped from the
    // button to the studio first.
    const QPointF ok = alert()->btnOK->mapToItem(movra(), QPointF(10, 10));
    EXPECT_EQ(movra()->pointer().hitTest(ok), static_cast<QQuickItem*>(alert()->btnOK));
}
