#include "ui/StudioFixture.h"

#include "features/login/LoginForm.h"
#include "features/login/LoginInput.h"
#include "features/overlays/AlertOverlay.h"
#include "features/overlays/WaitOverlay.h"
#include "movra/Movra.h"
#include "platform/Clip.h"

#include <QQuickWindow>
#include <QTest>

#include <optional>

// The overlays' views in the real layout: what they show, and the taps and keys they take.
class OverlaysTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        startToIntro();
    }
    AlertOverlay& alert() { return movra()->alertOverlay(); }
    QQuickItem* alertView() { return view("alertView"); }
    QString message() { return alert().message(); }
};

TEST_F(OverlaysTest, AlertWithOnlyAKeyShowsBothButtonsAndATapOnOkClosesIt) {
    alert().alert("alert_delete_frame");
    EXPECT_TRUE(alertView()->isVisible());
    EXPECT_TRUE(movra()->mcClickScreener->isVisible());
    EXPECT_TRUE(alertOkButton()->isVisible());
    EXPECT_TRUE(alertCancelButton()->isVisible());
    EXPECT_TRUE(shownTexts(alertView()).contains("Vil du slette billedet?"));
    press(alertOkButton()->mapToItem(movra(), QPointF(20, 20)));
    EXPECT_EQ(alertOkButton()->state(), "down");
    release(alertOkButton()->mapToItem(movra(), QPointF(20, 20)));
    EXPECT_FALSE(alert().shown());
    EXPECT_FALSE(alertView()->isVisible());
    EXPECT_FALSE(movra()->mcClickScreener->isVisible());
    EXPECT_EQ(alertOkButton()->state(), "inactive");
}

TEST_F(OverlaysTest, TapsReportTheChoiceExactlyOnce) {
    for (bool ok : {true, false}) {
        std::vector<bool> calls;
        alert().alert("alert_delete_project", [&](bool choice) { calls.push_back(choice); });
        tap(ok ? alertOkButton() : alertCancelButton());
        tap(alertOkButton()); // hidden now: the tap reaches nothing of the alert
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0], ok);
    }
}

// A button keeps its pressed look until its owner sets it back: here until the alert closes by it.
TEST_F(OverlaysTest, AFingerThatSlidesOffTheButtonBeforeItLiftsChoosesNothing) {
    std::optional<bool> result;
    alert().alert("alert_delete_frame", [&](bool ok) { result = ok; });
    press(alertOkButton()->mapToItem(movra(), QPointF(20, 20)));
    release(QPointF(40, 40));
    EXPECT_FALSE(result.has_value());
    EXPECT_TRUE(alert().shown());
    EXPECT_EQ(alertOkButton()->state(), "down");
    tap(alertOkButton());
    EXPECT_EQ(result, std::optional<bool>(true));
    EXPECT_EQ(alertOkButton()->state(), "inactive");
}

TEST_F(OverlaysTest, EnterActsAsOkOnANoCancelAlert) {
    std::optional<bool> result;
    alert().alert(
        "alert_max_frames", [&](bool ok) { result = ok; }, "no_cancel");
    EXPECT_FALSE(alertCancelButton()->isVisible());
    QTest::keyClick(host->window(), Qt::Key_Return);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_FALSE(alert().shown());
    result.reset();
    QTest::keyClick(host->window(), Qt::Key_Enter); // keyboard control is off again
    EXPECT_FALSE(result.has_value());
}

TEST_F(OverlaysTest, TheMessageIsCentredInItsNinetyOnePixelArea) {
    alert().alert("alert_delete_frame");
    QQuickItem* shown = textItemShowing(alertView(), message());
    ASSERT_NE(shown, nullptr);
    const qreal oneLine = shown->height();
    EXPECT_EQ(shown->y(), std::round((91 - oneLine) / 2));
    shown->setWidth(60); // so narrow that the text takes many lines
    alert().alert("alert_no_microphone");
    ASSERT_EQ(textItemShowing(alertView(), message()), shown);
    const qreal tall = shown->height();
    ASSERT_GT(tall, 91);
    EXPECT_EQ(shown->y(), std::round((91 - tall) / 2));
    EXPECT_LT(shown->y(), 0);
}

TEST_F(OverlaysTest, WaitShowsItsTextAndTurnsItsSpinnerWhileOn) {
    WaitOverlay& wait = movra()->waitOverlay();
    QQuickItem* waitView = view("waitView");
    wait.wait(true);
    wait.wait(true);
    EXPECT_TRUE(shownTexts(waitView).contains("Vent venligst..."));
    const std::vector<Clip*> spinner = itemsOfType<Clip>(waitView);
    ASSERT_EQ(spinner.size(), 1u);
    EXPECT_TRUE(spinner[0]->playing());
    frames(5);
    const int frame = spinner[0]->currentFrame();
    EXPECT_GT(frame, 1);
    EXPECT_TRUE(movra()->mcClickScreener->isVisible());
    wait.wait(false);
    EXPECT_FALSE(waitView->isVisible());
    EXPECT_FALSE(spinner[0]->playing());
    EXPECT_FALSE(movra()->mcClickScreener->isVisible());
    frames(5);
    EXPECT_EQ(spinner[0]->currentFrame(), frame);
}

TEST_F(OverlaysTest, TheAlertSitsAboveScreenerOneWhichCatchesTapsBeneath) {
    alert().alert("alert_delete_frame");
    // The screens that still take their taps through the dispatcher find the shield everywhere,
    // the alert's buttons included; the alert's own handlers take the tap on its button.
    EXPECT_EQ(movra()->pointer().hitTest(QPointF(40, 40)),
              static_cast<QQuickItem*>(movra()->mcClickScreener));
    const QPointF ok = alertOkButton()->mapToItem(movra(), QPointF(10, 10));
    EXPECT_EQ(movra()->pointer().hitTest(ok), static_cast<QQuickItem*>(movra()->mcClickScreener));
    tap(alertOkButton());
    EXPECT_FALSE(alert().shown());
}

// The shields keep taps from the views beneath them, also from those that take their taps with
// Qt Quick's handlers: the login form under the alert's shield, the alert under the logo.
TEST_F(OverlaysTest, TheShieldsKeepTapsFromTheViewsBeneath) {
    std::vector<bool> answers;
    movra()->askLogin(QStringLiteral("Ida"), [&](const QJsonObject*, bool ok) { answers.push_back(ok); });
    ASSERT_TRUE(view("loginView")->isVisible());
    alert().alert("alert_login_send", nullptr, "no_cancel");
    tap(view("loginCancel"));
    tap(view("loginMode-create"));
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(movra()->loginForm().currentAction(), "login");
    EXPECT_EQ(view("loginCancel")->state(), "inactive");
    movra()->setInactive(); // the logo covers the studio until a tap brings it back
    ASSERT_TRUE(movra()->mcLogoAnim->isVisible());
    tap(alertOkButton()); // on the logo: the studio comes back, the alert stays
    EXPECT_FALSE(movra()->mcLogoAnim->isVisible());
    EXPECT_TRUE(alert().shown());
    tap(alertOkButton());
    EXPECT_FALSE(alert().shown());
    tap(view("loginCancel"));
    EXPECT_EQ(answers, std::vector<bool>{false});
}

// The rights notice lies over the login form and keeps its taps from it.
TEST_F(OverlaysTest, TheLoginsRightsNoticeKeepsTapsFromTheFormBeneath) {
    movra()->askLogin(QStringLiteral("Ida"), nullptr);
    tap(view("loginMode-create"));
    LoginForm& form = movra()->loginForm();
    ASSERT_EQ(form.currentAction(), "create");
    form.passwordInput()->setText("kode");
    form.emailInput()->setText("ida@skolen.dk");
    tap(view("loginOk"));
    ASSERT_TRUE(view("loginNotice")->isVisible());
    tap(view("loginMode-forgot"));
    EXPECT_EQ(form.currentAction(), "create");
    EXPECT_TRUE(form.showsNotice());
    tap(view("loginNoticeCancel"));
    EXPECT_FALSE(form.showsNotice());
    tap(view("loginMode-forgot"));
    EXPECT_EQ(form.currentAction(), "forgot");
}
