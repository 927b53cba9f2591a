/*
 * Drives the online export from the studio's menus to its end, and checks what the screen shows,
 * which requests go out and what the film keeps. A run is a chain of requests: login, projectnew,
 * scenenew, soundsave when the film has a recording, one imagesave for each frame, then
 * projectsave. The plain runs and the cancelled one talk to a test server; faults come either from
 * a listener with set replies or from a proxy in front of the server that spoils a chosen request.
 * Nothing moves on unless events are processed, so the tests wait with runUntil, and faults and
 * recorders must be in place before the step they are meant to catch.
 */
#include "ExportFixture.h"

#include "core/LoopbackListener.h"
#include "global/URLLoad.h"

using vidora::test::LoopbackListener;

class ExportServerTest : public ExportFixture {};

TEST_F(ExportServerTest, ATenFrameFilmAtSixFramesPerSecondReachesTheOnlineVersion) {
    startWithServer();
    makeFilm(10, 6, true, true);
    openExportScreen();
    EXPECT_TRUE(exporter()->infoText().endsWith(
        "Gå ind på " + server->base() +
        "/vidora på en computer, og find filmen i listen over dine filmprojekter."))
        << exporter()->infoText().toStdString();
    EXPECT_EQ(exporter()->progressText(), "");
    EXPECT_EQ(exporter()->mcTitle->text(), "Hesten");
    // The text goes in as typed keys, so the field's own filter sees each character and drops the
    // "@". Setting the text directly would pass the filter by, as the next test does on purpose.
    fill(exporter()->mcTitle, "Min @film");
    EXPECT_EQ(exporter()->mcTitle->text(), "Min film") << "the title takes the letters of a name";
    tap(exporter()->btnOK);
    ASSERT_TRUE(login()->shown());
    EXPECT_EQ(login()->headText(), tekst("login_login_title"));

    // A new user: the rights notice comes first.
    tap(view("loginMode-create"));
    fill(login()->nameInput(), "Ida Ø");
    fill(login()->passwordInput(), "hemmelig 7");
    fill(login()->emailInput(), "ida@example.org");
    tap(view("loginOk"));
    ASSERT_TRUE(login()->showsNotice());
    EXPECT_EQ(login()->noticeTexts().value(1), "HUSK:");
    EXPECT_FALSE(login()->requestRunning()) << "nothing is sent before the notice is confirmed";
    // The recorder must exist before the notice is confirmed: that tap sends the first request,
    // and the first status line would otherwise be missed.
    TextRecorder lines(exporter());
    tap(view("loginNoticeOk"));
    ASSERT_TRUE(exportFinished()) << server->operatorLog().toStdString();
    ASSERT_EQ(exporter()->exportProject().status, "done") << server->operatorLog().toStdString();

    // The whole sequence is compared, so a repeated, missing or misplaced line fails: three lines
    // for project, scene and recording, ten for the frames ("1/10" to "10/10") and one for the
    // end, 14 in all.
    QStringList expected = {tekst("server_export_status_project"), tekst("server_export_status_scene"),
                            tekst("server_export_status_recording")};
    for (int n = 1; n <= 10; ++n)
        expected << tekst("server_export_status_image") + QString(" %1/10").arg(n);
    expected << tekst("server_export_status_done");
    EXPECT_EQ(lines.lines, expected);
    EXPECT_EQ(exporter()->infoText(), "Nu kan du finde filmen på en computer. Gå ind på " + server->base() +
                                          "/vidora, og find den i listen over dine filmprojekter.");
    EXPECT_TRUE(shown(exporter()->btnOK));
    EXPECT_FALSE(shown(exporter()->btnCancel));
    EXPECT_FALSE(shown(view("waitView")));
    EXPECT_EQ(movra()->projectStore().getCurrentProjectTitle(), "Min film");
    EXPECT_EQ(movra()->settings().getUserName(), "Ida Ø");
    EXPECT_NE(movra()->settings().getUserID(), 0);

    // The project as the server keeps it.
    const QJsonObject loaded = ask({{"name", "Ida Ø"},
                                    {"password", "hemmelig 7"},
                                    {"action", "projectload"},
                                    {"ID", QString::number(exporter()->exportProject().projectID)}});
    ASSERT_TRUE(loaded.value("success").toBool()) << QJsonDocument(loaded).toJson().toStdString();
    const QJsonObject project = loaded.value("project").toObject();
    EXPECT_EQ(project.value("title").toString(), "Min film");
    EXPECT_EQ(project.value("format").toString(), "ipad");
    const QJsonValue stored = project.value("timeline");
    // The timeline may come back as a JSON text inside the JSON or as an object; both are taken,
    // so that the checks below do not depend on which.
    const QJsonObject timeline =
        stored.isString() ? QJsonDocument::fromJson(stored.toString().toUtf8()).object() : stored.toObject();
    const QJsonArray img = timeline.value("img").toArray();
    // The ten frames at six per second fill 20 places, each image ID standing twice in a row:
    // places 0 and 1 hold ids[0], places 18 and 19 hold ids[9]. This is why the loop below
    // compares with i / 2.
    ASSERT_EQ(img.size(), 20);
    const QJsonArray ids = exporter()->exportProject().timeline;
    ASSERT_EQ(ids.size(), 10);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(img.at(i).toObject().value("ID"), ids.at(i / 2)) << i;
    // The two sounds lie on separate tracks: the film's own recording on "snd0" under the ID the
    // upload gave it, the chosen background track on "snd1".
    const QJsonArray snd0 = timeline.value("snd0").toArray();
    ASSERT_EQ(snd0.size(), 1);
    EXPECT_EQ(snd0.at(0).toObject().value("type").toString(), "usr_sound");
    EXPECT_EQ(snd0.at(0).toObject().value("ID").toInt(), exporter()->exportProject().recordingID);
    const QJsonArray snd1 = timeline.value("snd1").toArray();
    ASSERT_EQ(snd1.size(), 1);
    EXPECT_EQ(snd1.at(0).toObject().value("type").toString(), "sys_sound");
    EXPECT_EQ(snd1.at(0).toObject().value("ID").toInt(), 188);

    tap(exporter()->btnOK);
    EXPECT_FALSE(exporter()->isVisible());
    EXPECT_TRUE(shown(movra()->mcMenu));
    EXPECT_TRUE(shown(movra()->mcTimeline));

    // Next time the name is remembered and the password is typed again; no recording, no "snd0".
    ASSERT_TRUE(movra()->soundTracks().setSoundRecording(Wave::encode(QByteArray(), 1)));
    openExportScreen();
    fill(exporter()->mcTitle, ""); // an empty title exports under the film's own
    tap(exporter()->btnOK);
    ASSERT_TRUE(login()->shown());
    EXPECT_EQ(login()->nameInput()->text(), "Ida Ø");
    EXPECT_EQ(login()->passwordInput()->text(), "");
    fill(login()->passwordInput(), "hemmelig 7");
    tap(view("loginOk"));
    ASSERT_TRUE(exportFinished());
    ASSERT_EQ(exporter()->exportProject().status, "done");
    // With no recording to upload, the ID must be 0 and not the one left by the run before.
    EXPECT_EQ(exporter()->exportProject().recordingID, 0);
    EXPECT_EQ(movra()->projectStore().getCurrentProjectTitle(), "Min film")
        << "an empty title changes nothing";
    EXPECT_EQ(exporter()->exportProject().title, "Min film");
}

TEST_F(ExportServerTest, ATitleWithCharactersThatCannotBeTypedIsSentAsTheFilmKeepsIt) {
    startWithServer();
    makeFilm(1, 12, false, false);
    openExportScreen();
    // A title from elsewhere in the field: the edits after it still follow the typing rule.
    exporter()->mcTitle->setText("Hest-1");
    // The keyboard is taken without clearing the field, unlike fill(), so the edits work on the
    // set title: "Hest-1" loses its last character, then "2" is accepted and "!" refused, which
    // leaves "Hest-2".
    exporter()->mcTitle->takeKeyboard();
    typeKey(Qt::Key_Backspace);
    type("2!");
    EXPECT_EQ(exporter()->mcTitle->text(), "Hest-2");
    tap(exporter()->btnOK);
    tap(view("loginMode-create"));
    fill(login()->nameInput(), "Ole");
    fill(login()->passwordInput(), "pw 1");
    fill(login()->emailInput(), "ole@example.org");
    tap(view("loginOk"));
    tap(view("loginNoticeOk"));
    ASSERT_TRUE(exportFinished()) << server->operatorLog().toStdString();
    ASSERT_EQ(exporter()->exportProject().status, "done") << server->operatorLog().toStdString();
    // The field still shows "Hest-2", but the film keeps its title without the hyphen. The run and
    // the server must both have that kept form, not the text of the field.
    EXPECT_EQ(movra()->projectStore().getCurrentProjectTitle(), "Hest2");
    EXPECT_EQ(exporter()->exportProject().title, "Hest2");
    const QJsonObject loaded = ask({{"name", "Ole"},
                                    {"password", "pw 1"},
                                    {"action", "projectload"},
                                    {"ID", QString::number(exporter()->exportProject().projectID)}});
    EXPECT_EQ(loaded.value("project").toObject().value("title").toString(), "Hest2")
        << QJsonDocument(loaded).toJson().toStdString();
}

// Faults during the run: the error state, the wait overlay gone, nothing later sent.
TEST_F(ExportServerTest, AFailedStepEndsTheRunInTheErrorState) {
    // One way for the reply to projectnew to go wrong: a body that does not count as success, or
    // with stall no reply at all.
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
    // Every request gets the same set reply until it is changed, so this one has to satisfy the
    // login.
    LoopbackListener listener(R"({"success":true,"ID":5,"name":"Bo","email":"b@x.dk","password":"pw1"})");
    startAgainst(listener.base());
    makeFilm(2, 12, false, false);
    for (const Case& c : cases) {
        // The login succeeds; the fault hits "projectnew".
        listener.setReply(R"({"success":true,"ID":5,"name":"Bo","email":"b@x.dk","password":"pw1"})");
        // Each round starts from a working login, since the round before leaves its fault set in
        // the listener.
        listener.setStalling(false);
        openLoginForm();
        fill(login()->nameInput(), "Bo");
        fill(login()->passwordInput(), "pw1");
        tap(view("loginOk"));
        ASSERT_TRUE(loginAnswered()) << c.what;
        // The fault is set only once the login is answered; any earlier and the login itself would
        // fail, and projectnew would never be sent.
        listener.setReply(c.body);
        listener.setStalling(c.stall);
        // The count before the wait is also the index of the next request to arrive. The login
        // form may also count as answered because of an alert, so finding projectnew at this index
        // is what shows that the login went through.
        const std::size_t before = listener.received().size();
        ASSERT_TRUE(runUntil([&] { return listener.received().size() > before; }, 10'000)) << c.what;
        EXPECT_TRUE(listener.received()[before].body.contains("action=projectnew")) << c.what;
        // A stalled request ends only by its timeout. Moving the test's clock on by that time
        // brings it about without a real wait.
        if (c.stall) clock.advance(URLLoad::DEFAULT_TIMEOUT_MS);
        ASSERT_TRUE(exportFinished()) << c.what;
        EXPECT_EQ(exporter()->exportProject().status, "error") << c.what;
        EXPECT_EQ(exporter()->progressText(), tekst("server_export_status_error")) << c.what;
        EXPECT_TRUE(shown(exporter()->btnOK));
        EXPECT_FALSE(shown(exporter()->btnCancel));
        EXPECT_FALSE(shown(view("waitView"))) << c.what;
        // The condition never holds, so this just processes events for 100 ms and gives a wrongly
        // sent further request time to arrive before the list is read.
        runUntil([] { return false; }, 100);
        // Starts after projectnew itself. Log entries are allowed, as a failure may be reported
        // there; a request to another address would mean that the run went on.
        for (std::size_t i = before + 1; i < listener.received().size(); ++i)
            EXPECT_EQ(listener.received()[i].target(), "/swf_log/register.php")
                << c.what << ": nothing later is sent";
        // Only the log entries are held to this, as the login has to carry the password. The list
        // also covers the earlier rounds.
        for (const auto& request : listener.received()) {
            if (request.target() == "/swf_log/register.php") {
                EXPECT_FALSE(request.body.contains("pw1")) << c.what;
            }
        }
        // Closes the export screen and brings the menu back, where openLoginForm() starts in the
        // next round.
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
    // Makes the user straight on the server, so that both runs can use the plain login without the
    // rights notice.
    ask({{"name", "Eva"}, {"password", "pw2"}, {"email", "eva@example.org"}, {"action", "create"}});
    openLoginForm();
    fill(login()->nameInput(), "Eva");
    fill(login()->passwordInput(), "pw2");
    tap(view("loginOk"));
    // Caught at the second frame or soon after it (the next frame goes out from the last reply).
    ASSERT_TRUE(runUntil([&] { return exporter()->exportProject().imgIndex >= 2; }));
    // If all twelve frames were already sent, the cancel would come too late to test anything, so
    // the test stops here instead of passing for nothing.
    ASSERT_LT(exporter()->exportProject().imgIndex, 12) << "Cancel comes while frames upload";
    const int firstProject = exporter()->exportProject().projectID;
    tap(exporter()->btnCancel);
    EXPECT_FALSE(exporter()->isVisible());
    EXPECT_FALSE(shown(view("waitView")));
    EXPECT_TRUE(shown(movra()->mcMenu));
    EXPECT_TRUE(shown(movra()->mcTimeline));

    openLoginForm();
    // Only the password is typed, as the form remembers the name from the first login.
    fill(login()->passwordInput(), "pw2");
    TextRecorder lines(exporter());
    tap(view("loginOk"));
    ASSERT_TRUE(exportFinished());
    EXPECT_EQ(exporter()->exportProject().status, "done")
        << consoleLines().join("\n").toStdString() << server->operatorLog().toStdString();
    // A new ID shows that the second run made its own project and did not go on with the cancelled
    // one.
    EXPECT_NE(exporter()->exportProject().projectID, firstProject);
    // Project and scene, twelve frames and the end make 15 lines; the film has no recording, so
    // there is no line for one. A late reply from the cancelled run that moved this one along
    // would add or change lines.
    EXPECT_EQ(lines.lines.size(), 2 + 12 + 1);
    EXPECT_EQ(exporter()->exportProject().timeline.size(), 12);
}

// What the server receives: every request with exactly its variables, the fixed ones included.
TEST_F(ExportServerTest, EveryRequestCarriesExactlyItsVariables) {
    startWithProxy();
    makeFilm(3, 4, true, true);
    ask({{"name", "Ida Ø"}, {"password", "hemmelig 7"}, {"email", "ida@example.org"}, {"action", "create"}});
    ASSERT_TRUE(exportAs("Ida Ø", "hemmelig 7"));
    ASSERT_EQ(exporter()->exportProject().status, "done") << server->operatorLog().toStdString();

    // Requests without an action, such as log entries, are left out, so the order below is that of
    // the export alone.
    std::vector<RecordingProxy::Received> sent;
    for (const auto& request : proxy->received())
        if (!RecordingProxy::action(request).isEmpty()) sent.push_back(request);
    QStringList actions;
    for (const auto& request : sent)
        actions << RecordingProxy::action(request);
    EXPECT_EQ(actions, QStringList({"login", "projectnew", "scenenew", "soundsave", "imagesave", "imagesave",
                                    "imagesave", "projectsave"}));

    const MovraExportServer::ExportProject& run = exporter()->exportProject();
    const QString project = QString::number(run.projectID);
    const QString scene = QString::number(run.sceneID);
    // The text is taken from the request itself, so the projectsave row below matches it in any
    // case. What is checked of it is its form: one JSON object without spaces or line breaks.
    const QString timeline = RecordingProxy::fields(proxy->requests("projectsave").at(0))["timeline"];
    EXPECT_FALSE(timeline.contains(' ') || timeline.contains('\n')) << timeline.toStdString();
    EXPECT_TRUE(QJsonDocument::fromJson(timeline.toUtf8()).isObject());
    // The variables special to one action. Name, password and action are added in the loop below,
    // and upload tells whether the body is raw file data instead of a form.
    struct Row {
        QString action;
        std::map<QString, QString> variables;
        bool upload;
    };
    const std::vector<Row> rows = {
        {"projectnew", {{"title", "Hesten"}, {"format", "ipad"}}, false},
        {"scenenew", {{"projectID", project}, {"title", "Scene 1"}}, false},
        {"soundsave", {{"catID", "4"}, {"title", "app animation rec"}}, true},
        {"imagesave", {{"format", "ipad"}, {"projectID", project}, {"sceneID", scene}}, true},
        {"projectsave",
         {{"ID", project},
          {"userID", QString::number(movra()->settings().getUserID())},
          {"title", "Hesten"},
          {"mixer", "[]"},
          {"timeline", timeline},
          {"format", "ipad"},
          {"public", "0"},
          {"groups", ""}},
         false},
    };
    // After the login every request carries what its reply gave the device to keep: an app key,
    // never the typed password.
    const QString kept = movra()->settings().getUserPswd();
    EXPECT_EQ(kept.size(), 64) << kept.toStdString();
    EXPECT_NE(kept, "hemmelig 7");
    for (const Row& row : rows) {
        std::map<QString, QString> expected = row.variables;
        expected.insert({{"name", "Ida Ø"}, {"password", kept}, {"action", row.action}});
        const auto requests = proxy->requests(row.action);
        ASSERT_FALSE(requests.empty()) << row.action.toStdString();
        for (const auto& request : requests) {
            // Whole maps are compared, so an extra variable fails just as a missing or changed one
            // does.
            EXPECT_EQ(RecordingProxy::fields(request), expected) << row.action.toStdString();
            EXPECT_EQ(request.contentType == "application/octet-stream", row.upload)
                << row.action.toStdString();
        }
    }
    // The upload bodies: the recording as held, then each frame's file in timeline order.
    const auto recording = proxy->requests("soundsave").at(0);
    // An upload's body is the file itself, so its variables travel in the address, where a space
    // must be written as %20.
    EXPECT_TRUE(recording.target().contains("title=app%20animation%20rec"))
        << recording.target().toStdString();
    EXPECT_EQ(recording.body, movra()->soundTracks().getSoundRecording().value_or(QByteArray()));
    const auto images = proxy->requests("imagesave");
    const QJsonArray ids = movra()->projectStore().getCurrentProjectTimeline();
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(images.at(i).body,
                  movra()->projectStore().getImageByteArrayByID(ids.at(i).toInt()).value_or(QByteArray()))
            << i;
}

// A fault at any step after the project is made: the error on the screen, the film on the device
// as it was, nothing later sent, and the next try goes through.
TEST_F(ExportServerTest, AFaultAtALaterStepLosesNothingAndTheNextTryGoesThrough) {
    using Fault = RecordingProxy::Fault;
    // The fault hits the request number count of that action: imagesave with 2 lets the first
    // frame through and spoils the second.
    struct Case {
        const char* action;
        int count;
        Fault fault;
    };
    const std::vector<Case> cases = {
        {"scenenew", 1, Fault::ServerError},    {"scenenew", 1, Fault::CutReply},
        {"soundsave", 1, Fault::ServerError},   {"soundsave", 1, Fault::CutReply},
        {"imagesave", 2, Fault::ServerError},   {"imagesave", 2, Fault::CutReply},
        {"projectsave", 1, Fault::ServerError}, {"projectsave", 1, Fault::CutReply},
    };
    startWithProxy();
    makeFilm(3, 12, true, false);
    ask({{"name", "Eva"}, {"password", "pw2"}, {"email", "eva@example.org"}, {"action", "create"}});
    // Taken before the first fault and compared after each one, so a loss in any round shows
    // against the untouched film.
    const auto film = filmFiles();
    for (const Case& c : cases) {
        const std::string what = std::string(c.action) + (c.fault == Fault::CutReply ? " cut" : " 500");
        proxy->failAt(c.action, c.count, c.fault);
        // The proxy's list grows over all rounds; from marks where this one begins.
        const std::size_t from = proxy->received().size();
        ASSERT_TRUE(exportAs("Eva", "pw2")) << what;
        EXPECT_EQ(exporter()->exportProject().status, "error") << what;
        EXPECT_EQ(exporter()->progressText(), tekst("server_export_status_error")) << what;
        EXPECT_TRUE(shown(exporter()->btnOK)) << what;
        EXPECT_FALSE(shown(exporter()->btnCancel)) << what;
        EXPECT_FALSE(shown(view("waitView"))) << what;
        runUntil([] { return false; }, 100);
        int seen = 0;
        bool after = false;
        for (std::size_t i = from; i < proxy->received().size(); ++i) {
            const auto& request = proxy->received()[i];
            // The check stands before the line that sets after, so the spoiled request itself is
            // not tested, only those that follow. With imagesave and 2, seen becomes 1 at the
            // first frame and 2 at the second, and from the third request on only log entries may
            // come.
            if (after) {
                EXPECT_EQ(request.target(), "/swf_log/register.php") << what << ": nothing later is sent";
            }
            if (RecordingProxy::action(request) == c.action && ++seen == c.count) after = true;
        }
        // Without this, a run that failed before reaching the chosen request would pass, since the
        // loop above would have checked nothing.
        EXPECT_TRUE(after) << what;
        for (std::size_t i = from; i < proxy->received().size(); ++i) {
            if (proxy->received()[i].target() == "/swf_log/register.php") {
                EXPECT_FALSE(proxy->received()[i].body.contains("pw2")) << what << ": no password in the log";
            }
        }
        EXPECT_EQ(lostFiles(film), QStringList()) << what;
        tap(exporter()->btnOK);
        EXPECT_FALSE(exporter()->isVisible()) << what;
        EXPECT_TRUE(shown(movra()->mcMenu)) << what;

        // The fault has to go before the second try, which logs in again and runs the whole export
        // from the start.
        proxy->clearFault();
        ASSERT_TRUE(exportAs("Eva", "pw2")) << what;
        EXPECT_EQ(exporter()->exportProject().status, "done") << what << server->operatorLog().toStdString();
        // All three frames are in the new run's timeline once; a frame already uploaded by the
        // failed run is not counted in.
        EXPECT_EQ(exporter()->exportProject().timeline.size(), 3) << what;
        tap(exporter()->btnOK);
    }
}
