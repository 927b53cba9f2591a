/*
 * Takes the film player from filling its buffer, through one frame per tick, to closing, with
 * frames that are missing, late or of another size. The usual order is film, which stores the
 * project and opens it, then openAndBuffer, which waits for the ready callback, then play, which
 * starts the ticks. After that untilShown and untilDone step the manual clock until replayIndex or
 * the done callback tells that the point is reached. The callbacks write their counts and times to
 * the fixture, where the tests read them.
 */
#include "ui/StudioFixture.h"

#include "features/overlays/LoadQueue.h"
#include "global/Load.h"
#include "global/TidTight.h"
#include "movra/Movra.h"
#include "movra/MovraImagePlayer.h"
#include "platform/JpegCodec.h"
#include "platform/Picture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <cmath>
#include <set>
#include <vector>

// The player on the real layout, playing a project whose frames are real JPEG files in its
// folder; the manual clock is moved a millisecond at a time, with the file loads that complete
// in between.
class ImagePlayerTest : public StudioFixture {
protected:
    // The hue moves on 37 degrees with each id, so neighbouring frames differ in colour: id 1 has
    // hue 37, id 2 has 74 and id 10 wraps round to 370 - 360 = 10.
    static QColor colourOf(int imageId) { return QColor::fromHsv((imageId * 37) % 360, 200, 220); }

    // A film of image ids 1..count whose files are written except for the missing ones (given as
    // positions), then opened on the studio page.
    void film(int count, const std::set<int>& missing = {}, const QByteArray& firstFrame = {}) {
        JpegCodec codec;
        QJsonArray timeline;
        for (int position = 0; position < count; ++position) {
            const int id = position + 1;
            timeline.append(id);
            // The id is already in the timeline here, so a missing frame keeps its place and its
            // URL in the film and only its file is absent.
            if (missing.count(position)) continue;
            QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
            frame.fill(colourOf(id));
            const QByteArray jpeg = position == 0 && !firstFrame.isEmpty() ? firstFrame : codec.encode(frame);
            writeStorageFile("project1/img" + QString::number(id) + ".jpg", jpeg);
        }
        const QJsonObject record{
            {"id", 1}, {"fps", 12}, {"title", "Film"}, {"bgtrackID", 0}, {"timeline", timeline}};
        writeStorageFile("projects.json", QJsonDocument(QJsonArray{record}).toJson(QJsonDocument::Compact));
        startToIntro();
        movra()->projectStore().selectProject(1);
        ASSERT_TRUE(idle());
        ASSERT_EQ(movra()->currentPage(), Movra::Page::App);
    }
    bool idle() {
        return framesUntil(
            [this] { return !movra()->loadQueue().loading() && !movra()->framePause().pending(); }, 5000);
    }

    MovraImagePlayer* player() { return movra()->mcImagePlayer; }
    const MovraImagePlayer::ImageEntry& entry(int i) { return player()->imageList().at(size_t(i)); }
    QImage shown() { return player()->imageBitmap ? player()->imageBitmap->image() : QImage(); }
    // Compares the addresses of the pixel data, not the colours. QImage shares its data between
    // copies, so a match shows that both are the same picture with no pixels copied; an equal
    // picture decoded separately does not match, and neither does a null one.
    static bool samePixels(const QImage& a, const QImage& b) {
        return !a.isNull() && a.constBits() == b.constBits();
    }
    // JPEG is lossy, so each channel may be off by up to the tolerance.
    static bool near(const QColor& a, const QColor& b, int tolerance = 24) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }

    // Opens the player on the project's frames and waits for its ready callback.
    bool openAndBuffer() {
        readyCalls = 0;
        player()->openPlayer(movra()->projectStore().getTimelineURLs(), [this] {
            ++readyCalls;
            loadedAtReady = 0;
            for (const auto& e : player()->imageList())
                loadedAtReady += e.loaded ? 1 : 0;
        });
        return framesUntil([this] { return readyCalls > 0; }, 5000);
    }
    void play(int msf) {
        doneCalls = 0;
        // Taken before playImages, which shows the first frame before it returns, so that frame's
        // time counts as 0.
        playStart = clock.now();
        player()->playImages(msf, [this] {
            ++doneCalls;
            doneAt = clock.now();
        });
    }
    // Moves the clock on until the tick that shows position index has run; false when it does not
    // come within a second a tick.
    bool untilShown(int index) {
        // replayIndex is one past the position on show. Position 0 is reached at 1, which play has
        // already done, so the loop then takes no step; position 2 is reached at 3 and gets at
        // most 3000 steps.
        for (int ms = 0; ms < 1000 * (index + 1) && player()->replayIndex < index + 1; ++ms)
            step();
        return player()->replayIndex == index + 1;
    }
    bool untilDone() {
        const int bound = 1000 * int(player()->imageList().size() + 1);
        for (int ms = 0; ms < bound && doneCalls == 0; ++ms)
            step();
        return doneCalls == 1;
    }
    void step() {
        // Ticks run inside clock.advance and finished loads are delivered by processEvents, so a
        // load that a tick starts can complete within the same step. The other way round it would
        // have to wait for the next step.
        clock.advance(1);
        QCoreApplication::processEvents();
    }
    bool timerRunning() { return player()->replayTimer->tid && player()->replayTimer->tid->isActive(); }
    int picturesHeld() {
        int held = 0;
        // Looks at img and not at loaded, because loaded stays true after a frame's picture has
        // been let go.
        for (const auto& e : player()->imageList())
            held += e.img.isNull() ? 0 : 1;
        return held;
    }

    int readyCalls = 0;
    int loadedAtReady = 0;
    int doneCalls = 0;
    qint64 playStart = 0;
    qint64 doneAt = -1;
};

TEST_F(ImagePlayerTest, OneFrameShowsAtOnceAndIsDoneOnePeriodLater) {
    film(1);
    EXPECT_FALSE(player()->isVisible());
    ASSERT_TRUE(openAndBuffer());
    EXPECT_TRUE(player()->isVisible());
    EXPECT_EQ(player()->position(), QPointF(0, 0));
    EXPECT_TRUE(samePixels(shown(), entry(0).img)) << "the first frame is up while the film waits";
    play(movra()->timing().MSF());
    EXPECT_TRUE(player()->playing());
    EXPECT_EQ(player()->replayIndex, 1);
    ASSERT_TRUE(samePixels(shown(), entry(0).img)) << "the display shares the entry's pixels";
    EXPECT_TRUE(near(shown().pixelColor(512, 288), colourOf(1)));
    ASSERT_TRUE(untilDone());
    // The limits leave 4 ms on each side of the 83 ms that other tests pass to play.
    EXPECT_GE(doneAt - playStart, 79);
    EXPECT_LE(doneAt - playStart, 87);
    EXPECT_FALSE(player()->playing());
    // The last frame stays until the player is closed, and the done callback came once.
    clock.advance(1000);
    EXPECT_EQ(doneCalls, 1);
    EXPECT_FALSE(timerRunning());
    EXPECT_TRUE(player()->isVisible());
    EXPECT_TRUE(samePixels(shown(), entry(0).img));
    player()->closePlayer();
    EXPECT_FALSE(player()->isVisible());
    EXPECT_TRUE(player()->imageList().empty());
    EXPECT_EQ(player()->imageBitmap, nullptr);
    EXPECT_EQ(readyCalls, 1);
}

TEST_F(ImagePlayerTest, EveryRateShowsFrameKAtTickKAndEndsAfterNPeriods) {
    film(3);
    for (int fps : {1, 2, 3, 4, 6, 12}) {
        movra()->timing().setTiming(fps);
        const auto msf = uint32_t(movra()->timing().MSF());
        // The timer polls, so a tick is not exact: it can come checkMargin before the period is
        // up, and at the latest one pollInterval after that.
        const int earliest = int(msf - TidTight::checkMargin(msf));
        const int latest = earliest + int(TidTight::pollInterval(msf));
        ASSERT_TRUE(openAndBuffer()) << fps;
        play(int(msf));
        std::vector<qint64> shownAt;
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(untilShown(k)) << fps;
            shownAt.push_back(clock.now() - playStart);
            EXPECT_TRUE(samePixels(shown(), entry(k).img)) << fps << " frame " << k;
            EXPECT_TRUE(near(shown().pixelColor(100, 100), colourOf(k + 1))) << fps << " frame " << k;
        }
        ASSERT_TRUE(untilDone()) << fps;
        EXPECT_EQ(shownAt[0], 0) << fps;
        for (int k = 1; k < 3; ++k) {
            EXPECT_GE(shownAt[size_t(k)] - shownAt[size_t(k - 1)], earliest) << fps;
            EXPECT_LE(shownAt[size_t(k)] - shownAt[size_t(k - 1)], latest) << fps;
        }
        // Three frames make three periods, two between the frames and one after the last. Each may
        // be early or late by itself, so the limits add up.
        EXPECT_GE(doneAt - playStart, 3 * earliest) << fps;
        EXPECT_LE(doneAt - playStart, 3 * latest) << fps;
        player()->closePlayer();
    }
}

TEST_F(ImagePlayerTest, TheBufferComesThroughTheQueueAndEachTickLoadsOneMore) {
    film(120);
    player()->openPlayer(movra()->projectStore().getTimelineURLs(), [this] { ++readyCalls; });
    EXPECT_EQ(movra()->loadQueue().waiting(), MovraImagePlayer::BUFFER_SIZE - 1)
        << "one served, the rest waiting";
    readyCalls = 0;
    player()->closePlayer();
    ASSERT_TRUE(idle());
    ASSERT_TRUE(openAndBuffer());
    EXPECT_EQ(loadedAtReady, 50);
    for (int i = 0; i < 120; ++i) {
        EXPECT_EQ(entry(i).loaded, i < 50) << i;
        EXPECT_EQ(entry(i).ldr, nullptr) << i;
    }
    play(83);
    // From here tick k asks for frame 50 + k: tick 0 for 50, tick 1 for 51, and so on until the
    // film has no more frames.
    EXPECT_NE(entry(50).ldr, nullptr) << "frame 50 starts loading at tick 0";
    EXPECT_EQ(entry(51).ldr, nullptr);
    step();
    EXPECT_TRUE(entry(50).loaded);
    EXPECT_EQ(entry(50).ldr, nullptr) << "its loader is let go";
    EXPECT_FALSE(entry(51).loaded || entry(51).ldr);
    ASSERT_TRUE(untilShown(1));
    EXPECT_TRUE(entry(51).loaded || entry(51).ldr) << "frame 51 at tick 1";
    EXPECT_FALSE(entry(52).loaded || entry(52).ldr);
    // Each frame is let go at the tick after it was shown; the number held stays at the buffer's.
    for (int k = 2; k < 120; ++k) {
        ASSERT_TRUE(untilShown(k)) << k;
        ASSERT_TRUE(entry(k - 2).img.isNull()) << k;
        ASSERT_TRUE(samePixels(shown(), entry(k).img)) << k;
        // At tick k the frames that can hold a picture are k to k + 50, at tick 2 frames 2 to 52.
        // That makes 51: the one on show and the 50 ahead of it.
        ASSERT_LE(picturesHeld(), MovraImagePlayer::BUFFER_SIZE + 1) << k;
    }
    ASSERT_TRUE(untilDone());
    EXPECT_EQ(picturesHeld(), 1);
    for (int i = 0; i < 120; ++i)
        EXPECT_TRUE(entry(i).loaded) << i;
    EXPECT_EQ(readyCalls, 1);
}

TEST_F(ImagePlayerTest, AMissingFrameShowsTheErrorPictureInTheBufferAndNothingAfterIt) {
    // Position 3 lies within the buffer and position 60 after it, because a failed load has a
    // different result in each place.
    film(120, {3, 60});
    ASSERT_TRUE(openAndBuffer());
    EXPECT_TRUE(entry(3).loaded);
    EXPECT_TRUE(samePixels(entry(3).img, player()->errorImg()));
    play(83);
    ASSERT_TRUE(untilShown(3));
    EXPECT_TRUE(samePixels(shown(), player()->errorImg()));
    ASSERT_TRUE(untilShown(11)); // frame 60 was asked for at tick 10 and failed
    EXPECT_FALSE(entry(60).loaded);
    EXPECT_NE(entry(60).ldr, nullptr) << "its load stays recorded";
    EXPECT_TRUE(entry(61).loaded || entry(61).ldr) << "the next tick went on to the next frame";
    ASSERT_TRUE(untilShown(59));
    EXPECT_FALSE(entry(60).loaded) << "never tried again";
    ASSERT_TRUE(untilShown(60));
    EXPECT_TRUE(shown().isNull()) << "no picture for its tick, not the one before";
    EXPECT_TRUE(entry(59).img.isNull());
    ASSERT_TRUE(untilShown(61));
    EXPECT_TRUE(near(shown().pixelColor(512, 288), colourOf(62)));
    ASSERT_TRUE(untilDone());
}

TEST_F(ImagePlayerTest, ALateFrameShowsNothingAtItsTickAndIsNotKeptWhenItComes) {
    film(52);
    ASSERT_TRUE(openAndBuffer());
    play(83);
    // The clock runs on while no load completes: frames 50 and 51 are still on their way at their ticks.
    for (int ms = 0; ms < 10000 && player()->replayIndex < 51; ++ms)
        clock.advance(1);
    // Position 50 is due about 50 * 83 = 4150 ms after the start, well inside the loop's 10000.
    // Both loaders are still set because the loop moves the clock without processing events.
    ASSERT_EQ(player()->replayIndex, 51);
    EXPECT_TRUE(shown().isNull()) << "the film does not wait for frame 50";
    EXPECT_TRUE(entry(49).img.isNull());
    EXPECT_NE(entry(50).ldr, nullptr);
    EXPECT_NE(entry(51).ldr, nullptr);
    // This one pass delivers both loads. Frame 50 is marked as loaded but its picture is dropped,
    // while frame 51 keeps its picture for the next tick.
    QCoreApplication::processEvents();
    EXPECT_TRUE(entry(50).loaded);
    EXPECT_TRUE(entry(50).img.isNull()) << "its tick is over";
    EXPECT_TRUE(shown().isNull());
    EXPECT_FALSE(entry(51).img.isNull()) << "still to come";
    ASSERT_TRUE(untilShown(51));
    EXPECT_TRUE(samePixels(shown(), entry(51).img));
    ASSERT_TRUE(untilDone());
    EXPECT_EQ(picturesHeld(), 1);
}

TEST_F(ImagePlayerTest, APictureOfAnotherSizeIsFittedToTheWidthAndCentred) {
    // 640 x 480 in rows: cut away (red), a top mark (yellow), the middle (grey with a magenta left
    // edge), a bottom mark (cyan), cut away (blue). Scaled by 1.6 it is 768 high: 96 rows cut on each side.
    QImage picture(640, 480, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, 640, 60, Qt::red);
    painter.fillRect(0, 60, 640, 10, Qt::yellow);
    painter.fillRect(0, 70, 640, 340, Qt::gray);
    painter.fillRect(0, 70, 10, 340, Qt::magenta);
    painter.fillRect(0, 410, 640, 10, Qt::cyan);
    painter.fillRect(0, 420, 640, 60, Qt::blue);
    painter.end();
    JpegCodec codec;
    film(2, {}, codec.encode(picture, 95));
    ASSERT_TRUE(openAndBuffer());
    const QImage frame = entry(0).img;
    ASSERT_EQ(frame.size(), QSize(1024, 576));
    EXPECT_FALSE(frame.hasAlphaChannel());
    struct Case {
        int x, y;
        QColor colour;
    };
    // Source row y lands on y * 1.6 - 96: the yellow mark from 60 to 70 fills rows 0 to 16 and the
    // cyan one from 410 to 420 fills 560 to 576, so 555 is still grey. The magenta edge, 10 wide,
    // reaches x = 16. The points keep off the borders, where scaling mixes the colours.
    const Case cases[] = {
        {512, 1, Qt::yellow},  {512, 8, Qt::yellow},  {512, 20, Qt::gray},  {512, 288, Qt::gray},
        {8, 288, Qt::magenta}, {30, 288, Qt::gray},   {512, 555, Qt::gray}, {512, 567, Qt::cyan},
        {512, 574, Qt::cyan},  {1020, 300, Qt::gray},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near(frame.pixelColor(c.x, c.y), c.colour, 40))
            << c.x << "," << c.y << " is " << frame.pixelColor(c.x, c.y).name().toStdString();
    play(83);
    EXPECT_TRUE(samePixels(shown(), frame));
    EXPECT_EQ(player()->imageBitmap->size(), QSizeF(1024, 576));

    // The rule on its own: a wide picture gets black bars, a narrow one is cut.
    QImage white(2048, 576, QImage::Format_RGB32);
    white.fill(Qt::white);
    // A width of 2048 halves to 1024, so 576 rows become 288: white from row 144 to 431, black
    // from 432. The samples stay a little off those edges, where scaling could blend, and no JPEG
    // is involved, so the colours are compared exactly.
    const QImage wide = MovraImagePlayer::getScaledImage(white);
    EXPECT_EQ(wide.size(), QSize(1024, 576));
    EXPECT_EQ(wide.pixelColor(512, 10), QColor(Qt::black)) << "y = round((576 - 288) / 2) = 144";
    EXPECT_EQ(wide.pixelColor(512, 142), QColor(Qt::black));
    EXPECT_EQ(wide.pixelColor(512, 146), QColor(Qt::white));
    EXPECT_EQ(wide.pixelColor(512, 429), QColor(Qt::white));
    EXPECT_EQ(wide.pixelColor(512, 434), QColor(Qt::black));
}

TEST_F(ImagePlayerTest, ClosingDuringPlaybackStopsTheTicksAndTheDoneCallback) {
    film(5);
    ASSERT_TRUE(openAndBuffer());
    play(83);
    ASSERT_TRUE(untilShown(2));
    player()->closePlayer();
    EXPECT_FALSE(player()->playing());
    EXPECT_FALSE(timerRunning());
    EXPECT_FALSE(player()->isVisible());
    EXPECT_TRUE(player()->imageList().empty());
    EXPECT_EQ(player()->imageBitmap, nullptr);
    // Positions 3 and 4 and the end would have taken three more periods, about 249 ms, so a tick
    // left running would show within these 1000.
    for (int ms = 0; ms < 1000; ++ms)
        step();
    EXPECT_EQ(doneCalls, 0);
    EXPECT_EQ(player()->replayIndex, 0);
    EXPECT_FALSE(player()->isVisible());
}

TEST_F(ImagePlayerTest, APlayerClosedWhileBufferingIgnoresItsResultsAndNeverGetsReady) {
    film(6);
    player()->openPlayer(movra()->projectStore().getTimelineURLs(), [this] { ++readyCalls; });
    ASSERT_TRUE(framesUntil([this] { return entry(1).loaded; }, 500));
    player()->closePlayer();
    ASSERT_TRUE(idle()); // the rest of its requests and the queue's DONE
    EXPECT_EQ(readyCalls, 0);
    EXPECT_TRUE(player()->imageList().empty());
    EXPECT_EQ(player()->imageBitmap, nullptr);
    EXPECT_FALSE(player()->isVisible());

    // Reopened before the queue ran dry, with the film backwards: only the new requests land, and
    // only the new ready callback comes.
    int firstReady = 0;
    player()->openPlayer(movra()->projectStore().getTimelineURLs(), [&] { ++firstReady; });
    ASSERT_TRUE(framesUntil([this] { return entry(1).loaded; }, 500));
    auto backwards = movra()->projectStore().getTimelineURLs();
    std::reverse(backwards.begin(), backwards.end());
    int secondReady = 0;
    // There is no closePlayer in between, so openPlayer itself has to drop the callback and the
    // outstanding results of the film it replaces.
    player()->openPlayer(backwards, [&] { ++secondReady; });
    ASSERT_TRUE(idle());
    EXPECT_EQ(firstReady, 0);
    EXPECT_EQ(secondReady, 1);
    // Position 0 now holds id 6 and position 5 holds id 1. With an even number of frames no id
    // keeps its place, so a result of the earlier opening would bring the wrong id wherever it
    // landed.
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(near(entry(i).img.pixelColor(10, 10), colourOf(6 - i))) << i;
    EXPECT_TRUE(player()->isVisible());
}
