// A pupil of a teacher's class logs in with the printed sheet's name and password in the studio's
// own login form, exports a film, and the teacher finds it on the class page of the web version.
#include "ExportFixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrlQuery>

namespace {
struct Page {
    int status = 0;
    QString body;
    QString location;
};

QString unescaped(QString text) {
    for (const auto& [from, to] : {std::pair{"&#39;", "'"}, {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}})
        text.replace(QString::fromLatin1(from), QString::fromLatin1(to));
    return text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}
} // namespace

class ClassPupilExportTest : public ExportFixture {
protected:
    // The teacher's browser: its own cookies, redirects not followed, so each step is seen.
    Page web(const QString& path, const HttpFields* form = nullptr) {
        QNetworkRequest request(QUrl(server->base() + path));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply* reply = nullptr;
        if (form) {
            HttpFields fields = *form;
            if (!csrf.isEmpty()) fields.append({QStringLiteral("csrf"), csrf});
            request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray(HttpClient::FORM_CONTENT_TYPE));
            reply = browser.post(request, HttpClient::encodeForm(fields));
        } else {
            reply = browser.get(request);
        }
        runUntil([reply] { return reply->isFinished(); }, 60'000);
        Page page;
        page.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        page.body = QString::fromUtf8(reply->readAll());
        page.location = QString::fromUtf8(reply->rawHeader("Location"));
        reply->deleteLater();
        return page;
    }
    Page post(const QString& path, const HttpFields& fields) { return web(path, &fields); }

    QString csrfIn(const QString& body) {
        return QRegularExpression(QStringLiteral("name=\"csrf\" value=\"([0-9a-f]+)\""))
            .match(body)
            .captured(1);
    }

    QNetworkAccessManager browser;
    QString csrf;
};

TEST_F(ClassPupilExportTest, APupilExportsWithTheSheetsLoginAndTheTeacherSeesTheFilm) {
    startWithServer();
    const QString teacherPassword = QStringLiteral("lærerens kode 7");
    ASSERT_TRUE(ask({{"name", "Anne"},
                     {"password", teacherPassword},
                     {"email", "anne@skole.dk"},
                     {"action", "create"}})
                    .value("success")
                    .toBool());

    // The teacher logs in on the web version, becomes a teacher and makes a class of one pupil.
    Page form = web(QStringLiteral("/vidora/login"));
    ASSERT_EQ(form.status, 200);
    csrf = csrfIn(form.body);
    ASSERT_EQ(post("/vidora/login", {{"name", "Anne"}, {"password", teacherPassword}}).status, 303);
    csrf = csrfIn(web(QStringLiteral("/vidora/mine")).body);
    ASSERT_FALSE(csrf.isEmpty());
    ASSERT_EQ(post("/vidora/klasser/laerer", {{"email", "anne@skole.dk"}}).status, 303);
    // The link of the mail (in the server's log, as no mail program is set) confirms the address.
    const QString code = QRegularExpression(QStringLiteral("/vidora/klasser/bekraeft\\?kode=([0-9a-f]{64})"))
                             .match(server->operatorLog())
                             .captured(1);
    ASSERT_FALSE(code.isEmpty()) << server->operatorLog().toStdString();
    const QString sessionCsrf = csrf;
    csrf = csrfIn(web(QStringLiteral("/vidora/klasser/bekraeft?kode=") + code).body);
    ASSERT_EQ(post("/vidora/klasser/bekraeft", {{"kode", code}}).status, 200);
    csrf = sessionCsrf;
    Page made = post("/vidora/klasser", {{"name", "3.B 2027"}});
    ASSERT_EQ(made.status, 303);
    const QString classPath = made.location;
    ASSERT_TRUE(classPath.startsWith("/vidora/klasser/")) << classPath.toStdString();
    Page sheet = post(classPath + "/elever", {{"names", "Ida\n"}});
    ASSERT_EQ(sheet.status, 200);
    QRegularExpressionMatch card =
        QRegularExpression(
            QStringLiteral("card-name\">([^<]*)</p>[\\s\\S]*?card-password\">([\\s\\S]*?)</p>"))
            .match(sheet.body);
    ASSERT_TRUE(card.hasMatch()) << sheet.body.toStdString();
    const QString pupilName = unescaped(card.captured(1));
    // The card shows the password's words apart; typed, they go together.
    const QString pupilPassword =
        unescaped(card.captured(2).remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
    ASSERT_FALSE(pupilName.isEmpty());
    ASSERT_FALSE(pupilPassword.isEmpty());

    // The pupil, on the studio's unchanged "LOG IN" form, with what the sheet says.
    makeFilm(6, 6, true, false);
    ASSERT_TRUE(exportAs(pupilName, pupilPassword)) << server->operatorLog().toStdString();
    ASSERT_EQ(exporter()->exportProject().status, "done") << alertText().toStdString();
    const int project = exporter()->exportProject().projectID;
    ASSERT_GT(project, 0);

    // The teacher's class page lists it, by the pupil's first name, and plays it.
    Page classPage = web(classPath);
    ASSERT_EQ(classPage.status, 200);
    const QString title = movra()->projectStore().getCurrentProjectTitle().toHtmlEscaped();
    EXPECT_TRUE(classPage.body.contains("<strong class=\"title\">" + title + "</strong>"))
        << classPage.body.toStdString();
    EXPECT_TRUE(classPage.body.contains("<span class=\"by\">Ida</span>")) << classPage.body.toStdString();
    const QString play = classPath + "/film/" + QString::number(project);
    EXPECT_TRUE(classPage.body.contains("href=\"" + play + "\""));
    EXPECT_EQ(web(play).status, 200);

    const QString log = server->operatorLog();
    EXPECT_FALSE(log.contains(pupilPassword)) << "a pupil's password is never logged";
    EXPECT_FALSE(log.contains(pupilName)) << "nor a pupil's name";
}
