/*
 * Plays the start page's film for real and follows it through starting, pausing, resuming, ending,
 * leaving the page, the native surface and a missing film file. Each test sets up what it needs,
 * opens the page with startToIntro() and then waits with playUntil(), because playback runs in
 * real time and its state arrives some frames after the action that caused it. What the button
 * shows is compared with what the film reports, since the two must agree after every tap.
 */
#include "core/TestApp.h"
#include "ui/StudioFixture.h"

#include "global/ButtonTouch.h"
#include "movra/Movra.h"
#include "movra/MovraIntro.h"
#include "platform/NativeVideoSurface.h"
#include "platform/VideoView.h"

#include <QDir>
#include <QFile>

// The intro film on the start page, played for real from the shipped files.
class IntroFilmTest : public StudioFixture {
protected:
    // The limit holds for one wait, not for a whole test. The film lasts about 6 seconds, so even
    // a wait for it to play out fits well within 20.
    static constexpr int BOUND_MS = 20'000;

    MovraIntro* intro() { return movra()->mcIntro; }
    UtilFilmPlayer* film() { return intro()->film(); }
    ButtonTouch* btnPlay() { return intro()->btnPlay; }
    // Display frames while real playback runs, until pred holds (bounded).
    bool playUntil(const std::function<bool()>& pred) {
        return vidora::test::waitFor(
            [&] {
                // Drawn before the predicate is asked, so even a condition that already holds
                // costs one frame.
                frames(1);
                return pred();
            },
            BOUND_MS);
    }
    bool playing() { return film()->stat() == "playing"; }
};

TEST_F(IntroFilmTest, TheStartPagePlaysTheFilmInItsFrameWithThePlayButton) {
    startToIntro();
    ASSERT_NE(film()->vidPlayer(), nullptr);
    EXPECT_FALSE(film()->nativeVideoAvailable());
    EXPECT_TRUE(film()->vidPlayer()->URL.endsWith("video/intro.f4v"));
    EXPECT_EQ(intro()->myRect, QRect(42, 84, 548, 308));
    ASSERT_TRUE(playUntil([&] { return btnPlay()->isVisible(); })) << film()->stat().toStdString();
    EXPECT_EQ(btnPlay()->state(), "active");
    // The time is checked as well as the state: "playing" alone would also hold for a film that
    // stands still on its first picture.
    ASSERT_TRUE(playUntil([&] { return playing() && film()->time() > 0.3; }));
    VideoView* view = film()->vidPlayer()->view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->parentItem(), intro()->mcVideoContainer);
    // The view has the size of the frame on the page, while currentFrame() has the film's own
    // size. 1024x576 scaled to a width of 548 is 308.25 high, so the film fills the frame without
    // visible borders.
    EXPECT_EQ(view->size(), QSizeF(548, 308));
    ASSERT_TRUE(playUntil([&] { return view->framesShown() > 0; }));
    EXPECT_EQ(view->currentFrame().size(), QSize(1024, 576));
    EXPECT_NEAR(film()->duration(), 6.0, 0.2);
}

TEST_F(IntroFilmTest, ThePlayButtonPausesResumesAndAfterTheEndPlaysFromTheStart) {
    startToIntro();
    ASSERT_TRUE(playUntil([&] { return playing(); }));
    tap(btnPlay());
    EXPECT_EQ(btnPlay()->state(), "inactive");
    // The button changes with the tap, but the player reports its pause in its own time, so only
    // the film's state is waited for.
    ASSERT_TRUE(playUntil([&] { return film()->stat() == "paused"; }));
    tap(btnPlay());
    EXPECT_EQ(btnPlay()->state(), "active");
    ASSERT_TRUE(playUntil([&] { return playing(); }));
    // Towards the end, to see it end.
    film()->seek(0.9);
    ASSERT_TRUE(playUntil([&] { return film()->stat() == "stopped"; }));
    EXPECT_EQ(btnPlay()->state(), "inactive");
    tap(btnPlay());
    EXPECT_EQ(btnPlay()->state(), "active");
    ASSERT_TRUE(playUntil([&] { return playing(); }));
    // The film had just ended at about 6 seconds. A time below 2 shows that it went back to the
    // start, and leaves room for what was played before the check.
    EXPECT_LT(film()->time(), 2.0);
}

TEST_F(IntroFilmTest, LeavingTheStartPageStopsTheFilmAndFreesThePlayer) {
    startToIntro();
    ASSERT_TRUE(playUntil([&] { return playing(); }));
    tap(intro()->btnInspiration);
    EXPECT_FALSE(intro()->isVisible());
    // The film object outlives its player: vidPlayer() becomes null while stat() can still be
    // asked and answers "notReady".
    EXPECT_EQ(film()->vidPlayer(), nullptr);
    EXPECT_EQ(film()->stat(), "notReady");
    EXPECT_TRUE(intro()->mcVideoContainer->findChildren<VideoView*>().isEmpty());
}

TEST_F(IntroFilmTest, OnTheNativeSurfaceTheFilmPlaysBeneathTheOpenedPage) {
    // Must come before startToIntro(), since the opening page picks the player. Without it the
    // film uses the stream player, as the first test shows.
    video.setNativeSurfaceAvailable(true);
    startToIntro();
    ASSERT_TRUE(film()->nativeVideoAvailable());
    StreamVideoNative* player = film()->nativePlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->url().endsWith("video/intro.mp4"));
    EXPECT_FALSE(intro()->mcVideoContainer->isVisible());
    // The hole is the film's own shape fitted into the page's frame, so the expected value comes
    // from the same function and not from myRect itself.
    const QRect expected = StreamVideoNative::getVideoRect(1024, 576, intro()->myRect);
    EXPECT_EQ(movra()->property("videoHole").toRectF(), QRectF(expected));
    EXPECT_EQ(btnPlay()->state(), "active");
    ASSERT_TRUE(playUntil([&] { return btnPlay()->isVisible() && playing(); }))
        << film()->stat().toStdString() << " visible " << btnPlay()->isVisible() << " status "
        << int(player->inst()->status()) << " state " << int(player->inst()->state()) << " t "
        << player->time();
    // Fetched while the player exists and read again after nativePlayer() has become null, so the
    // view has to outlive the player.
    VideoView* surface = player->surface()->view();
    EXPECT_TRUE(surface->isVisible());
    // The view is a sibling of the root and not a child, which lets it lie beneath the whole page
    // and show through the hole.
    EXPECT_EQ(surface->parentItem(), movra()->parentItem());
    ASSERT_TRUE(playUntil([&] { return surface->framesShown() > 0; }));

    tap(btnPlay());
    EXPECT_EQ(btnPlay()->state(), "inactive");
    ASSERT_TRUE(playUntil([&] { return film()->stat() == "paused"; }))
        << film()->stat().toStdString() << " " << btnPlay()->state().toStdString();
    tap(btnPlay());
    ASSERT_TRUE(playUntil([&] { return playing(); }));

    tap(intro()->btnInspiration);
    EXPECT_EQ(film()->nativePlayer(), nullptr);
    EXPECT_FALSE(surface->isVisible());
    EXPECT_TRUE(movra()->property("videoHole").toRectF().isEmpty());
}

TEST_F(IntroFilmTest, WithoutTheFilmFileThePlayButtonStaysHiddenAndThePageWorks) {
    // The shipped assets without their video folder.
    const QString assets = vidora::test::freshDir("assets-without-video");
    // Only these two folders are linked, so the path to the film leads nowhere while texts and
    // sounds are still found.
    for (const QString& folder : {QStringLiteral("json"), QStringLiteral("sounds")})
        QFile::link(QStringLiteral(VIDORA_ASSETS_DIR) + "/" + folder, assets + "/" + folder);
    // Replaced before the start, so that the page looks for its files in the reduced assets.
    platform = makePlatform(storageDir, assets);
    startToIntro();
    ASSERT_TRUE(playUntil([&] { return film()->stat() == "connectionError"; }));
    frames(30);
    EXPECT_FALSE(btnPlay()->isVisible());
    // A tap where the hidden button lies must change nothing; the next tap shows that the page
    // still answers.
    tap(btnPlay());
    tap(intro()->btnInspiration);
    frames(40);
    EXPECT_EQ(movra()->currentPage(), Movra::Page::Inspiration);
}
