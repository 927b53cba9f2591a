/*
 * Follows the studio from its logo to the start page and through later changes of the
 * application's state. The end of the logo or a tap on it completes start-up, and only then are
 * the projects read and the start page opened behind the wait overlay. Deactivation rewinds and
 * freezes the logo, activation plays it; once start-up is complete, the same events only cover and
 * uncover the screen. The last tests check that errors are reported without stopping the studio,
 * and how the system's name is chosen.
 */
#include "ui/StudioFixture.h"

#include "features/overlays/WaitOverlay.h"
#include "global/DebugExtended.h"
#include "movra/Movra.h"
#include "movra/MovraIntro.h"
#include "platform/Clip.h"
#include "platform/EventGuard.h"
#include "platform/Lifecycle.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>

#include <algorithm>
#include <stdexcept>

using StartupTest = StudioFixture;

TEST_F(StartupTest, FirstStartPlaysTheLogoThenReadsProjectsAndOpensTheStartPage) {
    // Must be in place before start-up completes, when the store reads it.
    writeStorageFile("projects.json", R"([{"id":1,"fps":12,"title":"Kat","bgtrackID":0,"timeline":[]}])");
    start();
    Movra* m = movra();
    EXPECT_FALSE(m->mcDebug->enable());
    EXPECT_FALSE(m->mcClickScreener->isVisible());
    EXPECT_FALSE(m->mcClickScreener2->isVisible());
    EXPECT_EQ(m->mcDebug->LOG_URL, "http://127.0.0.1:8377/swf_log/register.php");
    EXPECT_TRUE(m->mcLogoAnim->isVisible());
    EXPECT_TRUE(m->mcLogoAnim->playing());
    EXPECT_EQ(m->currentSystem(), "unknown");
    // The settings are written at first start, before the texts are used.
    const QJsonObject settings = QJsonDocument::fromJson(readStorageFile("settings.json")).object();
    EXPECT_EQ(settings.value("language").toString(), "da");
    EXPECT_EQ(m->localText().getTekst("wait_text"), "Vent venligst...");
    EXPECT_TRUE(m->projectStore().getProjects().isEmpty()); // read only when start-up completes

    const int total = m->mcLogoAnim->totalFrames();
    // The clip starts on frame 1, so its last frame is reached after total - 1 steps. This stops
    // one step short: a clip of 10 frames would stand on 9 here.
    frames(total - 2);
    EXPECT_FALSE(m->startupComplete());
    frames(1);
    EXPECT_TRUE(m->startupComplete());
    EXPECT_FALSE(m->mcLogoAnim->isVisible());
    EXPECT_EQ(m->projectStore().getProjects().size(), 1);
    // The page is switched at once, but the overlay hides it for the next 36 frames.
    EXPECT_EQ(m->currentPage(), Movra::Page::Intro);
    EXPECT_TRUE(m->waitOverlay().shown());
    frames(36);
    EXPECT_TRUE(m->mcIntro->isVisible());
    EXPECT_FALSE(m->waitOverlay().shown());
}

TEST_F(StartupTest, ActivateDuringTheLogoMakesItTappableAndATapCompletesStartUp) {
    start();
    Movra* m = movra();
    frames(40);
    lifecycle.activate();
    // Activation starts the logo over: the 40 frames already played do not count.
    EXPECT_EQ(m->mcLogoAnim->currentFrame(), 1);
    EXPECT_TRUE(m->mcLogoAnim->playing());
    frames(5);
    tap(m->mcLogoAnim);
    EXPECT_TRUE(m->startupComplete());
    EXPECT_FALSE(m->mcLogoAnim->isVisible());
    frames(36);
    EXPECT_TRUE(m->mcIntro->isVisible());
}

TEST_F(StartupTest, InactiveFreezesTheLogoUntilATapOrALaterActivate) {
    // Each way out of the frozen state gets its own studio, which host.reset() ends at the foot of
    // the loop.
    for (bool byTap : {true, false}) {
        SCOPED_TRACE(byTap ? "tap" : "activate");
        start();
        Movra* m = movra();
        frames(30);
        lifecycle.deactivate();
        EXPECT_EQ(m->mcLogoAnim->currentFrame(), 1);
        EXPECT_FALSE(m->mcLogoAnim->playing());
        // Time alone must not complete start-up while the logo is frozen.
        frames(400);
        EXPECT_FALSE(m->startupComplete());
        if (byTap) {
            tap(m->mcLogoAnim);
        } else {
            lifecycle.activate();
            // The activation has put the clip on frame 1, so a full length of frames is enough to
            // reach its end.
            frames(m->mcLogoAnim->totalFrames());
        }
        EXPECT_TRUE(m->startupComplete());
        EXPECT_FALSE(m->mcLogoAnim->isVisible());
        host.reset();
    }
}

TEST_F(StartupTest, LaterLifecycleEventsCoverAndUncoverTheScreenWithoutRestarting) {
    startToIntro();
    Movra* m = movra();
    // Counted from after the first start-up, so the logo's second run must leave it at 0.
    int completions = 0;
    QObject::connect(m, &Movra::startupCompleted, [&] { ++completions; });
    lifecycle.deactivate();
    EXPECT_TRUE(m->mcLogoAnim->isVisible());
    EXPECT_FALSE(m->mcLogoAnim->playing());
    lifecycle.activate();
    EXPECT_TRUE(m->mcLogoAnim->playing());
    frames(m->mcLogoAnim->totalFrames());
    EXPECT_FALSE(m->mcLogoAnim->isVisible());
    // Rewound when hidden, ready for the next cover.
    EXPECT_EQ(m->mcLogoAnim->currentFrame(), 1);
    EXPECT_EQ(completions, 0);
    // A tap on the hidden overlay does nothing now.
    EXPECT_FALSE(m->pointer().hasListener(m->mcLogoAnim, PointerKind::Release));
}

TEST_F(StartupTest, OnADesktopTheLogoCoversAHiddenWindowButNotALostFocus) {
    startToIntro();
    Movra* m = movra();
    QQuickWindow* window = host->window();
    lifecycle.watch(qGuiApp, window);
    window->show();
    // Delivers the window's show event first, so the focus changes below meet a window that is
    // visible.
    QCoreApplication::processEvents();
    // Another window or a system dialog takes the focus, and a click brings it back.
    const Qt::ApplicationState focusChanges[] = {Qt::ApplicationInactive, Qt::ApplicationActive,
                                                 Qt::ApplicationInactive};
    // With the window visible, neither losing nor regaining the focus may bring up the logo or
    // make it tappable.
    for (Qt::ApplicationState state : focusChanges) {
        lifecycle.forwardApplicationState(state);
        EXPECT_FALSE(m->mcLogoAnim->isVisible()) << state;
        EXPECT_FALSE(m->pointer().hasListener(m->mcLogoAnim, PointerKind::Release)) << state;
    }
    // Back to active, so that what follows is caused by hiding the window and not by a lost focus.
    lifecycle.forwardApplicationState(Qt::ApplicationActive);
    window->hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m->mcLogoAnim->isVisible());
    EXPECT_FALSE(m->mcLogoAnim->playing());
    window->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m->mcLogoAnim->playing());
    frames(m->mcLogoAnim->totalFrames());
    EXPECT_FALSE(m->mcLogoAnim->isVisible());
    window->hide();
}

TEST_F(StartupTest, AnErrorThatEscapesItsHandlerIsReportedAndTheStudioRunsOn) {
    startToIntro();
    enableConsole();
    int after = 0;
    movra()->addFrameListener([] { throw std::runtime_error("disk on fire"); });
    // Added after the throwing listener, so it shows that the rest of the same frame's listeners
    // still run.
    movra()->addFrameListener([&] { ++after; });
    frames(1);
    EXPECT_EQ(after, 1);
    // The whole line is compared: the fixed prefix, then the exception's what().
    EXPECT_TRUE(consoleLines().contains("[Tarn] onUncaughtError disk on fire"));
}

TEST_F(StartupTest, AnUnwritableSettingsFileNeitherStopsStartUpNorGoesUnreported) {
    // A folder where settings.json should be: every write of the file fails.
    writeStorageFile("settings.json/keep", "x");
    startToIntro();
    Movra* m = movra();
    // The defaults serve from memory although the file could not be written.
    EXPECT_EQ(m->settings().getLanguage(), "da");
    EXPECT_EQ(m->localText().getTekst("wait_text"), "Vent venligst...");
    enableConsole();
    // The console was off during start-up, so a new write is forced here. EventGuard::run reports
    // the error as it would for an event handler; without it the exception would end the test.
    EventGuard::run([m] { m->settings().clearLogin(); });
    const QStringList lines = consoleLines();
    // Only the start of the line and the file's name are checked, as the text between depends on
    // the storage path and the system.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith("[Tarn] onUncaughtError ") && l.contains("settings.json");
    })) << lines.join('\n').toStdString();
    // The failed writes must not have removed or replaced the folder.
    EXPECT_EQ(readStorageFile("settings.json/keep"), "x");
}

// Rows with two possible answers fix the order of the rules: "Mac OS X (Windows-like)" is osx, not
// windows, and "Linux 6.1" stays android although "darwin" contains "win". "Debian GNU/Linux 12"
// is unknown, so having Linux somewhere in the name is not enough.
TEST(SystemType, FirstMatchingRuleWins) {
    struct Case {
        const char* os;
        const char* version;
        const char* type;
    } cases[] = {
        {"Mac OS 14.2", "Qt 6.4.2", "osx"},          {"Linux 6.1", "Android 14", "android"},
        {"iPadOS 17", "Qt 6.4.2", "ipad"},           {"iPhone OS 17", "Qt 6.4.2", "iphone"},
        {"Windows 11", "Qt 6.4.2", "windows"},       {"Debian GNU/Linux 12", "Qt 6.4.2", "unknown"},
        {"Linux 6.1", "darwin and more", "android"}, {"Mac OS X (Windows-like)", "", "osx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Movra::getOS(c.os, c.version), c.type) << c.os;
}
