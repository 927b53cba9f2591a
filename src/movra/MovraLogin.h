#pragma once

#include "MovraComponent.h"
#include "global/StudioServerClient.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>

class ButtonTouch;
class MovraLoginField;
class MovraLoginNewUserInfo;

Q_MOC_INCLUDE("global/ButtonTouch.h")
Q_MOC_INCLUDE("movra/MovraLoginField.h")
Q_MOC_INCLUDE("movra/MovraLoginNewUserInfo.h")

// The login form of the online export, in three modes: log in, make a new user, ask for a
// forgotten password. One request per attempt; the decoded reply goes to whoever opened the
// form. It stores nothing itself.
class MovraLogin : public MovraComponent {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MovraLoginField* mcName MEMBER mcName)
    Q_PROPERTY(MovraLoginField* mcPswd MEMBER mcPswd)
    Q_PROPERTY(MovraLoginField* mcEmail MEMBER mcEmail)
    Q_PROPERTY(QString headText READ headText NOTIFY textsChanged)
    Q_PROPERTY(QString accountExpireText READ accountExpireText NOTIFY textsChanged)
    Q_PROPERTY(ButtonTouch* btnLogin MEMBER btnLogin)
    Q_PROPERTY(ButtonTouch* btnCreate MEMBER btnCreate)
    Q_PROPERTY(ButtonTouch* btnForgot MEMBER btnForgot)
    Q_PROPERTY(ButtonTouch* btnOK MEMBER btnOK)
    Q_PROPERTY(ButtonTouch* btnCancel MEMBER btnCancel)
    Q_PROPERTY(MovraLoginNewUserInfo* mcNewUserInfo MEMBER mcNewUserInfo)
    // Which inputs the mode shows: the name and the password unless forgot, the e-mail on
    // forgot and create.
    Q_PROPERTY(bool showsName READ showsName NOTIFY shownInputsChanged)
    Q_PROPERTY(bool showsPassword READ showsPassword NOTIFY shownInputsChanged)
    Q_PROPERTY(bool showsEmail READ showsEmail NOTIFY shownInputsChanged)
    // Whether the rights notice for a new user shows.
    Q_PROPERTY(bool showsNotice READ showsNotice NOTIFY showsNoticeChanged)
public:
    // The decoded reply (none on cancel) and whether the mode's action was carried out.
    using Callback = std::function<void(const QJsonObject* reply, bool success)>;
    // A login request that gets no answer in this time fails, so the form never waits for long.
    static constexpr int LOGIN_TIMEOUT_MS = 30'000;

    explicit MovraLogin(QQuickItem* parent = nullptr);
    ~MovraLogin() override;
    void setParameters(StudioContext* context) override;

    void setCallBack(Callback cb) { callBackLoginDone = std::move(cb); }
    void setUserName(const QString& name);
    void setUserPassword(const QString& password);
    void setUpMenu(const QString& typ);
    void closeLogin();
    void submitDone(const StudioServerClient::Reply& reply);
    void failedLoginAccepted(bool);
    // Texts the layout binds to.
    QString headText() const { return m_headText; }
    QString accountExpireText() const { return m_accountExpireText; }

    // "login", "create" or "forgot": the form shown.
    QString currentAction() const { return gCurrentAction; }
    // False while a request runs: then the buttons do nothing.
    bool buttonsEnabled() const { return gButtonsEnabled; }
    // Cancel came while the request ran: the reply ends the opening, whatever it says.
    bool gCancelledWhileSending = false;
    Callback callBackLoginDone;
    std::unique_ptr<StudioServerClient> ldr;

    MovraLoginField* mcName = nullptr;
    MovraLoginField* mcPswd = nullptr;
    MovraLoginField* mcEmail = nullptr;
    ButtonTouch* btnLogin = nullptr;
    ButtonTouch* btnCreate = nullptr;
    ButtonTouch* btnForgot = nullptr;
    ButtonTouch* btnOK = nullptr;
    ButtonTouch* btnCancel = nullptr;
    MovraLoginNewUserInfo* mcNewUserInfo = nullptr;
    bool showsName() const { return m_showsName; }
    bool showsPassword() const { return m_showsPassword; }
    bool showsEmail() const { return m_showsEmail; }
    bool showsNotice() const { return m_showsNotice; }

signals:
    void textsChanged();
    void shownInputsChanged();
    void showsNoticeChanged();

protected:
    void componentComplete() override;

private:
    QString gCurrentAction = QStringLiteral("login");
    bool gButtonsEnabled = false;
    QString m_headText;
    QString m_accountExpireText;
    bool m_showsName = true;
    bool m_showsPassword = true;
    bool m_showsEmail = true;
    bool m_showsNotice = false;
    void bindButtons();
    void showNotice(bool on);
    void clickMode(ButtonTouch* button, const QString& mode);
    void clickOK();
    void clickCancel();
    void clickNoticeOK();
    void clickNoticeCancel();
    void trySend();
    bool inputsComplete() const;
    void showAlert(const QString& key);
};
