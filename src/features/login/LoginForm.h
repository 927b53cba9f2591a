#pragma once

#include "global/StudioServerClient.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class LoginInput;
class Overlays;
class Shields;
class Texts;

Q_MOC_INCLUDE("features/login/LoginInput.h")

// The login form of the online export, in three modes: log in ("login"), make a new user
// ("create"), ask for a forgotten password ("forgot"). One request per attempt; the decoded reply
// goes to whoever opened the form. It stores nothing itself. A new user reads the rights notice
// first. The buttons' looks are the form's, as every button of the studio keeps its pressed look
// until its owner sets it back.
class LoginForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the studio")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(QString headText READ headText NOTIFY textsChanged)
    Q_PROPERTY(QString accountExpireText READ accountExpireText NOTIFY textsChanged)
    // The titles of the three mode buttons.
    Q_PROPERTY(QString loginTitle READ loginTitle NOTIFY textsChanged)
    Q_PROPERTY(QString createTitle READ createTitle NOTIFY textsChanged)
    Q_PROPERTY(QString forgotTitle READ forgotTitle NOTIFY textsChanged)
    // The rights notice's four texts.
    Q_PROPERTY(QStringList noticeTexts READ noticeTexts NOTIFY textsChanged)
    Q_PROPERTY(LoginInput* nameInput READ nameInput CONSTANT)
    Q_PROPERTY(LoginInput* passwordInput READ passwordInput CONSTANT)
    Q_PROPERTY(LoginInput* emailInput READ emailInput CONSTANT)
    // Which inputs the mode shows: the name and the password unless forgot, the e-mail on
    // forgot and create.
    Q_PROPERTY(bool showsName READ showsName NOTIFY shownInputsChanged)
    Q_PROPERTY(bool showsPassword READ showsPassword NOTIFY shownInputsChanged)
    Q_PROPERTY(bool showsEmail READ showsEmail NOTIFY shownInputsChanged)
    // Whether the rights notice for a new user shows.
    Q_PROPERTY(bool showsNotice READ showsNotice NOTIFY showsNoticeChanged)
    // The buttons' looks: the three modes ("active" the current one), OK, Cancel and the notice's.
    Q_PROPERTY(QString loginLook READ loginLook NOTIFY looksChanged)
    Q_PROPERTY(QString createLook READ createLook NOTIFY looksChanged)
    Q_PROPERTY(QString forgotLook READ forgotLook NOTIFY looksChanged)
    Q_PROPERTY(QString okLook READ okLook NOTIFY looksChanged)
    Q_PROPERTY(QString cancelLook READ cancelLook NOTIFY looksChanged)
    Q_PROPERTY(QString noticeOkLook READ noticeOkLook NOTIFY looksChanged)
    Q_PROPERTY(QString noticeCancelLook READ noticeCancelLook NOTIFY looksChanged)
public:
    // The decoded reply (none on cancel) and whether the mode's action was carried out.
    using Callback = std::function<void(const QJsonObject* reply, bool success)>;
    // A login request that gets no answer in this time fails, so the form never waits for long.
    static constexpr int LOGIN_TIMEOUT_MS = 30'000;

    LoginForm(const Texts& texts, Shields& shields, Overlays& overlays, QObject* parent = nullptr);
    ~LoginForm() override;

    // Reads the texts and takes the server client its requests go through (none: the form
    // cannot send, as on a device without network).
    void setUp(std::unique_ptr<StudioServerClient> client);

    // Opening, by whoever asks for a login: the answer's callback, the inputs, the mode.
    void setCallBack(Callback cb) { m_callback = std::move(cb); }
    void setUserName(const QString& name);
    void setUserPassword(const QString& password);
    void setUpMenu(const QString& mode);
    void closeLogin();

    // The buttons: a finger came down on one, and left it over it.
    Q_INVOKABLE void pressMode(const QString& mode);
    Q_INVOKABLE void chooseMode(const QString& mode);
    Q_INVOKABLE void pressOk();
    Q_INVOKABLE void ok();
    Q_INVOKABLE void pressCancel();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void pressNoticeOk();
    Q_INVOKABLE void noticeOk();
    Q_INVOKABLE void pressNoticeCancel();
    Q_INVOKABLE void noticeCancel();

    bool shown() const { return m_shown; }
    QString headText() const { return m_headText; }
    QString accountExpireText() const { return m_accountExpireText; }
    QString loginTitle() const { return m_modeTitles.value(QStringLiteral("login")); }
    QString createTitle() const { return m_modeTitles.value(QStringLiteral("create")); }
    QString forgotTitle() const { return m_modeTitles.value(QStringLiteral("forgot")); }
    QStringList noticeTexts() const { return m_noticeTexts; }
    LoginInput* nameInput() const { return m_name; }
    LoginInput* passwordInput() const { return m_password; }
    LoginInput* emailInput() const { return m_email; }
    bool showsName() const { return m_showsName; }
    bool showsPassword() const { return m_showsPassword; }
    bool showsEmail() const { return m_showsEmail; }
    bool showsNotice() const { return m_showsNotice; }
    QString loginLook() const { return m_looks.value(QStringLiteral("login")); }
    QString createLook() const { return m_looks.value(QStringLiteral("create")); }
    QString forgotLook() const { return m_looks.value(QStringLiteral("forgot")); }
    QString okLook() const { return m_looks.value(QStringLiteral("ok")); }
    QString cancelLook() const { return m_looks.value(QStringLiteral("cancel")); }
    QString noticeOkLook() const { return m_looks.value(QStringLiteral("noticeOk")); }
    QString noticeCancelLook() const { return m_looks.value(QStringLiteral("noticeCancel")); }

    // "login", "create" or "forgot": the form shown.
    QString currentAction() const { return m_action; }
    // False while a request runs: then the buttons do nothing.
    bool buttonsEnabled() const { return m_buttonsEnabled; }
    bool requestRunning() const { return m_client && m_client->busy(); }

signals:
    void shownChanged();
    void textsChanged();
    void shownInputsChanged();
    void showsNoticeChanged();
    void looksChanged();

private:
    void setShown(bool shown);
    void setLook(const QString& button, const QString& look);
    void press(const QString& button);
    void showNotice(bool on);
    void trySend();
    bool inputsComplete() const;
    void submitDone(const StudioServerClient::Reply& reply);
    void showAlert(const QString& key);

    const Texts& m_texts;
    Shields& m_shields;
    Overlays& m_overlays;
    std::unique_ptr<StudioServerClient> m_client;
    LoginInput* m_name;
    LoginInput* m_password;
    LoginInput* m_email;
    Callback m_callback;
    QString m_action = QStringLiteral("login");
    bool m_buttonsEnabled = false;
    // Cancel came while the request ran: the reply ends the opening, whatever it says.
    bool m_cancelledWhileSending = false;
    bool m_shown = false;
    QString m_headText;
    QString m_accountExpireText;
    QHash<QString, QString> m_modeTitles;
    QStringList m_noticeTexts;
    bool m_showsName = true;
    bool m_showsPassword = true;
    bool m_showsEmail = true;
    bool m_showsNotice = false;
    QHash<QString, QString> m_looks;
};
