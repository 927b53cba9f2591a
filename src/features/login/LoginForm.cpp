/*
 * Drives a login form with three modes and sends its requests to the server. Opening goes through
 * setUpMenu, which shows the mode's inputs and enables the buttons; OK leads to trySend, for a new
 * user by way of the notice, and the reply comes back in submitDone. While a request runs
 * m_buttonsEnabled is false, and after a failure the alert's callback calls setUpMenu to enable
 * the buttons again. The form's own callback is moved out when it is used, so one opening gets one
 * answer.
 */
#include "LoginForm.h"

#include "LoginInput.h"
#include "services/Overlays.h"
#include "services/Shields.h"
#include "services/Texts.h"

namespace {
const QString INACTIVE = QStringLiteral("inactive");
const QString DOWN = QStringLiteral("down");
const QString ACTIVE = QStringLiteral("active");
const QStringList MODES = {QStringLiteral("login"), QStringLiteral("create"), QStringLiteral("forgot")};
} // namespace

LoginForm::LoginForm(const Texts& texts, Shields& shields, Overlays& overlays, QObject* parent)
    : QObject(parent), m_texts(texts), m_shields(shields), m_overlays(overlays), m_name(new LoginInput(this)),
      m_password(new LoginInput(this)), m_email(new LoginInput(this)) {
    for (const QString& button : MODES + QStringList{"ok", "cancel", "noticeOk", "noticeCancel"})
        m_looks.insert(button, INACTIVE);
}

LoginForm::~LoginForm() = default;

void LoginForm::setUp(std::unique_ptr<StudioServerClient> client) {
    m_client = std::move(client);
    if (m_client) m_client->setTimeoutMs(LOGIN_TIMEOUT_MS);
    const auto text = [this](const char* key) { return m_texts.text(QString::fromLatin1(key)); };
    const auto field = [&](LoginInput* input, const char* key, LoginInputValidator::Kind rule) {
        input->setLabel(text(key));
        input->setRule(rule);
    };
    field(m_name, "login_name", LoginInputValidator::Kind::Name);
    field(m_password, "login_pswd", LoginInputValidator::Kind::Name);
    field(m_email, "login_email", LoginInputValidator::Kind::Email);
    m_modeTitles = {{"login", text("btn_login_login")},
                    {"create", text("btn_login_create")},
                    {"forgot", text("btn_login_forgot")}};
    m_accountExpireText = text("login_account_expire");
    m_noticeTexts = {text("login_newuser_txt1"), text("login_newuser_txt2"), text("login_newuser_txt3"),
                     text("login_account_expire")};
    emit textsChanged();
}

void LoginForm::setShown(bool shown) {
    if (shown == m_shown) return;
    m_shown = shown;
    emit shownChanged();
}

// The reference points into the hash; a name not yet in it gets an empty look first, so the new
// look then counts as a change.
void LoginForm::setLook(const QString& button, const QString& look) {
    QString& now = m_looks[button];
    if (now == look) return;
    now = look;
    emit looksChanged();
}

void LoginForm::press(const QString& button) {
    // The button of the current mode keeps its active look under a finger.
    if (m_looks.value(button) != ACTIVE) setLook(button, DOWN);
}

void LoginForm::setUserName(const QString& name) {
    m_name->setText(name);
}

void LoginForm::setUserPassword(const QString& password) {
    m_password->setText(password);
}

// A mode other than forgot or create is shown as login, while m_action keeps the string as given,
// and that is what trySend sends.
void LoginForm::setUpMenu(const QString& mode) {
    m_shields.shieldBelowPanels(true);
    m_action = mode;
    const bool forgot = mode == QLatin1String("forgot");
    const bool create = mode == QLatin1String("create");
    m_headText = m_texts.text(QString::fromLatin1(forgot   ? "login_forgot_title"
                                                  : create ? "login_create_title"
                                                           : "login_login_title"));
    emit textsChanged();
    // One signal covers the three flags. From login to create only showsEmail changes, from false
    // to true; from create to forgot the name and password go.
    if (m_showsName != !forgot || m_showsPassword != !forgot || m_showsEmail != (forgot || create)) {
        m_showsName = !forgot;
        m_showsPassword = !forgot;
        m_showsEmail = forgot || create;
        emit shownInputsChanged();
    }
    const QString shownMode = forgot ? QStringLiteral("forgot") : create ? QStringLiteral("create") : "login";
    for (const QString& button : MODES)
        setLook(button, button == shownMode ? ACTIVE : INACTIVE);
    // The keyboard starts in the first shown input; Tab runs through the shown ones.
    (forgot ? m_email : m_name)->takeKeyboard();
    m_buttonsEnabled = true;
    setShown(true);
}

void LoginForm::closeLogin() {
    showNotice(false);
    for (LoginInput* input : {m_name, m_password, m_email})
        input->releaseKeyboard();
    setShown(false);
    m_shields.shieldBelowPanels(false);
}

void LoginForm::pressMode(const QString& mode) {
    press(mode);
}

void LoginForm::chooseMode(const QString& mode) {
    if (!MODES.contains(mode)) return;
    setLook(mode, ACTIVE);
    // While a request runs the mode must not change, so the button only falls back from its
    // pressed look: with m_action login, a tap on create ends inactive.
    if (!m_buttonsEnabled) {
        setLook(mode, m_action == mode ? ACTIVE : INACTIVE);
        return;
    }
    setUpMenu(mode);
}

void LoginForm::pressOk() {
    press(QStringLiteral("ok"));
}

void LoginForm::ok() {
    setLook(QStringLiteral("ok"), INACTIVE);
    if (!m_buttonsEnabled) return;
    // A new user reads the rights notice first; its OK tries to send, missing inputs included.
    if (m_action == QLatin1String("create")) {
        showNotice(true);
        return;
    }
    trySend();
}

void LoginForm::pressNoticeOk() {
    press(QStringLiteral("noticeOk"));
}

void LoginForm::noticeOk() {
    setLook(QStringLiteral("noticeOk"), INACTIVE);
    showNotice(false);
    if (m_buttonsEnabled) trySend();
}

void LoginForm::pressNoticeCancel() {
    press(QStringLiteral("noticeCancel"));
}

void LoginForm::noticeCancel() {
    setLook(QStringLiteral("noticeCancel"), INACTIVE);
    showNotice(false);
}

void LoginForm::showNotice(bool on) {
    if (on == m_showsNotice) return;
    m_showsNotice = on;
    emit showsNoticeChanged();
}

void LoginForm::pressCancel() {
    press(QStringLiteral("cancel"));
}

void LoginForm::cancel() {
    setLook(QStringLiteral("cancel"), INACTIVE);
    // The form stays open while a request runs, and this flag lets submitDone close it on a
    // successful reply. Whoever opened the form hears of the cancel at once.
    if (!m_buttonsEnabled) m_cancelledWhileSending = true;
    // Moved out and cleared before the call, so the callback runs once and may set a new one.
    if (Callback cb = std::move(m_callback)) {
        m_callback = nullptr;
        cb(nullptr, false);
    }
    if (m_buttonsEnabled) closeLogin();
}

bool LoginForm::inputsComplete() const {
    // Only emptiness counts: a single space passes as filled. In create mode a name and password
    // with no e-mail give false.
    const auto filled = [](const LoginInput* input) { return !input->text().isEmpty(); };
    if (m_action == QLatin1String("forgot")) return filled(m_email);
    if (m_action == QLatin1String("create")) return filled(m_name) && filled(m_password) && filled(m_email);
    return filled(m_name) && filled(m_password);
}

void LoginForm::trySend() {
    if (!inputsComplete()) {
        // No callback is needed: the buttons are not disabled yet, so the form stays ready for the
        // missing inputs.
        m_overlays.alert(QStringLiteral("alert_login_send"), nullptr, QStringLiteral("no_cancel"));
        return;
    }
    m_buttonsEnabled = false;
    m_cancelledWhileSending = false;
    m_overlays.wait(true);
    // The wait overlay raises the first shield, which lies over the form: lower it again so that
    // Cancel stays in reach (the second one still guards the studio, the form is disabled).
    m_shields.shieldBelowDialogs(false);
    // Without a client an empty reply takes the same way as a server's answer, so the wait overlay
    // is taken down again.
    if (!m_client) {
        submitDone({});
        return;
    }
    m_client->loginAction(m_action, m_name->text(), m_password->text(), m_email->text(),
                          [this](const StudioServerClient::Reply& reply) { submitDone(reply); });
}

void LoginForm::submitDone(const StudioServerClient::Reply& reply) {
    m_overlays.wait(false);
    const ServerReply decoded = reply.decode();
    if (decoded.success && m_cancelledWhileSending) {
        closeLogin();
        return;
    }
    if (decoded.success && m_action == QLatin1String("forgot")) {
        // The reply carries no user: nothing to hand on. The mail is on its way; log in next.
        showAlert(QStringLiteral("login_forgot_sent"));
        // The alert's callback reads m_action only when it runs, so an answer after this line
        // brings up login mode.
        m_action = QStringLiteral("login");
        return;
    }
    if (decoded.success) {
        // Closed first, so a callback that opens the form again does not have it closed under it.
        closeLogin();
        if (Callback cb = std::move(m_callback)) {
            m_callback = nullptr;
            cb(&decoded.reply, true);
        }
        return;
    }
    // The server's msg is used as a text key, and a reply without one falls back to the network
    // error.
    const QString msg = decoded.reply.value(QStringLiteral("msg")).toString();
    showAlert(msg.isEmpty() ? QStringLiteral("alert_network_error") : msg);
}

void LoginForm::showAlert(const QString& key) {
    m_overlays.alert(
        key, [this](bool) { setUpMenu(m_action); }, QStringLiteral("no_cancel"));
}
