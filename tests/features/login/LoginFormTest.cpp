/*
 * Drives the login form from opening to answer without a network: requests stop in a recording
 * HTTP client until the test completes them by hand, so the state between sending and answer can
 * be checked. A test opens the form in one of its modes, types into the inputs and calls ok, then
 * plays the server with a JSON body. The outcome shows in the callback's records, in the alerts
 * and waits kept by the fakes, and in the form's own state.
 */
#include "features/login/LoginForm.h"
#include "doubles/ManualClock.h"
#include "doubles/RecordingHttpClient.h"
#include "features/login/LoginInput.h"
#include "support/ServiceFakes.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <optional>

// The login form on fakes of its services and a server client on a recording HTTP client.
class LoginFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.table = {{"login_login_title", "LOG IND"},
                       {"login_create_title", "NY BRUGER"},
                       {"login_forgot_title", "GLEMT KODE"},
                       {"btn_login_create", "Ny bruger"}};
        // The form gets a real server client, so what is tested includes the path from the form to
        // an HTTP request and from the JSON body back.
        form.setUp(
            std::make_unique<StudioServerClient>(http, clock, "http://server/scripts/data.php", nullptr));
        // The reply comes as a pointer that may be null, and its object is copied so that it can
        // be read after the call. Each call adds one entry to answers, which lets a test check how
        // often the form answered as well as what.
        form.setCallBack([this](const QJsonObject* reply, bool success) {
            answers.push_back(success);
            if (reply) lastReply = *reply;
        });
    }
    // Name and password are set before the menu is set up. The name is filled in and the password
    // left empty, so a login test has only the password to type.
    void open(const QString& mode = QStringLiteral("login")) {
        form.setUserName("Ida");
        form.setUserPassword("");
        form.setUpMenu(mode);
    }
    // Completes the newest request. The assertion comes first because size() - 1 would wrap around
    // on an empty list; when it fails it leaves this helper only, and the calling test runs on.
    // Refusals also travel as status 200, since the outcome is in the body.
    void reply(const QByteArray& body) {
        ASSERT_FALSE(http.requests().empty());
        http.complete(http.requests().size() - 1, HttpReply{true, 200, body, {}});
    }
    FakeTexts texts;
    FakeShields shields;
    FakeOverlays overlays;
    RecordingHttpClient http;
    ManualClock clock;
    // Declared after the fakes, the HTTP client and the clock, because members are destroyed in
    // reverse order and the form refers to them.
    LoginForm form{texts, shields, overlays};
    std::vector<bool> answers;
    QJsonObject lastReply;
};

TEST_F(LoginFormTest, EachModeShowsItsTitleInputsAndActiveModeButton) {
    struct Row {
        const char* mode;
        const char* head;
        bool name, password, email;
    };
    // The order of the rows must be that of the looks array below, login, create, forgot, since
    // the two are compared by index.
    const Row rows[] = {{"login", "LOG IND", true, true, false},
                        {"create", "NY BRUGER", true, true, true},
                        {"forgot", "GLEMT KODE", false, false, true}};
    open();
    EXPECT_TRUE(form.shown());
    EXPECT_TRUE(shields.belowPanels);
    EXPECT_EQ(form.createTitle(), "Ny bruger");
    // Made after open(), so that it counts only what the mode changes in the loop cause.
    QSignalSpy keyboard(form.emailInput(), &LoginInput::keyboardWanted);
    for (const Row& row : rows) {
        form.pressMode(row.mode);
        form.chooseMode(row.mode);
        EXPECT_EQ(form.currentAction(), row.mode);
        EXPECT_EQ(form.headText(), row.head);
        EXPECT_EQ(form.showsName(), row.name) << row.mode;
        EXPECT_EQ(form.showsPassword(), row.password) << row.mode;
        EXPECT_EQ(form.showsEmail(), row.email) << row.mode;
        const QString looks[] = {form.loginLook(), form.createLook(), form.forgotLook()};
        // The conversion to QString makes this a comparison of text; two plain char pointers would
        // compare addresses. In the "create" round looks[1] must be "active" and the other two
        // "inactive".
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(looks[i], rows[i].mode == QString(row.mode) ? "active" : "inactive") << row.mode;
    }
    // The keyboard starts in the e-mail input when it is the only one.
    ASSERT_EQ(keyboard.count(), 1);
    EXPECT_TRUE(keyboard.at(0).at(0).toBool());
}

TEST_F(LoginFormTest, MissingInputsAlertAndSendNothing) {
    open();
    // The name is already "Ida", so the empty password alone has to stop the sending.
    form.passwordInput()->setTypedText("");
    form.pressOk();
    form.ok();
    EXPECT_EQ(form.okLook(), "inactive");
    EXPECT_EQ(overlays.alerts, QStringList{"alert_login_send"});
    EXPECT_EQ(overlays.cancels, QStringList{"no_cancel"});
    EXPECT_TRUE(http.requests().empty());
    // The alert is still unanswered here, yet the form has not locked its buttons, because no
    // request is running.
    EXPECT_TRUE(form.buttonsEnabled());
}

TEST_F(LoginFormTest, ASuccessfulLoginClosesTheFormThenHandsOnTheReply) {
    open();
    form.passwordInput()->setTypedText("kode");
    form.ok();
    EXPECT_FALSE(form.buttonsEnabled());
    EXPECT_TRUE(form.requestRunning());
    EXPECT_TRUE(overlays.waiting());
    EXPECT_FALSE(shields.belowDialogs); // Cancel stays in reach
    form.chooseMode("create");          // the buttons wait for the answer
    EXPECT_EQ(form.currentAction(), "login");
    EXPECT_EQ(form.createLook(), "inactive");
    // Starts as true, so the check below fails if the callback never runs, not only if it runs too
    // early.
    bool shownWhenAnswered = true;
    form.setCallBack([&](const QJsonObject* r, bool success) {
        shownWhenAnswered = form.shown();
        answers.push_back(success);
        if (r) lastReply = *r;
    });
    reply(R"({"success":true,"ID":3,"name":"Ida"})");
    EXPECT_FALSE(overlays.waiting());
    EXPECT_EQ(answers, std::vector<bool>{true});
    EXPECT_FALSE(shownWhenAnswered);
    EXPECT_EQ(lastReply.value("ID").toInt(), 3);
    EXPECT_FALSE(shields.belowPanels);
}

TEST_F(LoginFormTest, ARefusalAlertsWithTheServersTextAndOpensTheFormAgain) {
    open();
    form.passwordInput()->setTypedText("forkert");
    form.ok();
    // The HTTP exchange itself succeeds; it is success in the body that makes this a refusal, and
    // msg is what the alert receives.
    reply(R"({"success":false,"msg":"login_error"})");
    EXPECT_EQ(overlays.alerts, QStringList{"login_error"});
    EXPECT_TRUE(answers.empty());
    // Plays the user's answer to the alert; the form's callback has not been called, since a
    // refusal leaves the user free to try again.
    overlays.answer(true);
    EXPECT_TRUE(form.buttonsEnabled());
    EXPECT_TRUE(form.shown());
    EXPECT_EQ(form.currentAction(), "login");
}

TEST_F(LoginFormTest, ANewUserReadsTheNoticeFirstAndItsCancelSendsNothing) {
    open("create");
    form.passwordInput()->setTypedText("kode");
    form.emailInput()->setTypedText("ida@skolen.dk");
    QSignalSpy notice(&form, &LoginForm::showsNoticeChanged);
    form.ok();
    EXPECT_TRUE(form.showsNotice());
    EXPECT_TRUE(http.requests().empty());
    form.pressNoticeCancel();
    EXPECT_EQ(form.noticeCancelLook(), "down");
    form.noticeCancel();
    EXPECT_FALSE(form.showsNotice());
    EXPECT_EQ(form.noticeCancelLook(), "inactive");
    EXPECT_TRUE(http.requests().empty());
    // Nothing is typed again: the inputs outlive the cancelled notice, and this time noticeOk
    // sends the one request.
    form.ok();
    form.noticeOk();
    EXPECT_EQ(http.requests().size(), 1u);
    // Shown, cancelled, shown again and confirmed: one signal for each change makes four.
    EXPECT_EQ(notice.count(), 4);
}

TEST_F(LoginFormTest, CancelWhileSendingAnswersAtOnceAndTheLateSuccessOnlyCloses) {
    open();
    form.passwordInput()->setTypedText("kode");
    form.ok();
    // The caller hears false at once, but the request is not over, so the form stays until its
    // answer arrives.
    form.cancel();
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_TRUE(form.shown()); // disabled until the answer comes
    reply(R"({"success":true,"ID":3})");
    EXPECT_FALSE(form.shown());
    // Still one entry: the late success must not reach a caller that has already been told of the
    // cancel.
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(LoginFormTest, AForgottenPasswordIsAskedForAndTheFormGoesOnToLogIn) {
    open("forgot");
    form.emailInput()->setTypedText("ida@skolen.dk");
    form.ok();
    reply(R"({"success":true})");
    EXPECT_EQ(overlays.alerts, QStringList{"login_forgot_sent"});
    // Asking for a password logs nobody in, so the callback stays silent and the form moves to the
    // login mode instead.
    EXPECT_TRUE(answers.empty());
    overlays.answer(true);
    EXPECT_EQ(form.currentAction(), "login");
    EXPECT_EQ(form.headText(), "LOG IND");
}

TEST_F(LoginFormTest, WithoutAServerClientASendEndsInTheNetworkAlert) {
    LoginForm offline(texts, shields, overlays);
    // A null client is allowed. The failure is reported within ok(), with no request to complete,
    // and the wait overlay must not be left on.
    offline.setUp(nullptr);
    offline.setUserName("Ida");
    offline.setUserPassword("kode");
    offline.setUpMenu("login");
    offline.ok();
    EXPECT_EQ(overlays.alerts, QStringList{"alert_network_error"});
    EXPECT_FALSE(overlays.waiting());
}
