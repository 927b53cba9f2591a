#include "ExportFixture.h"

#include "core/LoopbackListener.h"
#include "global/URLLoad.h"

using vidora::test::LoopbackListener;

class ExportServerTest : public ExportFixture {};

TEST_F(ExportServerTest, ATenFrameFilmAtSixFramesPerSecondReachesTheOnlineVersion) {
    startWithServer();
    makeFilm(10, 6, true, true);
    openExportScreen();
    EXPECT_EQ(text(exporter()->tText), tekst("server_export_info1"));
    EXPECT_EQ(exporter()->progressText(), "");
    EXPECT_EQ(exporter()->mcTitle->text(), "Hesten");
    fill(exporter()->mcTitle, "Min @film");
    EXPECT_EQ(exporter()->mcTitle->text(), "Min film") << "the title takes the letters of a name";
    tap(exporter()->btnOK);
    ASSERT_TRUE(login()->isVisible());
    EXPECT_EQ(text(login()->tHead), tekst("login_login_title"));

    // A new user: the rights notice comes first.
    tap(login()->btnCreate);
    fill(login()->mcName, "Ida Ø");
    fill(login()->mcPswd, "hemmelig 7");
    fill(login()->mcEmail, "ida@example.org");
    tap(login()->btnOK);
    ASSERT_TRUE(login()->mcNewUserInfo->isVisible());
    EXPECT_EQ(text(login()->mcNewUserInfo->tText2), "HUSK:");
    EXPECT_FALSE(login()->ldr->busy()) << "nothing is sent before the notice is confirmed";
    TextRecorder lines(exporter()->tProgress);
    tap(login()->mcNewUserInfo->btnOK);
    ASSERT_TRUE(exportFinished()) << server->operatorLog().toStdString();
    ASSERT_EQ(exporter()->oExportProject.status, "done") << server->operatorLog().toStdString();

    QStringList expected = {tekst("server_export_status_project"), tekst("server_export_status_scene"),
                            tekst("server_export_status_recording")};
    for (int n = 1; n <= 10; ++n) expected << tekst("server_export_status_image") + QString(" %1/10").arg(n);
    expected << tekst("server_export_status_done");
    EXPECT_EQ(lines.lines, expected);
    EXPECT_EQ(text(exporter()->tText), tekst("server_export_info2"));
    EXPECT_TRUE(shown(exporter()->btnOK));
    EXPECT_FALSE(shown(exporter()->btnCancel));
    EXPECT_FALSE(shown(movra()->mcWait));
    EXPECT_EQ(movra()->getCurrentProjectTitle(), "Min film");
    EXPECT_EQ(movra()->getUserName(), "Ida Ø");
    EXPECT_NE(movra()->getUserID(), 0);

    // The project as the server keeps it.
    const QJsonObject loaded = ask({{"name", "Ida Ø"}, {"password", "hemmelig 7"}, {"action", "projectload"},
                                    {"ID", QString::number(exporter()->oExportProject.projectID)}});
    ASSERT_TRUE(loaded.value("success").toBool()) << QJsonDocument(loaded).toJson().toStdString();
    const QJsonObject project = loaded.value("project").toObject();
    EXPECT_EQ(project.value("title").toString(), "Min film");
    EXPECT_EQ(project.value("format").toString(), "ipad");
    const QJsonValue stored = project.value("timeline");
    const QJsonObject timeline =
        stored.isString() ? QJsonDocument::fromJson(stored.toString().toUtf8()).object() : stored.toObject();
    const QJsonArray img = timeline.value("img").toArray();
    ASSERT_EQ(img.size(), 20);
    const QJsonArray ids = exporter()->oExportProject.timeline;
    ASSERT_EQ(ids.size(), 10);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(img.at(i).toObject().value("ID"), ids.at(i / 2)) << i;
    const QJsonArray snd0 = timeline.value("snd0").toArray();
    ASSERT_EQ(snd0.size(), 1);
    EXPECT_EQ(snd0.at(0).toObject().value("type").toString(), "usr_sound");
    EXPECT_EQ(snd0.at(0).toObject().value("ID").toInt(), exporter()->oExportProject.recordingID);
    const QJsonArray snd1 = timeline.value("snd1").toArray();
    ASSERT_EQ(snd1.size(), 1);
    EXPECT_EQ(snd1.at(0).toObject().value("type").toString(), "sys_sound");
    EXPECT_EQ(snd1.at(0).toObject().value("ID").toInt(), 188);

    tap(exporter()->btnOK);
    EXPECT_FALSE(exporter()->isVisible());
    EXPECT_TRUE(shown(movra()->mcMenu));
    EXPECT_TRUE(shown(movra()->mcTimeline));

    // Next time the name is remembered and the password is typed again; no recording, no "snd0".
    ASSERT_TRUE(movra()->setSoundRecording(Wave::encode(QByteArray(), 1)));
    openExportScreen();
    fill(exporter()->mcTitle, ""); // an empty title exports under the film's own
    tap(exporter()->btnOK);
    ASSERT_TRUE(login()->isVisible());
    EXPECT_EQ(login()->mcName->text(), "Ida Ø");
    EXPECT_EQ(login()->mcPswd->text(), "");
    fill(login()->mcPswd, "hemmelig 7");
    tap(login()->btnOK);
    ASSERT_TRUE(exportFinished());
    ASSERT_EQ(exporter()->oExportProject.status, "done");
    EXPECT_EQ(exporter()->oExportProject.recordingID, 0);
    EXPECT_EQ(movra()->getCurrentProjectTitle(), "Min film") << "an empty title changes nothing";
    EXPECT_EQ(exporter()->oExportProject.title, "Min film");
}

TEST_F(ExportServerTest, ATitleWithCharactersThatCannotBeTypedIsSentAsTheFilmKeepsIt) {
    startWithServer();
    makeFilm(1, 12, false, false);
    openExportScreen();
    // A title from elsewhere in the field: the edits after it still follow the typing rule.
    exporter()->mcTitle->setText("Hest-1");
    exporter()->mcTitle->tText->forceActiveFocus();
    typeKey(Qt::Key_Backspace);
    type("2!");
    EXPECT_EQ(exporter()->mcTitle->text(), "Hest-2");
    tap(exporter()->btnOK);
    tap(login()->btnCreate);
    fill(login()->mcName, "Ole");
    fill(login()->mcPswd, "pw 1");
    fill(login()->mcEmail, "ole@example.org");
    tap(login()->btnOK);
    tap(login()->mcNewUserInfo->btnOK);
    ASSERT_TRUE(exportFinished()) << server->operatorLog().toStdString();
    ASSERT_EQ(exporter()->oExportProject.status, "done") << server->operatorLog().toStdString();
    EXPECT_EQ(movra()->getCurrentProjectTitle(), "Hest2");
    EXPECT_EQ(exporter()->oExportProject.title, "Hest2");
    const QJsonObject loaded = ask({{"name", "Ole"}, {"password", "pw 1"}, {"action", "projectload"},
                                    {"ID", QString::number(exporter()->oExportProject.projectID)}});
    EXPECT_EQ(loaded.value("project").toObject().value("title").toString(), "Hest2")
        << QJsonDocument(loaded).toJson().toStdString();
}

// Faults during the run: the error state, the wait overlay gone, nothing later sent.
TEST_F(ExportServerTest, AFailedStepEndsTheRunInTheErrorState) {
    struct Case {
        const char* what;
        QByteArray body;
        bool stall;
    };
    const std::vector<Case> cases = {
        {"success 0", R"({"success":0})", false},
        {"HTML page", "<html><body>Warning: database</body></html>", false},
        {"success without the project", R"({"success":true})", false},
        {"stalled", "", true},
    };
    LoopbackListener listener(R"({"success":true,"ID":5,"name":"Bo","email":"b@x.dk","password":"pw1"})");
    startAgainst(listener.base());
    makeFilm(2, 12, false, false);
    for (const Case& c : cases) {
        // The login succeeds; the fault hits "projectnew".
        listener.setReply(R"({"success":true,"ID":5,"name":"Bo","email":"b@x.dk","password":"pw1"})");
        listener.setStalling(false);
        openLoginForm();
        fill(login()->mcName, "Bo");
        fill(login()->mcPswd, "pw1");
        tap(login()->btnOK);
        ASSERT_TRUE(loginAnswered()) << c.what;
        listener.setReply(c.body);
        listener.setStalling(c.stall);
        const std::size_t before = listener.received().size();
        ASSERT_TRUE(runUntil([&] { return listener.received().size() > before; }, 10'000)) << c.what;
        EXPECT_TRUE(listener.received()[before].body.contains("action=projectnew")) << c.what;
        if (c.stall) clock.advance(URLLoad::DEFAULT_TIMEOUT_MS);
        ASSERT_TRUE(exportFinished()) << c.what;
        EXPECT_EQ(exporter()->oExportProject.status, "error") << c.what;
        EXPECT_EQ(exporter()->progressText(), tekst("server_export_status_error")) << c.what;
        EXPECT_TRUE(shown(exporter()->btnOK));
        EXPECT_FALSE(shown(exporter()->btnCancel));
        EXPECT_FALSE(shown(movra()->mcWait)) << c.what;
        runUntil([] { return false; }, 100);
        for (std::size_t i = before + 1; i < listener.received().size(); ++i)
            EXPECT_EQ(listener.received()[i].target(), "/swf_log/register.php") << c.what << ": nothing later is sent";
        for (const auto& request : listener.received()) {
            if (request.target() == "/swf_log/register.php") {
                EXPECT_FALSE(request.body.contains("pw1")) << c.what;
            }
        }
        tap(exporter()->btnOK);
        EXPECT_FALSE(exporter()->isVisible());
        EXPECT_TRUE(shown(movra()->mcMenu));
    }
}

// Cancel during the frames: the screen closes, no frame follows, and a late reply of that run
// changes nothing in the next one.
TEST_F(ExportServerTest, CancelDuringTheFramesAndANewRunUndisturbed) {
    startWithServer();
    makeFilm(12, 12, false, false);
    enableConsole();
    ask({{"name", "Eva"}, {"password", "pw2"}, {"email", "eva@example.org"}, {"action", "create"}});
    openLoginForm();
    fill(login()->mcName, "Eva");
    fill(login()->mcPswd, "pw2");
    tap(login()->btnOK);
    // Caught at the second frame or soon after it (the next frame goes out from the last reply).
    ASSERT_TRUE(runUntil([&] { return exporter()->oExportProject.imgIndex >= 2; }));
    ASSERT_LT(exporter()->oExportProject.imgIndex, 12) << "Cancel comes while frames upload";
    const int firstProject = exporter()->oExportProject.projectID;
    tap(exporter()->btnCancel);
    EXPECT_FALSE(exporter()->isVisible());
    EXPECT_FALSE(shown(movra()->mcWait));
    EXPECT_TRUE(shown(movra()->mcMenu));
    EXPECT_TRUE(shown(movra()->mcTimeline));

    openLoginForm();
    fill(login()->mcPswd, "pw2");
    TextRecorder lines(exporter()->tProgress);
    tap(login()->btnOK);
    ASSERT_TRUE(exportFinished());
    EXPECT_EQ(exporter()->oExportProject.status, "done") << consoleLines().join("\n").toStdString()
                                                         << server->operatorLog().toStdString();
    EXPECT_NE(exporter()->oExportProject.projectID, firstProject);
    EXPECT_EQ(lines.lines.size(), 2 + 12 + 1);
    EXPECT_EQ(exporter()->oExportProject.timeline.size(), 12);
}
