/*
 * Runs the login form in three modes, "login", "create" and "forgot", and hands the result to
 * callBackLoginDone. The mode string in gCurrentAction decides which inputs show, which must be
 * filled and which action the server is asked for. OK leads through the rights notice for a new
 * user to trySend, and the reply comes back in submitDone, which closes the form or shows an alert
 * that returns to setUpMenu. gButtonsEnabled is off from sending until setUpMenu runs again, which
 * keeps a second request from starting. setParameters must come first, as it supplies the texts,
 * the server client and the button handlers.
 */
#include "MovraLogin.h"

#include "MovraLoginField.h"
#include "MovraLoginNewUserInfo.h"
#include "StudioContext.h"
#include "global/ButtonTouch.h"
#include "platform/Clip.h"

MovraLogin::MovraLogin(QQuickItem* parent) : MovraComponent(parent) {}

MovraLogin::~MovraLogin() = default;

void MovraLogin::componentComplete() {
    MovraComponent::componentComplete();
    // Stays hidden until setUpMenu shows it.
    setVisible(false);
}

void MovraLogin::setParameters(StudioContext* context) {
    MovraComponent::setParameters(context);
    const Platform& platform = studio->platform();
    // The client is built from both services, and trySend relies on it being there.
    if (platform.http && platform.clock) {
        ldr = std::make_unique<StudioServerClient>(*platform.http, *platform.clock,
                                                   studio->addresses().script, studio->debugConsole());
        ldr->setTimeoutMs(LOGIN_TIMEOUT_MS);
    }
    // Skips an input the layout doesn't have, so the calls below need no checks of their own.
    const auto field = [this](MovraLoginField* input, const char* key, LoginInputValidator::Kind rule) {
        if (!input) return;
        input->setLabel(studio->localText().getTekst(QString::fromLatin1(key)));
        input->setRule(rule);
    };
    field(mcName, "login_name", LoginInputValidator::Kind::Name);
    // The password is held to the same rule as the name.
    field(mcPswd, "login_pswd", LoginInputValidator::Kind::Name);
    field(mcEmail, "login_email", LoginInputValidator::Kind::Email);
    if (btnLogin) btnLogin->setTitle(studio->localText().getTekst(QStringLiteral("btn_login_login")));
    if (btnCreate) btnCreate->setTitle(studio->localText().getTekst(QStringLiteral("btn_login_create")));
    if (btnForgot) btnForgot->setTitle(studio->localText().getTekst(QStringLiteral("btn_login_forgot")));
    const auto text = [this](const char* key) {
        return studio->localText().getTekst(QString::fromLatin1(key));
    };
    m_accountExpireText = text("login_account_expire");
    emit textsChanged();
    // The notice repeats the account expiry text that the form shows itself.
    if (mcNewUserInfo)
        mcNewUserInfo->setTexts({text("login_newuser_txt1"), text("login_newuser_txt2"),
                                 text("login_newuser_txt3"), text("login_account_expire")});
    bindButtons();
}

// The mode strings given here are compared in setUpMenu, inputsComplete and submitDone and sent to
// the server, so a change must be made in all of them.
void MovraLogin::bindButtons() {
    if (btnLogin) btnLogin->init([this](const QVariant&) { clickMode(btnLogin, QStringLiteral("login")); });
    if (btnCreate)
        btnCreate->init([this](const QVariant&) { clickMode(btnCreate, QStringLiteral("create")); });
    if (btnForgot)
        btnForgot->init([this](const QVariant&) { clickMode(btnForgot, QStringLiteral("forgot")); });
    if (btnOK) btnOK->init([this](const QVariant&) { clickOK(); });
    if (btnCancel) btnCancel->init([this](const QVariant&) { clickCancel(); });
    if (mcNewUserInfo && mcNewUserInfo->btnOK)
        mcNewUserInfo->btnOK->init([this](const QVariant&) { clickNoticeOK(); });
    if (mcNewUserInfo && mcNewUserInfo->btnCancel)
        mcNewUserInfo->btnCancel->init([this](const QVariant&) { clickNoticeCancel(); });
}

void MovraLogin::setUserName(const QString& name) {
    if (mcName) mcName->setText(name);
}

void MovraLogin::setUserPassword(const QString& password) {
    if (mcPswd) mcPswd->setText(password);
}

// Opens the form or switches its mode. "login" shows name and password, "create" adds the email,
// and "forgot" shows the email alone. Texts already typed are kept. A mode other than "forgot" or
// "create" gets the login layout.
void MovraLogin::setUpMenu(const QString& typ) {
    // closeLogin takes this shield away again.
    studio->shieldBelowPanels(true);
    for (ButtonTouch* button : {btnLogin, btnCreate, btnForgot})
        if (button) button->setVisible(true);
    gCurrentAction = typ;
    const bool forgot = typ == QLatin1String("forgot");
    const bool create = typ == QLatin1String("create");
    m_headText = studio->localText().getTekst(QString::fromLatin1(forgot   ? "login_forgot_title"
                                                                  : create ? "login_create_title"
                                                                           : "login_login_title"));
    emit textsChanged();
    // Signals only a real change. From "login" to "create" just the email flag differs, and one
    // signal covers all three.
    if (m_showsName != !forgot || m_showsPassword != !forgot || m_showsEmail != (forgot || create)) {
        m_showsName = !forgot;
        m_showsPassword = !forgot;
        m_showsEmail = forgot || create;
        emit shownInputsChanged();
    }
    if (btnLogin) btnLogin->setState(!forgot && !create ? ButtonTouch::ACTIVE : ButtonTouch::INACTIVE);
    if (btnCreate) btnCreate->setState(create ? ButtonTouch::ACTIVE : ButtonTouch::INACTIVE);
    if (btnForgot) btnForgot->setState(forgot ? ButtonTouch::ACTIVE : ButtonTouch::INACTIVE);
    // The keyboard starts in the first shown input; Tab runs through the shown ones.
    MovraLoginField* first = forgot ? mcEmail : mcName;
    if (first) first->takeKeyboard();
    // Ends the lock that trySend set; no other step in this code does.
    gButtonsEnabled = true;
    setVisible(true);
}

void MovraLogin::closeLogin() {
    // Otherwise the next opening would start with the notice still up.
    showNotice(false);
    for (MovraLoginField* input : {mcName, mcPswd, mcEmail})
        if (input) input->releaseKeyboard();
    setVisible(false);
    studio->shieldBelowPanels(false);
}

void MovraLogin::clickMode(ButtonTouch* button, const QString& mode) {
    if (!gButtonsEnabled) {
        // A press during sending has already changed the button's look, so it is put back. While
        // "login" is being sent, a pressed create button returns to INACTIVE and the login button
        // to ACTIVE.
        button->setState(gCurrentAction == mode ? ButtonTouch::ACTIVE : ButtonTouch::INACTIVE);
        return;
    }
    setUpMenu(mode);
}

void MovraLogin::clickOK() {
    if (btnOK) btnOK->setState(ButtonTouch::INACTIVE);
    if (!gButtonsEnabled) return;
    // A new user reads the rights notice first; its OK tries to send, missing inputs included.
    if (gCurrentAction == QLatin1String("create") && mcNewUserInfo) {
        // Nothing is sent yet; clickNoticeOK carries on from here.
        showNotice(true);
        return;
    }
    trySend();
}

void MovraLogin::clickNoticeOK() {
    mcNewUserInfo->btnOK->setState(ButtonTouch::INACTIVE);
    showNotice(false);
    // Tested again because the notice has its own button: a second press after sending has begun
    // must not send twice.
    if (gButtonsEnabled) trySend();
}

void MovraLogin::clickNoticeCancel() {
    mcNewUserInfo->btnCancel->setState(ButtonTouch::INACTIVE);
    // Returns to the form with its mode and inputs unchanged.
    showNotice(false);
}

void MovraLogin::showNotice(bool on) {
    // Callers such as closeLogin can hide the notice without knowing whether it shows.
    if (on == m_showsNotice) return;
    m_showsNotice = on;
    emit showsNoticeChanged();
}

// Outside a request this reports the cancel and closes the form. During one the caller is told at
// once, but the form stays until the reply arrives and submitDone settles it.
void MovraLogin::clickCancel() {
    if (btnCancel) btnCancel->setState(ButtonTouch::INACTIVE);
    if (!gButtonsEnabled) gCancelledWhileSending = true;
    if (Callback cb = std::move(callBackLoginDone)) {
        // Moving need not empty the source. Clearing it before the call ensures one report per
        // callback and lets the callback set a new one.
        callBackLoginDone = nullptr;
        cb(nullptr, false);
    }
    if (gButtonsEnabled) closeLogin();
}

bool MovraLogin::inputsComplete() const {
    // An input missing from the layout counts as empty, so a mode that needs it can't be sent.
    const auto filled = [](MovraLoginField* input) { return input && !input->text().isEmpty(); };
    if (gCurrentAction == QLatin1String("forgot")) return filled(mcEmail);
    if (gCurrentAction == QLatin1String("create")) return filled(mcName) && filled(mcPswd) && filled(mcEmail);
    return filled(mcName) && filled(mcPswd);
}

void MovraLogin::trySend() {
    if (!inputsComplete()) {
        // Nothing is locked yet, so the user can go on typing after the alert.
        studio->alert(QStringLiteral("alert_login_send"), nullptr, QStringLiteral("no_cancel"));
        return;
    }
    gButtonsEnabled = false;
    // A cancel left over from an earlier request would make submitDone discard this one's success.
    gCancelledWhileSending = false;
    studio->wait(true);
    // The wait overlay raises the first screener, which lies over the form: lower it again so
    // that Cancel stays in reach (the second one still guards the studio, the form is disabled).
    studio->shieldBelowDialogs(false);
    // All three values are sent in each mode, including text in inputs the mode hides; a missing
    // input sends an empty string.
    const auto value = [](MovraLoginField* input) { return input ? input->text() : QString(); };
    ldr->loginAction(gCurrentAction, value(mcName), value(mcPswd), value(mcEmail),
                     [this](const StudioServerClient::Reply& reply) { submitDone(reply); });
}

void MovraLogin::submitDone(const StudioServerClient::Reply& reply) {
    // Matches the wait(true) in trySend and comes first, so the overlay goes away on each path
    // below.
    studio->wait(false);
    const ServerReply decoded = reply.decode();
    // clickCancel has already told the caller, so a late success only closes the form. A failure
    // after a cancel still shows its alert below.
    if (decoded.success && gCancelledWhileSending) {
        closeLogin();
        return;
    }
    if (decoded.success && gCurrentAction == QLatin1String("forgot")) {
        // The reply carries no user: nothing to hand on. The mail is on its way; log in next.
        showAlert(QStringLiteral("login_forgot_sent"));
        // Set before the alert is answered, so that failedLoginAccepted reopens the form in login
        // mode.
        gCurrentAction = QStringLiteral("login");
        return;
    }
    if (decoded.success) {
        // Closed before the callback runs, so whatever the callback opens is not hidden or
        // unshielded afterwards.
        closeLogin();
        if (Callback cb = std::move(callBackLoginDone)) {
            callBackLoginDone = nullptr;
            // The pointer refers to a local reply and is valid only during the call; a callback
            // that needs the data later must copy it.
            cb(&decoded.reply, true);
        }
        return;
    }
    // The server's msg serves as the alert's key. If it is absent or not a string, toString()
    // gives an empty string and the network error is shown.
    const QString msg = decoded.reply.value(QStringLiteral("msg")).toString();
    showAlert(msg.isEmpty() ? QStringLiteral("alert_network_error") : msg);
}

// Also used for the good news that the mail was sent, since both cases continue at the form once
// the alert is answered.
void MovraLogin::showAlert(const QString& key) {
    studio->alert(
        key, [this](bool ok) { failedLoginAccepted(ok); }, QStringLiteral("no_cancel"));
}

void MovraLogin::failedLoginAccepted(bool) {
    // The answer makes no difference: setUpMenu unlocks the buttons and shows the current mode for
    // another try.
    setUpMenu(gCurrentAction);
}
