/*
 * Drives the login form with taps and typed keys and checks what it shows, what it sends and what
 * it keeps. A test starts against a loopback listener with canned replies or against the real
 * server, then makes a one-frame film, then opens the form. The form stands in front of the
 * export, so a successful login or a new user goes straight on to export that film. After a send,
 * loginAnswered() has to come before any look at the alert, and the alert is closed with
 * confirmAlert() before the form is used again.
 */
#include "ExportFixture.h"

#include "core/LoopbackListener.h"
#include "global/DebugExtended.h"
#include "global/URLLoad.h"

#include <QGuiApplication>
#include <QQuickWindow>

using vidora::test::LoopbackListener;

class LoginTest : public ExportFixture {
protected:
    // The alert here only informs, so it must show OK without Cancel. The ASSERT leaves this
    // helper alone: after a failure the calling test still runs on.
    void confirmAlert() {
        ASSERT_TRUE(alertShown());
        EXPECT_FALSE(shown(alertCancelButton()));
        tap(alertOkButton());
    }
    // Null when no item in the window has the focus, which is why typingInto tests the pointer
    // before using it.
    QQuickItem* focused() { return host->window()->activeFocusItem(); }
    // The keyboard types into the field's input, and the field knows it.
    bool typingInto(LoginInput* field) {
        // Three things must agree: the field's own flag, a text input holding the focus, and that
        // input lying inside this field's view. The flag alone would also pass if the keys went to
        // a neighbouring field. inherits() goes by class name, so Qt's private header for the type
        // is not needed.
        QQuickItem* item = focused();
        return field->hasKeyboard() && item && item->inherits("QQuickTextInput") &&
               fieldView(field)->isAncestorOf(item);
    }
    QString mode() { return login()->currentAction(); }
};

TEST_F(LoginTest, TheThreeModesShowTheirInputsInTabOrderAndKeepWhatWasTyped) {
    LoopbackListener listener;
    startAgainst(listener.base());
    makeFilm(1, 12, false, false);
    openLoginForm();
    struct Row {
        QQuickItem* button;
        const char* title;
        bool name, password, email;
    };
    // Create comes first because it shows all three inputs: the e-mail is typed there and must
    // then survive the other two modes. The buttons are looked up once, so the loop can tell the
    // active one from the others by comparing pointers.
    const std::vector<Row> rows = {
        {view("loginMode-create"), "login_create_title", true, true, true},
        {view("loginMode-forgot"), "login_forgot_title", false, false, true},
        {view("loginMode-login"), "login_login_title", true, true, false},
    };
    // Filled before the first switch, so both texts have to outlast every mode, including
    // "forgot", which hides the two inputs.
    fill(login()->nameInput(), "Åse Lund ÆØÅäöü");
    fill(login()->passwordInput(), "kode 12");
    for (const Row& row : rows) {
        tap(row.button);
        EXPECT_EQ(login()->headText(), tekst(row.title));
        EXPECT_EQ(row.button->state(), "active");
        for (QQuickItem* other :
             {view("loginMode-login"), view("loginMode-create"), view("loginMode-forgot")}) {
            if (other != row.button) {
                EXPECT_EQ(other->state(), "inactive");
            }
        }
        EXPECT_EQ(shown(view("loginName")), row.name) << row.title;
        EXPECT_EQ(shown(view("loginPassword")), row.password) << row.title;
        EXPECT_EQ(shown(view("loginEmail")), row.email) << row.title;
        // The keyboard runs from top to bottom through the shown inputs.
        std::vector<LoginInput*> order;
        // This list is in the expected tab order, and hidden fields drop out of it: create gives
        // name, password, e-mail; forgot gives the e-mail alone; login gives name, password.
        for (LoginInput* f : {login()->nameInput(), login()->passwordInput(), login()->emailInput()})
            if (fieldView(f)->isVisible()) order.push_back(f);
        // No field is tapped first: the switch of mode itself must give the keyboard to the
        // topmost shown input. front() needs a non-empty list, and each row names at least one
        // input.
        EXPECT_TRUE(typingInto(order.front())) << row.title;
        // Starts at 1 because the first field already has the keyboard. With a single field, as in
        // "forgot", no Tab is sent.
        for (std::size_t i = 1; i < order.size(); ++i) {
            typeKey(Qt::Key_Tab);
            EXPECT_TRUE(typingInto(order[i])) << row.title << " " << i;
        }
        // True only in the create row. When "forgot" comes round the field already holds text, so
        // typing again would hide a loss.
        if (row.email && login()->emailInput()->text().isEmpty()) {
            login()->emailInput()->takeKeyboard();
            type("ö@ida_x-1.dk Æ");
        }
    }
    EXPECT_EQ(login()->nameInput()->text(), "Åse Lund ÆØÅäöü");
    EXPECT_EQ(login()->passwordInput()->text(), "kode 12");
    EXPECT_EQ(login()->emailInput()->text(), "@ida_x-1.dk ") << "ö and Æ cannot be typed into the e-mail";
    // The new text replaces the long name, so the result shows the filter alone: a and b get in, @
    // does not, leaving "ab".
    fill(login()->nameInput(), "a@b");
    EXPECT_EQ(login()->nameInput()->text(), "ab") << "@ cannot be typed into the name";
    EXPECT_TRUE(shownTexts(view("loginView")).contains(tekst("login_account_expire")));
    // Switching modes and typing are purely local; a request appears only after OK.
    EXPECT_TRUE(listener.received().empty());
}

TEST_F(LoginTest, EveryEditIsCheckedAlsoAfterTextThatCannotBeTyped) {
    LoopbackListener listener;
    startAgainst(listener.base());
    makeFilm(1, 12, false, false);
    openLoginForm();
    tap(view("loginMode-create"));
    // The program places the text (a name from elsewhere may hold any character), then the user
    // deletes the last character and types.
    struct Case {
        LoginInput* field;
        const char* placed;
        const char* typed;
        // What remains after one Backspace and the typed characters the field lets in. In the
        // first case "a-b" becomes "a-", and of "c!#" only the c is accepted, giving "a-c". In the
        // password case the placed @ stays although a typed @ is dropped: "x@1" becomes "x@", then
        // "x@2".
        const char* expected;
    } cases[] = {
        {login()->nameInput(), "a-b", "c!#", "a-c"},
        {login()->nameInput(), "Bo", "ø@ x", "Bø x"},
        {login()->passwordInput(), "x@1", "2@-", "x@2"},
        {login()->emailInput(), "ø@b.dk", "kö_", "ø@b.dk_"},
    };
    for (const Case& c : cases) {
        // setText goes past the filter for typed keys, so characters that could not be typed may
        // stand in the field. The edits that follow must filter only the new characters and leave
        // the old ones alone.
        c.field->setText(c.placed);
        EXPECT_EQ(c.field->text(), c.placed) << "placed text is kept as it is";
        // Backspace and the typed keys go to whichever field has the keyboard, so this field must
        // take it first. The cursor has to stand at the end for the last character to go.
        c.field->takeKeyboard();
        typeKey(Qt::Key_Backspace);
        type(c.typed);
        EXPECT_EQ(c.field->text(), c.expected) << c.placed << " + " << c.typed;
    }
    EXPECT_TRUE(listener.received().empty());
}

TEST_F(LoginTest, MissingInputIsRefusedOnTheDevice) {
    LoopbackListener listener;
    startAgainst(listener.base());
    makeFilm(1, 12, false, false);
    openLoginForm();
    struct Case {
        QQuickItem* mode;
        QString name, password, email;
    };
    // Each case lacks one input its mode needs while others are filled. An e-mail does not stand
    // in for a missing name in "login", nor do a name and password for a missing e-mail in
    // "forgot".
    const std::vector<Case> cases = {
        {view("loginMode-login"), "Bo", "", ""},    {view("loginMode-login"), "", "pw", "x@y.dk"},
        {view("loginMode-create"), "Bo", "pw", ""}, {view("loginMode-create"), "", "pw", "x@y.dk"},
        {view("loginMode-forgot"), "Bo", "pw", ""},
    };
    for (const Case& c : cases) {
        tap(c.mode);
        // All three are set, the hidden ones too, so nothing left over from the previous case can
        // fill the gap.
        login()->nameInput()->setText(c.name);
        login()->passwordInput()->setText(c.password);
        login()->emailInput()->setText(c.email);
        tap(view("loginOk"));
        if (c.mode == view("loginMode-create")) {
            // A new user: the rights notice first, the alert after its OK.
            ASSERT_TRUE(login()->showsNotice());
            EXPECT_FALSE(alertShown());
            tap(view("loginNoticeOk"));
        }
        EXPECT_FALSE(login()->showsNotice());
        EXPECT_EQ(alertText(), tekst("alert_login_send"));
        confirmAlert();
        // After the refusal the form must be usable at once, since the next case taps its buttons.
        EXPECT_TRUE(login()->buttonsEnabled());
        EXPECT_TRUE(login()->shown());
    }
    // A condition that is never true makes runUntil use its whole time, so a request sent late
    // would still be seen below.
    runUntil([] { return false; }, 50);
    EXPECT_TRUE(listener.received().empty()) << "nothing is sent";
}

TEST_F(LoginTest, CreateLoginForgotAndTheServersRefusals) {
    // The steps build on one another: the user created first is the one whose name is taken, whose
    // password is then wrong and whose e-mail is known to "forgot".
    startWithServer();
    makeFilm(1, 12, false, false);
    openLoginForm();

    // A new user, after the rights notice; its Cancel sends nothing and changes nothing.
    tap(view("loginMode-create"));
    fill(login()->nameInput(), "Karl Å");
    fill(login()->passwordInput(), "pw 9");
    fill(login()->emailInput(), "karl@example.org");
    tap(view("loginOk"));
    ASSERT_TRUE(login()->showsNotice());
    EXPECT_TRUE(view("loginNotice")->isVisible()) << "the layout's notice follows";
    // value() gives an empty text for an index beyond the list, so a shorter notice fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(login()->noticeTexts().value(0), tekst("login_newuser_txt1"));
    EXPECT_EQ(login()->noticeTexts().value(2), tekst("login_newuser_txt3"));
    EXPECT_EQ(login()->noticeTexts().value(3), tekst("login_account_expire"));
    tap(view("loginNoticeCancel"));
    EXPECT_FALSE(login()->showsNotice());
    EXPECT_FALSE(view("loginNotice")->isVisible());
    EXPECT_FALSE(login()->requestRunning());
    EXPECT_EQ(mode(), "create");
    // OK is tapped without filling anything in again, so the inputs must have survived the
    // cancelled notice.
    tap(view("loginOk"));
    tap(view("loginNoticeOk"));
    EXPECT_TRUE(shown(view("waitView")));
    EXPECT_FALSE(login()->buttonsEnabled());
    ASSERT_TRUE(loginAnswered());
    EXPECT_FALSE(login()->shown());
    // A new user needs no separate login: the answer closes the form and the export runs to its
    // end.
    ASSERT_TRUE(exportFinished());
    EXPECT_EQ(exporter()->exportProject().status, "done");
    tap(exporter()->btnOK);

    // The same name again: taken, back in mode "create" with the inputs kept.
    openLoginForm();
    tap(view("loginMode-create"));
    // Differs from the first user's name in letter case only, å included, and must still count as
    // taken.
    fill(login()->nameInput(), "karl å");
    fill(login()->passwordInput(), "other");
    fill(login()->emailInput(), "k2@example.org");
    tap(view("loginOk"));
    tap(view("loginNoticeOk"));
    ASSERT_TRUE(loginAnswered());
    EXPECT_EQ(alertText(), "Bruger navnet er taget! Prøv venligst et andet.");
    confirmAlert();
    EXPECT_EQ(mode(), "create");
    EXPECT_EQ(login()->nameInput()->text(), "karl å");
    EXPECT_EQ(login()->emailInput()->text(), "k2@example.org");

    // A wrong password.
    tap(view("loginMode-login"));
    fill(login()->nameInput(), "Karl Å");
    fill(login()->passwordInput(), "wrong");
    tap(view("loginOk"));
    ASSERT_TRUE(loginAnswered());
    EXPECT_EQ(alertText(), tekst("alert_login_usernotfound"));
    confirmAlert();
    EXPECT_EQ(mode(), "login");

    // Forgot: the success carries no user, so no login is saved; a mail is on its way and the
    // form is back in mode "login".
    const int savedUser = movra()->settings().getUserID();
    // Creating the user has saved a login. It is cleared so that an id other than 0 after "forgot"
    // could only come from the reply to "forgot".
    movra()->settings().clearLogin();
    tap(view("loginMode-forgot"));
    fill(login()->emailInput(), "nobody@example.org");
    tap(view("loginOk"));
    ASSERT_TRUE(loginAnswered());
    EXPECT_EQ(alertText(), tekst("alert_login_emailnotfound"));
    confirmAlert();
    // The mode button is not tapped again, so the refusal must have left the form in "forgot" for
    // this second try to be sent as one.
    fill(login()->emailInput(), "karl@example.org");
    tap(view("loginOk"));
    ASSERT_TRUE(loginAnswered());
    EXPECT_EQ(alertText(), tekst("login_forgot_sent"));
    confirmAlert();
    EXPECT_TRUE(login()->shown());
    EXPECT_EQ(mode(), "login");
    EXPECT_EQ(login()->headText(), tekst("login_login_title"));
    EXPECT_EQ(movra()->settings().getUserID(), 0) << "was " << savedUser;
    EXPECT_FALSE(exporter()->isVisible());

    // And a login then goes on with the export.
    fill(login()->nameInput(), "Karl Å");
    fill(login()->passwordInput(), "pw 9");
    tap(view("loginOk"));
    ASSERT_TRUE(loginAnswered());
    EXPECT_FALSE(alertShown());
    ASSERT_TRUE(exportFinished());
    EXPECT_EQ(exporter()->exportProject().status, "done");
    EXPECT_EQ(movra()->settings().getUserName(), "Karl Å");
    for (const QString& line : consoleLines()) {
        EXPECT_FALSE(line.contains("pw 9"));
    }
}

TEST_F(LoginTest, CancelDuringARequestReturnsAtOnceAndTheReplyOnlyClosesTheForm) {
    LoopbackListener listener;
    listener.setStalling(true);
    startAgainst(listener.base());
    makeFilm(1, 12, false, false);
    enableConsole();
    openLoginForm();
    fill(login()->nameInput(), "Bo");
    fill(login()->passwordInput(), "pw");
    tap(view("loginOk"));
    // Cancel is to meet a request under way, so the test waits until the listener has really
    // received it.
    ASSERT_TRUE(runUntil([&] { return !listener.received().empty(); }, 10'000));
    tap(view("loginCancel"));
    EXPECT_TRUE(shown(movra()->mcMenu)) << "the export gave up at once";
    EXPECT_TRUE(shown(movra()->mcTimeline));
    EXPECT_FALSE(exporter()->isVisible());
    EXPECT_TRUE(login()->shown()) << "the form waits for its reply";
    // The stalled request times out: the network alert, then the form once more; Cancel closes it.
    clock.advance(LoginForm::LOGIN_TIMEOUT_MS);
    // The timeout is reached by moving the test's clock, so the alert must be there without any
    // waiting.
    ASSERT_TRUE(alertShown());
    EXPECT_EQ(alertText(), tekst("alert_network_error"));
    EXPECT_FALSE(shown(view("waitView")));
    confirmAlert();
    ASSERT_TRUE(login()->shown());
    tap(view("loginCancel"));
    EXPECT_FALSE(login()->shown());
    EXPECT_FALSE(movra()->mcClickScreener2->isVisible());
    EXPECT_FALSE(exporter()->isVisible());

    // An HTML page: the network alert, and its text only in the console (nothing posted).
    listener.setStalling(false);
    listener.setReply("<html>Service Unavailable</html>", 200, "text/html");
    // The stalled request is already in the list, so the count is taken anew here.
    const std::size_t before = listener.received().size();
    openLoginForm();
    fill(login()->nameInput(), "Bo");
    fill(login()->passwordInput(), "pw");
    tap(view("loginOk"));
    ASSERT_TRUE(loginAnswered());
    EXPECT_EQ(alertText(), tekst("alert_network_error"));
    EXPECT_TRUE(consoleLines().join("\n").contains("<html>Service Unavailable</html>"));
    // Gives a post to the log time to arrive before the count; before + 1 is the login request
    // alone.
    runUntil([] { return false; }, 100);
    EXPECT_EQ(listener.received().size(), before + 1) << "the login form posts nothing to the log";
    for (const QString& line : consoleLines()) {
        EXPECT_FALSE(line.contains("password=pw")) << line.toStdString();
    }
}

TEST_F(LoginTest, TheServerDownGivesTheNetworkAlert) {
    startWithServer();
    makeFilm(1, 12, false, false);
    // Stopped only after the start and the film, so the form has a valid address at which nobody
    // answers.
    server->stop();
    openLoginForm();
    fill(login()->nameInput(), "Bo");
    fill(login()->passwordInput(), "pw");
    tap(view("loginOk"));
    ASSERT_TRUE(loginAnswered());
    EXPECT_EQ(alertText(), tekst("alert_network_error"));
    EXPECT_FALSE(shown(view("waitView")));
    confirmAlert();
    EXPECT_EQ(mode(), "login");
    // A failed login must leave the stored film list exactly as it was.
    EXPECT_EQ(readStorageFile("projects.json"), storedProjects);
}

// "forgot" sends all four variables: the e-mail and what the hidden inputs hold.
TEST_F(LoginTest, ForgotSendsTheHiddenNameAndPasswordToo) {
    LoopbackListener listener(R"({"success":true})");
    startAgainst(listener.base());
    makeFilm(1, 12, false, false);
    openLoginForm();
    fill(login()->nameInput(), "Åse Lund");
    // Name and password are typed while their inputs are shown; the switch to "forgot" then hides
    // them but must not empty them.
    fill(login()->passwordInput(), "kode 12");
    tap(view("loginMode-forgot"));
    fill(login()->emailInput(), "ase@example.org");
    tap(view("loginOk"));
    ASSERT_TRUE(loginAnswered());
    // Asserted, because the next check reads element 0. The maps are compared whole, so an extra
    // variable fails as well as a missing one.
    ASSERT_EQ(listener.received().size(), 1u);
    const std::map<QString, QString> expected = {
        {"name", "Åse Lund"}, {"password", "kode 12"}, {"email", "ase@example.org"}, {"action", "forgot"}};
    EXPECT_EQ(RecordingProxy::fields(listener.received()[0]), expected);
}

// A refusal whose "msg" names no text of the language file shows the key itself.
TEST_F(LoginTest, AnUnknownMsgShowsItsKey) {
    LoopbackListener listener(R"({"success":false,"msg":"alert_login_closedforrepairs"})");
    startAgainst(listener.base());
    makeFilm(1, 12, false, false);
    openLoginForm();
    fill(login()->nameInput(), "Bo");
    fill(login()->passwordInput(), "pw");
    tap(view("loginOk"));
    ASSERT_TRUE(loginAnswered());
    // The lookup gives "no: " followed by the key when the language file has no such text.
    EXPECT_EQ(alertText(), "no: alert_login_closedforrepairs");
    confirmAlert();
    EXPECT_TRUE(login()->shown());
    EXPECT_EQ(mode(), "login");
    EXPECT_EQ(login()->nameInput()->text(), "Bo");
}
