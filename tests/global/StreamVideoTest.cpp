/*
 * Plays a short generated film through StreamVideo and StreamVideoNative and checks what a caller
 * can observe: status text, position, byte counts, views and signals. One fixture supplies the
 * application, the film and a bare container item; the native fixture adds a stage inside a layer.
 * Playback runs asynchronously, so the tests act and then poll with waitFor before they read the
 * next state. Broken, cut or missing films must end in an error or a stop, not in playing. The
 * last test is plain arithmetic on rectangles and needs no player.
 */
#include "global/StreamVideo.h"
#include "core/TestApp.h"
#include "core/TestFilm.h"
#include "global/StreamVideoNative.h"
#include "platform/NativeVideoSurface.h"
#include "platform/Stage.h"
#include "platform/VideoService.h"
#include "platform/VideoView.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QQuickItem>
#include <QUrl>

#include <vector>

using vidora::test::waitFor;

namespace {

// Real playback can be slow on a loaded machine; every wait is bounded, nothing asserts on time.
constexpr int BOUND_MS = 20'000;

class StreamVideoTest : public ::testing::Test {
protected:
    // The application must exist before the film and the items are used. A failed ASSERT here
    // makes googletest skip the test body, so the tests can rely on a non-empty film and url.
    void SetUp() override {
        vidora::test::ensureApp();
        film = vidora::test::testFilm();
        ASSERT_FALSE(film.isEmpty()) << "ffmpeg could not make the test film";
        url = QUrl::fromLocalFile(film).toString();
        container.setSize({320, 180});
    }
    // The method is const but the player needs a mutable parent item, hence the const_cast; the
    // container itself is not a const object, so writing through the pointer is allowed.
    StreamVideo::Options options(const QString& address) const {
        StreamVideo::Options o;
        o.url = address;
        o.container = const_cast<QQuickItem*>(&container);
        o.wi = 320;
        o.he = 180;
        return o;
    }

    // A player is a local of the test body, so it is destroyed before these members. That order
    // matters because it holds a reference to video and puts its view into container.
    VideoServiceQt video{false};
    QQuickItem container;
    QString film;
    QString url;
};

// Without init() there is no inner player, so play, seek and remove must do nothing and leave the
// status as it was.
TEST_F(StreamVideoTest, WithoutAnAddressIsNotReadyAndAnswersZero) {
    StreamVideo player(video);
    EXPECT_EQ(player.stat(), "notReady");
    EXPECT_EQ(player.time(), 0);
    EXPECT_EQ(player.bytLoaded(), 0);
    EXPECT_EQ(player.bytTotal(), 0);
    EXPECT_EQ(player.inst(), nullptr);
    player.play();
    player.seek(0.5);
    player.remove();
    EXPECT_EQ(player.stat(), "notReady");
}

TEST_F(StreamVideoTest, PlaysAFilePausesSeeksEndsAndIsRemoved) {
    StreamVideo player(video);
    int ready = 0, rewound = 0;
    // Connected before init(), so that a signal sent early is still counted.
    QObject::connect(&player, &StreamVideo::ready, [&] { ++ready; });
    QObject::connect(&player, &StreamVideo::autoRewound, [&] { ++rewound; });
    player.init(options(url));
    // No wait here: init() must create the inner player before it returns, even though the film is
    // not loaded yet.
    ASSERT_NE(player.inst(), nullptr);
    ASSERT_TRUE(waitFor([&] { return ready == 1; }, BOUND_MS)) << player.stat().toStdString();
    EXPECT_EQ(player.stat(), "stopped");
    EXPECT_EQ(player.bytTotal(), double(QFile(film).size()));
    EXPECT_EQ(player.bytLoaded(), player.bytTotal());
    // The duration may become known later than ready, so it is polled with a loose bound first and
    // then compared closely.
    EXPECT_TRUE(waitFor([&] { return player.duration() > 1.5; }, BOUND_MS));
    EXPECT_NEAR(player.duration(), 2.0, 0.2);

    player.play();
    // The status alone could change before anything moves; a position beyond 0.2 s shows that
    // playback advances.
    EXPECT_TRUE(waitFor([&] { return player.stat() == "playing" && player.time() > 0.2; }, BOUND_MS));
    EXPECT_TRUE(waitFor([&] { return player.view() && player.view()->framesShown() > 2; }, BOUND_MS));
    const QImage frame = player.view()->currentFrame();
    EXPECT_EQ(frame.size(), QSize(320, 180));

    player.pause();
    EXPECT_TRUE(waitFor([&] { return player.stat() == "paused"; }, BOUND_MS));
    // seek() takes a fraction of the film, not seconds: 0.5 of about 2 s is 1 s, so a time between
    // about 0.9 and 1.1 passes. Seeking while paused keeps the position still during the polling.
    player.seek(0.5);
    EXPECT_TRUE(waitFor([&] { return std::abs(player.time() - player.duration() / 2) < 0.1; }, BOUND_MS))
        << player.time();
    player.play();
    EXPECT_TRUE(waitFor([&] { return player.stat() == "playing"; }, BOUND_MS));
    // About one second is left after the seek. Reaching the end must signal autoRewound once and
    // already show "stopped" by then.
    EXPECT_TRUE(waitFor([&] { return rewound == 1; }, BOUND_MS));
    EXPECT_EQ(player.stat(), "stopped");

    // A QPointer becomes null when its object is destroyed. Nothing runs the event loop between
    // remove() and the check, so the view must be deleted inside remove(), not later.
    QPointer<VideoView> view = player.view();
    player.remove();
    EXPECT_EQ(player.inst(), nullptr);
    EXPECT_TRUE(view.isNull());
    EXPECT_TRUE(container.childItems().isEmpty());
    EXPECT_EQ(player.stat(), "notReady");
}

TEST_F(StreamVideoTest, ANewInitReplacesThePlayer) {
    StreamVideo player(video);
    player.init(options(url));
    // Kept as an address to compare with and not dereferenced, because the second init() may
    // destroy the object. The child count of 1 then shows that the old view has left the
    // container.
    VideoPlayer* first = player.inst();
    player.init(options(url));
    EXPECT_NE(player.inst(), first);
    EXPECT_EQ(container.childItems().size(), 1);
}

// One way to spoil a film: the function gets the good bytes and returns those to write. A null
// array, as opposed to an empty one, means that no file is written. It is a plain function
// pointer, so the lambdas in the table can't capture.
struct BadFilm {
    const char* name;
    QByteArray (*bytes)(const QByteArray& good);
};

class StreamVideoBadFilm : public StreamVideoTest, public ::testing::WithParamInterface<BadFilm> {};

TEST_P(StreamVideoBadFilm, NeverReportsReadyAndSaysConnectionError) {
    QString address = QUrl::fromLocalFile(vidora::test::freshDir("bad") + "/film.mp4").toString();
    QFile good(film);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = GetParam().bytes(good.readAll());
    if (!bytes.isNull()) {
        // The file object ends with this block, which flushes and closes it before the player
        // opens the address.
        QFile out(QUrl(address).toLocalFile());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    StreamVideo player(video);
    int ready = 0;
    QObject::connect(&player, &StreamVideo::ready, [&] { ++ready; });
    player.init(options(address));
    EXPECT_TRUE(waitFor([&] { return player.stat() == "connectionError"; }, BOUND_MS))
        << player.stat().toStdString();
    EXPECT_EQ(ready, 0);
    // A failed player must also refuse a later play().
    player.play();
    EXPECT_NE(player.stat(), "playing");
    player.remove();
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores. The "header" case keeps the first 200 bytes, a file that starts correctly but
// breaks off.
INSTANTIATE_TEST_SUITE_P(
    Films, StreamVideoBadFilm,
    ::testing::Values(BadFilm{"missing", [](const QByteArray&) { return QByteArray(); }},
                      BadFilm{"text", [](const QByteArray&) { return QByteArray("<html>no film</html>"); }},
                      BadFilm{"header", [](const QByteArray& g) { return g.left(200); }}),
    [](const auto& film) { return std::string(film.param.name); });

// Half a film may fail at loading, fail during playback or play to an early end. The test accepts
// these outcomes and rejects a player that stays in "playing".
TEST_F(StreamVideoTest, AFilmCutInHalfEndsOrFailsButNeverKeepsPlaying) {
    QFile good(film);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QString path = vidora::test::freshDir("half") + "/film.mp4";
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(good.readAll().left(good.size() / 2));
    // Closed by hand because the object lives until the end of the test; otherwise the last bytes
    // could still be buffered when the player reads the file.
    out.close();
    StreamVideo player(video);
    int ready = 0, rewound = 0;
    QObject::connect(&player, &StreamVideo::ready, [&] { ++ready; });
    QObject::connect(&player, &StreamVideo::autoRewound, [&] { ++rewound; });
    player.init(options(QUrl::fromLocalFile(path).toString()));
    // If loading has already failed, the second wait below returns at once, so both outcomes share
    // the same path.
    ASSERT_TRUE(waitFor([&] { return ready == 1 || player.stat() == "connectionError"; }, BOUND_MS));
    player.play();
    EXPECT_TRUE(waitFor([&] { return rewound == 1 || player.stat() == "connectionError"; }, BOUND_MS))
        << player.stat().toStdString();
    EXPECT_NE(player.stat(), "playing");
}

// The native-surface player, on a root stage inside a layer item as in a window.
class StreamVideoNativeTest : public StreamVideoTest {
protected:
    // Putting root into a layer gives the native view a place beside the stage, where it can lie
    // behind it.
    void SetUp() override {
        StreamVideoTest::SetUp();
        layer.setSize({1024, 576});
        root.setParentItem(&layer);
        root.setSize({1024, 576});
    }
    QQuickItem layer;
    Stage root;
};

TEST_F(StreamVideoNativeTest, PlaysReportsEndsAndPlaysAgainFromTheStart) {
    StreamVideoNative player(video, &root);
    std::vector<StreamVideoNative::StreamStatus> reports;
    QObject::connect(&player, &StreamVideoNative::netStatus, [&](auto s) { reports.push_back(s); });
    // Counts over the whole test, not since the last call, which is why the second start is
    // awaited as PlayStart == 2.
    auto reported = [&](StreamVideoNative::StreamStatus s) {
        return std::count(reports.begin(), reports.end(), s);
    };
    using S = StreamVideoNative::StreamStatus;

    player.init(url, QRect(10, 20, 320, 180));
    EXPECT_EQ(player.stat(), "stopped");
    ASSERT_NE(player.surface(), nullptr);
    // The stage learns the video rectangle through its videoHole property. The view is a sibling
    // of the stage with a lower z, so it is drawn behind it at the same position.
    EXPECT_EQ(root.property("videoHole").toRectF(), QRectF(10, 20, 320, 180));
    VideoView* view = player.surface()->view();
    EXPECT_EQ(view->parentItem(), &layer);
    EXPECT_LT(view->z(), root.z());
    EXPECT_EQ(view->position(), QPointF(10, 20));

    player.play();
    ASSERT_TRUE(waitFor([&] { return reported(S::PlayStart) == 1; }, BOUND_MS));
    EXPECT_EQ(player.stat(), "playing");
    EXPECT_TRUE(waitFor([&] { return player.time() > 0.2 && view->framesShown() > 2; }, BOUND_MS));
    EXPECT_NEAR(player.duration(), 2.0, 0.2);
    EXPECT_EQ(player.bytTotal(), double(QFile(film).size()));

    player.pause();
    ASSERT_TRUE(waitFor([&] { return reported(S::PauseNotify) == 1; }, BOUND_MS));
    EXPECT_EQ(player.stat(), "paused");
    player.seek(0.5);
    EXPECT_TRUE(waitFor([&] { return std::abs(player.time() - player.duration() / 2) < 0.1; }, BOUND_MS));
    player.resume();
    ASSERT_TRUE(waitFor([&] { return reported(S::UnpauseNotify) == 1; }, BOUND_MS));
    EXPECT_EQ(player.stat(), "playing");

    ASSERT_TRUE(waitFor([&] { return reported(S::PlayStop) == 1; }, BOUND_MS));
    EXPECT_EQ(player.stat(), "stopped");
    // The end of the film keeps the inner player, so play() can start again without another
    // init().
    ASSERT_NE(player.inst(), nullptr);

    player.play();
    ASSERT_TRUE(waitFor([&] { return reported(S::PlayStart) == 2; }, BOUND_MS));
    // A restart that resumed at the end would be near 2 s; a time below 0.5 shows that it began at
    // the start.
    EXPECT_LT(player.time(), 0.5);
    EXPECT_EQ(player.stat(), "playing");

    // Unlike StreamVideo, this player goes back to "stopped" rather than "notReady", and its view
    // is hidden, not deleted: view is still dereferenced below. The hole must be emptied too.
    player.remove();
    EXPECT_EQ(player.inst(), nullptr);
    EXPECT_EQ(player.stat(), "stopped");
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(root.property("videoHole").toRectF().isEmpty());
    EXPECT_EQ(player.time(), 0);
}

TEST_F(StreamVideoNativeTest, AMissingFilmReportsFailureAndKeepsTheState) {
    StreamVideoNative player(video, &root);
    int failed = 0;
    // Adds 1 for PlayFailed and 0 for other reports.
    QObject::connect(&player, &StreamVideoNative::netStatus,
                     [&](auto s) { failed += s == StreamVideoNative::StreamStatus::PlayFailed; });
    player.init(QUrl::fromLocalFile(vidora::test::freshDir("none") + "/none.mp4").toString(),
                QRect(0, 0, 100, 100));
    player.play();
    EXPECT_TRUE(waitFor([&] { return failed == 1; }, BOUND_MS));
    EXPECT_EQ(player.stat(), "stopped");
}

TEST(StreamVideoNativeRect, FitsAndCentres) {
    struct Case {
        int vw, vh;
        QRect display, expected;
    };
    // The smaller of the two scales wins. 1024x576 into 800x600 gives 800x450, centred at y = (600
    // - 450) / 2 = 75. Sizes are rounded first and the offset is taken from the rounded size,
    // halves upward: into 1000x300 the width is 533.3, so 533, and x = 467 / 2 = 233.5, so 234. An
    // empty display gives an empty rectangle.
    const std::vector<Case> cases = {
        {1024, 576, {0, 0, 800, 600}, {0, 75, 800, 450}},
        {1024, 576, {10, 20, 1024, 576}, {10, 20, 1024, 576}},
        {1024, 576, {0, 0, 1024, 768}, {0, 96, 1024, 576}},
        {1024, 576, {36, 78, 560, 315}, {36, 78, 560, 315}},
        {1024, 576, {0, 0, 1000, 300}, {234, 0, 533, 300}},
        {640, 480, {5, 5, 333, 333}, {5, 47, 333, 250}},
        {1, 1, {0, 0, 3, 2}, {1, 0, 2, 2}},
        {1024, 576, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StreamVideoNative::getVideoRect(c.vw, c.vh, c.display), c.expected)
            << c.vw << "x" << c.vh << " into " << c.display.x() << "," << c.display.y() << " "
            << c.display.width() << "x" << c.display.height();
}

} // namespace
