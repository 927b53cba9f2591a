/*
 * Takes films from the studio menu through the render screen to a finished film on the server, and
 * checks the progress lines, the requests, the film and what is left after a cancel or a fault. A
 * run asks for a folder, sends the sound, then the frames one at a time, then asks for the film,
 * each step following the reply to the one before. The tests start a server, a proxy or a canned
 * listener, make a film, open the screen, tap OK and run the event loop until the status is "done"
 * or "error". The same OK button starts the run and later leaves the screen, so its effect depends
 * on that status.
 */
#include "ShareFixture.h"

#include "core/LoopbackListener.h"
#include "doubles/RecordingBrowser.h"
#include "features/share/ShareMenu.h"
#include "global/ButtonTouch.h"
#include "global/DebugExtended.h"
#include "global/URLLoad.h"
#include "movra/MovraRenderVideo.h"
#include "platform/Clip.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUrlQuery>

using vidora::test::LoopbackListener;

namespace {

// The hidden inputs of the page that posts to the download page.
std::map<QString, QString> formFields(const QUrl& page, QString* action) {
    // If the file cannot be opened the text is empty, so the action and the fields come back empty
    // and the caller's comparisons fail.
    QFile file(page.toLocalFile());
    file.open(QIODevice::ReadOnly);
    const QString html = QString::fromUtf8(file.readAll());
    *action = QRegularExpression(R"re(<form method="post" action="([^"]*)")re").match(html).captured(1);
    std::map<QString, QString> fields;
    // Matches only this order of attributes with double quotes, so a change to the page's markup
    // must be followed here. Values are returned as they stand in the page, with no HTML entities
    // decoded.
    QRegularExpression input(R"re(<input type="hidden" name="([^"]*)" value="([^"]*)">)re");
    for (auto it = input.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // If a name occurs twice the later value wins.
        fields[m.captured(1)] = m.captured(2);
    }
    return fields;
}

} // namespace

// The helpers read the live screen through movra() on each call, so a test may open the screen
// several times and see the current run.
class RenderVideoTest : public ShareFixture {
protected:
    MovraRenderVideo* render() { return movra()->mcRender; }
    ShareMenu* exportMenu() { return &movra()->shareMenu(); }
    QString progress() { return render()->progressText(); }

    // From the studio menu through the save-and-export menu to the render screen.
    void openRenderScreen() {
        // Must start from the studio with its menu showing. The checks below describe a fresh
        // screen, so a second opening also proves that nothing of the last run is left on it. A
        // failed ASSERT leaves only this helper, not the test.
        tap(movra()->mcMenu->btnExpRenderMenu);
        ASSERT_TRUE(exportMenu()->shown());
        tap(view("shareRender"));
        ASSERT_FALSE(exportMenu()->shown());
        ASSERT_TRUE(render()->isVisible());
        EXPECT_EQ(render()->infoText(), tekst("server_render_info1"));
        EXPECT_EQ(progress(), "");
        EXPECT_TRUE(shown(render()->btnOK));
        EXPECT_TRUE(shown(render()->btnCancel));
        EXPECT_FALSE(shown(movra()->mcMenu));
        EXPECT_FALSE(shown(movra()->mcTimeline));
    }
    bool finished() {
        // Both ends count, so a run that fails ends the wait at once and the test can then say
        // which of the two it got.
        return render()->renderProject().status == "done" || render()->renderProject().status == "error";
    }
    // The screen after a failed run: the error line, OK alone, no wait overlay, the film as it was.
    void expectErrorState(const std::string& what) {
        // Call it while the render screen is still open after the failure: it taps OK itself and
        // leaves the studio ready for the next openRenderScreen(). It also expects that the
        // browser has opened nothing since the test began, so earlier successful runs in the same
        // test have to be left with Cancel.
        EXPECT_EQ(render()->renderProject().status, "error") << what;
        EXPECT_EQ(progress(), tekst("server_render_status_error")) << what;
        EXPECT_TRUE(shown(render()->btnOK)) << what;
        EXPECT_FALSE(shown(render()->btnCancel)) << what;
        EXPECT_FALSE(shown(view("waitView"))) << what;
        // Compares with the text the fixture holds in storedProjects. A test that lets the file
        // change on purpose must refresh that first.
        EXPECT_EQ(readStorageFile("projects.json"), storedProjects) << what;
        tap(render()->btnOK);
        EXPECT_FALSE(render()->isVisible()) << what;
        EXPECT_TRUE(browser.opened().empty()) << "OK after a failure opens no page";
        EXPECT_TRUE(shown(movra()->mcMenu)) << what;
        EXPECT_TRUE(shown(movra()->mcTimeline)) << what;
        EXPECT_FALSE(movra()->mcClickScreener->isVisible()) << what;
    }
};

TEST_F(RenderVideoTest, RendersTheFilmWithItsSoundAndOpensTheDownloadPage) {
    startWithServer();
    makeFilm(24, 6, true, true);
    enableConsole();
    openRenderScreen();
    // Set up before the tap, so the very first line of the run is caught too.
    TextRecorder lines(render());
    tap(render()->btnOK);
    EXPECT_FALSE(shown(render()->btnOK));
    EXPECT_TRUE(shown(render()->btnCancel));
    EXPECT_TRUE(shown(view("waitView")));
    ASSERT_TRUE(runUntil([this] { return finished(); })) << server->operatorLog().toStdString();
    ASSERT_EQ(render()->renderProject().status, "done") << consoleLines().join("\n").toStdString();

    // The whole sequence in order: three lines before the frames, one for each of the 24 frames,
    // two after them, 29 in all. A repeated, missing or swapped line fails the comparison.
    QStringList expected = {tekst("server_render_status_start"), tekst("server_render_status_project"),
                            tekst("server_render_status_sound")};
    for (int n = 1; n <= 24; ++n)
        expected << tekst("server_render_status_image") + QString(" %1/24").arg(n);
    expected << tekst("server_render_status_rendering") << tekst("server_render_status_done");
    EXPECT_EQ(lines.lines, expected);
    EXPECT_EQ(render()->infoText(), tekst("server_render_info2"));
    EXPECT_TRUE(shown(render()->btnOK));
    EXPECT_TRUE(shown(render()->btnCancel));
    EXPECT_FALSE(shown(view("waitView")));

    const QString folder = render()->renderProject().folder;
    // Asserted, because the folder's name becomes part of the path to the film below.
    ASSERT_EQ(folder.size(), 32);
    const vidora::test::FilmFacts film =
        vidora::test::probeFilm(server->dataDir() + "/render/" + folder + "/film.mp4");
    ASSERT_TRUE(film.error.isEmpty()) << film.error.toStdString();
    EXPECT_EQ(film.frames, 24);
    // The rate comes as a fraction; 6/1 is the 6 frames a second given to makeFilm.
    EXPECT_EQ(film.frameRate, "6/1");
    EXPECT_TRUE(film.hasAudio);
    EXPECT_TRUE(server->operatorLog().contains(folder + ": 24 frames at 6 fps from the pieces"))
        << "the app's film is encoded while its frames upload\n"
        << server->operatorLog().toStdString();

    // With the film done, this tap opens the download page and leaves the screen; it does not
    // start another run.
    tap(render()->btnOK);
    EXPECT_FALSE(render()->isVisible());
    EXPECT_TRUE(shown(movra()->mcMenu));
    // Exactly one page, and asserted because its address is read from element 0.
    ASSERT_EQ(browser.opened().size(), 1u);
    QString action;
    const auto fields = formFields(browser.opened()[0], &action);
    EXPECT_EQ(action, server->base() + "/download.php");
    const std::map<QString, QString> four = {
        {"lang", "da"}, {"folder", folder}, {"title", "Hesten"}, {"fromApp", "1"}};
    EXPECT_EQ(fields, four);
    // The page the browser is sent to exists for this film.
    std::optional<HttpReply> page;
    // The browser here only records what it is asked to open, so the test posts the same four
    // fields itself to see that the server answers them.
    network().postForm(QUrl(action),
                       {{"lang", "da"}, {"folder", folder}, {"title", "Hesten"}, {"fromApp", "1"}},
                       [&](const HttpReply& r) { page = r; });
    ASSERT_TRUE(runUntil([&] { return page.has_value(); }, 10'000));
    EXPECT_EQ(page->status, 200);
    // The local hand-off page goes once the browser has had time to read it.
    const QString handOff = browser.opened()[0].toLocalFile();
    // Checked before the clock moves: a page deleted too early would leave the browser nothing to
    // read.
    EXPECT_TRUE(QFile::exists(handOff));
    clock.advance(Browser::HANDOFF_PAGE_LIFETIME_MS);
    EXPECT_FALSE(QFile::exists(handOff));

    // Opening again starts over, with a new folder.
    openRenderScreen();
    EXPECT_EQ(render()->renderProject().status, "start");
    EXPECT_TRUE(render()->renderProject().folder.isEmpty());
}

TEST_F(RenderVideoTest, CancelDuringTheFramesThenANewRunThatNoLateReplyDisturbs) {
    startWithServer();
    makeFilm(24, 12, false, false);
    openRenderScreen();
    tap(render()->btnOK);
    // The next frame goes out from the reply to the last one: a loopback server may take several
    // in one turn of the event loop, so the run is caught at the third frame or soon after it.
    ASSERT_TRUE(runUntil([&] { return render()->renderProject().imgIndex >= 3; }));
    // Kept as a number because the index belongs to the live project. It bounds how many frame
    // files the cancelled run may leave behind.
    const int underWay = render()->renderProject().imgIndex;
    // If all the frames had already gone out, the cancel would no longer interrupt an upload and
    // the rest would prove nothing.
    ASSERT_LT(underWay, 24) << "Cancel comes while frames upload";
    // Read before Cancel, since opening the screen again starts a project with no folder.
    const QString firstFolder = render()->renderProject().folder;
    tap(render()->btnCancel);
    EXPECT_FALSE(render()->isVisible());
    EXPECT_FALSE(shown(view("waitView")));
    EXPECT_TRUE(shown(movra()->mcMenu));
    EXPECT_TRUE(shown(movra()->mcTimeline));

    // The frame under way when Cancel came is the last of that run.
    runUntil([] { return false; }, 300);
    // The frames lie on the server as one file each, so counting files tells how far the cancelled
    // run came.
    const QString firstFrames = server->dataDir() + "/render/" + firstFolder + "/frames";
    const int sentBefore = int(QDir(firstFrames).entryList(QDir::Files).size());
    // With the index at 3 when Cancel came, at most three files may be there; a fourth would mean
    // the run went on afterwards.
    EXPECT_LE(sentBefore, underWay);

    openRenderScreen();
    TextRecorder lines(render());
    tap(render()->btnOK);
    ASSERT_TRUE(runUntil([this] { return finished(); })) << server->operatorLog().toStdString();
    EXPECT_EQ(render()->renderProject().status, "done");
    // A folder of its own keeps the two runs apart on the server.
    EXPECT_NE(render()->renderProject().folder, firstFolder);
    EXPECT_EQ(lines.lines.first(), tekst("server_render_status_start"));
    // Three lines before the frames, 24 for them and two after. A late reply from the cancelled
    // run would add to this or change it.
    EXPECT_EQ(lines.lines.size(), 3 + 24 + 2);
    EXPECT_EQ(lines.lines.last(), tekst("server_render_status_done"));
    // Still the same count after a whole second run: the old run sent nothing more, and the new
    // one wrote nothing into the old folder.
    EXPECT_EQ(int(QDir(firstFrames).entryList(QDir::Files).size()), sentBefore);
    const vidora::test::FilmFacts film = vidora::test::probeFilm(
        server->dataDir() + "/render/" + render()->renderProject().folder + "/film.mp4");
    EXPECT_EQ(film.frames, 24);
    EXPECT_TRUE(film.hasAudio) << "a film without sound gets a silent track";
}

// Faults of the server at the first request: each ends in the error state, and what could not
// be read reaches the console and the log endpoint.
TEST_F(RenderVideoTest, EveryFaultOfTheServerEndsInTheErrorState) {
    struct Case {
        const char* what;
        QByteArray body;
        int status;
        QByteArray type;
        // The listener takes the request but gives no reply, so only the timeout can end the run.
        bool stall;
        bool logged; // an unreadable reply, posted to the log endpoint
    };
    // What separates the logged cases is whether the reply could be read. The two JSON replies are
    // understood and simply do not report success, so they end in the error without a log post.
    // HTML, a 500 and a timeout are logged.
    const std::vector<Case> cases = {
        {"HTML error page", "<html><body>Fatal error</body></html>", 200, "text/html", false, true},
        {"success 0", R"({"success":0})", 200, "application/json", false, false},
        {"no success", R"({"folder":"0123456789abcdef0123456789abcdef"})", 200, "application/json", false,
         false},
        {"HTTP 500", "<html>500</html>", 500, "text/html", false, true},
        {"stalled", "", 200, "application/json", true, true},
    };
    LoopbackListener listener;
    startAgainst(listener.base());
    makeFilm(3, 12, false, false);
    enableConsole();
    for (const Case& c : cases) {
        listener.setReply(c.body, c.status, c.type);
        listener.setStalling(c.stall);
        // The listener serves all the cases and its list keeps growing, so this is both the old
        // count and the index of this run's first request.
        const std::size_t before = listener.received().size();
        openRenderScreen();
        tap(render()->btnOK);
        ASSERT_TRUE(runUntil([&] { return listener.received().size() > before; }, 10'000)) << c.what;
        if (c.stall) {
            // A few frames pass to show that the run is still waiting; then the test's clock jumps
            // to the timeout, so no real time is spent on it.
            frames(2);
            EXPECT_EQ(render()->renderProject().status, "rendering");
            clock.advance(URLLoad::DEFAULT_TIMEOUT_MS);
        }
        ASSERT_TRUE(runUntil([this] { return finished(); }, 10'000)) << c.what;
        // The first request carries just the temporary user and the action; there is no folder yet
        // to name.
        EXPECT_EQ(listener.received()[before].body, "name=apprender&action=apptmp_project") << c.what;
        // The log post goes to the same host; it carries the reply's text when it could not be read.
        runUntil([&] { return listener.received().size() > before + 1; }, c.logged ? 5'000 : 50);
        // The size is tested first so that the element after this run's request is read only when
        // it exists.
        const bool posted = listener.received().size() > before + 1 &&
                            listener.received()[before + 1].target() == "/swf_log/register.php";
        EXPECT_EQ(posted, c.logged) << c.what;
        // The text is looked for only where there is one and the status is 200; the stalled case
        // has no body, and for the 500 only the fact of the post is checked.
        if (posted && !c.body.isEmpty() && c.status == 200) {
            // A form body writes spaces as plus signs, which QUrlQuery leaves alone, so they are
            // turned back before decoding.
            EXPECT_TRUE(QUrlQuery(QString::fromUtf8(listener.received()[before + 1].body).replace('+', ' '))
                            .queryItemValue("message", QUrl::FullyDecoded)
                            .contains(QString::fromUtf8(c.body)))
                << c.what;
        }
        // One request for the run and, where logged, one for the log. After the first failure
        // neither the sound nor a frame may follow.
        EXPECT_EQ(listener.received().size(), before + (posted ? 2 : 1))
            << c.what << ": nothing later is sent";
        // Also closes the screen with OK, which the next case needs in order to open it again.
        expectErrorState(c.what);
    }
}

TEST_F(RenderVideoTest, AServerThatIsDownEndsInTheErrorState) {
    startWithServer();
    makeFilm(2, 12, false, false);
    // The film is made first; from here on the address is valid but nobody answers, so the first
    // request already fails.
    server->stop();
    openRenderScreen();
    tap(render()->btnOK);
    ASSERT_TRUE(runUntil([this] { return finished(); }, 10'000));
    expectErrorState("server down");
}

// A frame file gone before its turn: the run stops at it; the app put aside and back during a
// run does not disturb it.
TEST_F(RenderVideoTest, AVanishedFrameStopsTheRunAndPuttingTheAppAsideDoesNot) {
    startWithServer();
    makeFilm(6, 12, false, false);
    openRenderScreen();
    tap(render()->btnOK);
    // Waits for the frames to begin, so that the app is put aside in the middle of a run.
    ASSERT_TRUE(runUntil([this] { return render()->renderProject().imgIndex >= 1; }));
    lifecycle.deactivate();
    frames(5);
    lifecycle.activate();
    // Coming back may leave mcLogoAnim on the screen for a while, so the test waits for that to go
    // as well before it taps again.
    ASSERT_TRUE(runUntil([this] { return finished() && !movra()->mcLogoAnim->isVisible(); }))
        << server->operatorLog().toStdString();
    EXPECT_EQ(render()->renderProject().status, "done");
    tap(render()->btnCancel);
    EXPECT_TRUE(browser.opened().empty()) << "Cancel after the film leaves without the page";

    // at() counts from 0, so 3 is the fourth frame. The timeline holds image numbers, and the file
    // is named after that number, not after the frame's place in the film.
    const int fourth = movra()->projectStore().getCurrentProjectTimeline().at(3).toInt();
    ASSERT_TRUE(QFile::remove(storageDir + "/project" + QString::number(projectId) + "/img" +
                              QString::number(fourth) + ".jpg"));
    // Taken again here, so that expectErrorState compares with the list as it stands just before
    // the failing run.
    storedProjects = readStorageFile("projects.json");
    enableConsole();
    openRenderScreen();
    tap(render()->btnOK);
    ASSERT_TRUE(runUntil([this] { return finished(); }));
    EXPECT_TRUE(consoleLines().join("\n").contains("frame file missing"));
    // Frames one to three went out before the missing fourth was reached; nothing stands in for it
    // and later frames are not sent.
    EXPECT_EQ(QDir(server->dataDir() + "/render/" + render()->renderProject().folder + "/frames")
                  .entryList(QDir::Files)
                  .size(),
              3);
    expectErrorState("vanished frame");
}

TEST_F(RenderVideoTest, AOneFrameFilmIsRendered) {
    // The proxy passes everything on to the real server but keeps each request, so the variables
    // can be compared afterwards.
    startWithProxy();
    makeFilm(1, 12, false, false);
    openRenderScreen();
    TextRecorder lines(render());
    tap(render()->btnOK);
    ASSERT_TRUE(runUntil([this] { return finished(); })) << server->operatorLog().toStdString();
    ASSERT_EQ(render()->renderProject().status, "done") << server->operatorLog().toStdString();
    EXPECT_TRUE(lines.lines.contains(tekst("server_render_status_image") + " 1/1"))
        << lines.lines.join("|").toStdString();
    // Every request with exactly its variables, under the temporary user.
    const QString folder = render()->renderProject().folder;
    using Fields = std::map<QString, QString>;
    // The folder comes from the finished run and must be the same in each request after the first.
    // Frames are numbered from 1, and fps is the 12 given to makeFilm. The sound request goes out
    // for a film without sound too, with no variables beyond the folder.
    const std::vector<std::pair<QString, Fields>> rows = {
        {"apptmp_project", {{"name", "apprender"}, {"action", "apptmp_project"}}},
        {"apptmp_sound", {{"name", "apprender"}, {"action", "apptmp_sound"}, {"folder", folder}}},
        {"apptmp_imagesave",
         {{"name", "apprender"}, {"action", "apptmp_imagesave"}, {"folder", folder}, {"imgNum", "1"}}},
        {"apptmp_render",
         {{"name", "apprender"}, {"action", "apptmp_render"}, {"folder", folder}, {"fps", "12"}}},
    };
    for (const auto& [action, fields] : rows) {
        const auto requests = proxy->requests(action);
        // Exactly one of each: with a single frame a second apptmp_imagesave would be a repeat.
        // Asserted, because element 0 is read next.
        ASSERT_EQ(requests.size(), 1u) << action.toStdString();
        EXPECT_EQ(RecordingProxy::fields(requests[0]), fields) << action.toStdString();
    }
    const vidora::test::FilmFacts film = vidora::test::probeFilm(
        server->dataDir() + "/render/" + render()->renderProject().folder + "/film.mp4");
    ASSERT_TRUE(film.error.isEmpty()) << film.error.toStdString();
    EXPECT_EQ(film.frames, 1);
    EXPECT_TRUE(film.hasAudio);
}

// A fault at the sound, at a frame or at the film request: the error on the screen, the film on
// the device as it was, nothing later sent, and the next try makes the film.
TEST_F(RenderVideoTest, AFaultAtALaterRequestLosesNothingAndTheNextTryMakesTheFilm) {
    using Fault = RecordingProxy::Fault;
    struct Case {
        const char* action;
        // Counted from 1 among the requests with this action, so 2 for apptmp_imagesave is the
        // second of the three frames.
        int count;
        Fault fault;
    };
    // The two faults differ in what the server knows. With ServerError the request never gets to
    // it; with CutReply the server has done its work and only half of its answer comes back. The
    // app must recover from both.
    const std::vector<Case> cases = {
        {"apptmp_sound", 1, Fault::ServerError},     {"apptmp_sound", 1, Fault::CutReply},
        {"apptmp_imagesave", 2, Fault::ServerError}, {"apptmp_imagesave", 2, Fault::CutReply},
        {"apptmp_render", 1, Fault::ServerError},    {"apptmp_render", 1, Fault::CutReply},
    };
    startWithProxy();
    makeFilm(3, 6, true, true);
    // Taken once before all the runs, so a loss in any case shows against the untouched film.
    const auto film = filmFiles();
    for (const Case& c : cases) {
        const std::string what = std::string(c.action) + (c.fault == Fault::CutReply ? " cut" : " 500");
        // Also sets the proxy's count back to zero, so requests from earlier cases do not bring
        // the fault forward.
        proxy->failAt(c.action, c.count, c.fault);
        const std::size_t from = proxy->received().size();
        openRenderScreen();
        tap(render()->btnOK);
        ASSERT_TRUE(runUntil([this] { return finished(); })) << what;
        // Leaves time for a request sent after the error to arrive, so that the scan below can
        // catch it.
        runUntil([] { return false; }, 100);
        int seen = 0;
        bool after = false;
        for (std::size_t i = from; i < proxy->received().size(); ++i) {
            const auto& request = proxy->received()[i];
            // Tested before the flag is set, so the faulted request itself is not held against the
            // run. For the second frame, the project, the sound and frame one pass freely, frame
            // two sets the flag, and from then on only log posts are allowed.
            if (after) {
                EXPECT_EQ(request.target(), "/swf_log/register.php") << what << ": nothing later is sent";
            }
            // seen goes up only when the action matches, the same way the proxy counts, so both
            // point at the same request.
            if (RecordingProxy::action(request) == c.action && ++seen == c.count) after = true;
        }
        // Without this a run that failed before reaching the chosen request would pass the loop
        // unnoticed.
        EXPECT_TRUE(after) << what;
        EXPECT_EQ(lostFiles(film), QStringList()) << what;
        expectErrorState(what);

        // The fault must be gone before the retry, which goes through the same proxy.
        proxy->clearFault();
        openRenderScreen();
        tap(render()->btnOK);
        ASSERT_TRUE(runUntil([this] { return finished(); })) << what;
        ASSERT_EQ(render()->renderProject().status, "done") << what << server->operatorLog().toStdString();
        // Three frames as in makeFilm: nothing from the failed run may be missing from the new
        // film or added to it.
        EXPECT_EQ(vidora::test::probeFilm(server->dataDir() + "/render/" + render()->renderProject().folder +
                                          "/film.mp4")
                      .frames,
                  3)
            << what;
        // Leaves with Cancel because OK would open the download page, and expectErrorState in the
        // next case expects that no page has been opened.
        tap(render()->btnCancel);
    }
}
