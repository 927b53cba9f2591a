#pragma once

#include "ShareFixture.h"

#include "features/login/LoginForm.h"
#include "features/login/LoginInput.h"
#include "features/share/ShareMenu.h"
#include "global/ButtonTouch.h"
#include "movra/MovraExportServer.h"
#include "platform/Clip.h"

#include <QJsonObject>

// The online export and its login form, driven through the layout.
class ExportFixture : public ShareFixture {
protected:
    MovraExportServer* exporter() { return movra()->mcExport; }
    LoginForm* login() { return &movra()->loginForm(); }
    // The form's views: its inputs, buttons and rights notice.
    QQuickItem* loginView(const char* name) { return view(name); }
    QQuickItem* fieldView(const LoginInput* field) {
        return field == login()->nameInput()       ? view("loginName")
               : field == login()->passwordInput() ? view("loginPassword")
               : field == login()->emailInput()    ? view("loginEmail")
                                                   : nullptr;
    }
    QString alertText() { return movra()->alertOverlay().message(); }
    bool alertShown() { return movra()->alertOverlay().shown(); }

    // Studio menu, save-and-export menu, export screen.
    void openExportScreen() {
        tap(movra()->mcMenu->btnExpRenderMenu);
        tap(view("shareExport"));
        ASSERT_TRUE(exporter()->isVisible());
    }
    // OK on the export screen: the login form opens in mode "login".
    void openLoginForm() {
        openExportScreen();
        tap(exporter()->btnOK);
        ASSERT_TRUE(login()->shown());
        ASSERT_FALSE(exporter()->isVisible());
    }
    // Puts text into an input as a keyboard does: tap it, clear it, type.
    void fill(LoginInput* field, const QString& value) {
        field->takeKeyboard();
        field->setText(QString());
        type(value);
    }
    // An export of the current film under a user of the server, to its end.
    bool exportAs(const QString& name, const QString& password) {
        openLoginForm();
        fill(login()->nameInput(), name);
        fill(login()->passwordInput(), password);
        tap(view("loginOk"));
        return exportFinished();
    }
    // Waits for the form's request to end (an alert, or the form gone).
    bool loginAnswered() {
        return runUntil([this] { return alertShown() || !login()->shown(); }, 20'000);
    }
    // The export run to its end.
    bool exportFinished() {
        return runUntil([this] { return exporter()->exportProject().status != "start"; });
    }
    // An action request of the test itself, straight to the server.
    QJsonObject ask(const HttpFields& variables) {
        std::optional<HttpReply> reply;
        network().postForm(QUrl(server->base() + "/scripts/data.php"), variables,
                           [&](const HttpReply& r) { reply = r; });
        runUntil([&] { return reply.has_value(); }, 20'000);
        return reply ? QJsonDocument::fromJson(reply->body).object() : QJsonObject();
    }
};
