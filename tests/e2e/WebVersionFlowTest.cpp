// A film exported by the studio, then found, played, edited, downloaded and left in the web version
// of the same server, in Debian's chromium (the browser steps are server/tests/browser/filmFlow.mjs).
#include "ExportFixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

// The studio half runs here in C++ and the browser half in a Node script; they meet only through
// environment variables and the script's exit code.
class WebVersionFlowTest : public ExportFixture {};

TEST_F(WebVersionFlowTest, AFilmExportedByTheStudioIsHandledInTheBrowser) {
    constexpr int kFrames = 8;
    constexpr int kFps = 6;
    const QString name = QStringLiteral("Maja");
    const QString password = QStringLiteral("mit hemmelige ord 5");
    startWithServer();
    // The account is created first because exportAs below uses the same name and password.
    ASSERT_TRUE(
        ask({{"name", name}, {"password", password}, {"email", "maja@example.org"}, {"action", "create"}})
            .value("success")
            .toBool());
    makeFilm(kFrames, kFps, true, true);
    ASSERT_TRUE(exportAs(name, password)) << server->operatorLog().toStdString();
    // The export must be done before its projectID can be handed to the script.
    ASSERT_EQ(exporter()->exportProject().status, "done") << server->operatorLog().toStdString();

    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // setProcessEnvironment replaces the whole environment, so the system's variables are copied
    // in first and the script's own added.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The account's password goes in the environment only: no command line, no address, no log.
    environment.insert("VIDORA_WEB_BASE", server->base());
    environment.insert("VIDORA_WEB_NAME", name);
    environment.insert("VIDORA_WEB_PASSWORD", password);
    environment.insert("VIDORA_WEB_PROJECT", QString::number(exporter()->exportProject().projectID));
    environment.insert("VIDORA_WEB_TITLE", movra()->projectStore().getCurrentProjectTitle());
    environment.insert("VIDORA_WEB_FRAMES", QString::number(kFrames));
    environment.insert("VIDORA_WEB_FPS", QString::number(kFps));
    environment.insert("VIDORA_WEB_WORK", work.path());
    QProcess puppeteer;
    puppeteer.setProcessEnvironment(environment);
    // Standard error joins standard output, so the one readAll below gives both to the failure
    // messages.
    puppeteer.setProcessChannelMode(QProcess::MergedChannels);
    puppeteer.start("node", {QStringLiteral(VIDORA_SOURCE_DIR "/server/tests/browser/exportedFilm.mjs")});
    ASSERT_TRUE(puppeteer.waitForStarted(10'000)) << "node: " << puppeteer.errorString().toStdString();
    // After four minutes without an end, the output so far is read and the process killed before
    // the assertion, because a failed ASSERT returns at once.
    const bool ended = puppeteer.waitForFinished(240'000);
    const std::string output = puppeteer.readAll().toStdString();
    if (!ended) puppeteer.kill();
    ASSERT_TRUE(ended) << output;
    // The exit code means something only after a normal exit, so a crash is told apart first.
    EXPECT_EQ(puppeteer.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(puppeteer.exitCode(), 0) << output;
    EXPECT_FALSE(server->operatorLog().contains(password)) << "the password is never logged";
}
