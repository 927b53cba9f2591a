#include "platform/VideoPlayer.h"
#include "core/TestApp.h"
#include "core/TestFilm.h"
#include "platform/VideoService.h"
#include "platform/VideoView.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QUrl>

#include <glib.h>

#include <memory>

using vidora::test::ensureApp;
using vidora::test::waitFor;

namespace {

// Real playback can be slow on a loaded machine; every wait is bounded, nothing asserts on time.
constexpr int BOUND_MS = 20'000;

// The threads of this process by id, with their names.
QMap<QString, QString> threads() {
    QMap<QString, QString> named;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(id + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly)) named.insert(id, QString::fromUtf8(name.readAll()).trimmed());
    }
    return named;
}

// The threads made since before that run a film: GStreamer names a thread after the element and
// pad whose task it runs ("qtdemux0:sink"), the players' pictures arrive on "video frames". GLib
// keeps a thread of its pool idle (under its last name) for a while after its task ended; those
// are told to end first, so that a thread still listed is one that runs.
QStringList filmThreadsSince(const QMap<QString, QString>& before) {
    g_thread_pool_set_max_unused_threads(0);
    g_thread_pool_stop_unused_threads();
    QStringList running;
    const auto now = threads();
    for (auto it = now.begin(); it != now.end(); ++it)
        if (!before.contains(it.key()) &&
            (it.value().contains(':') || it.value() == QStringLiteral("video frames")))
            running << it.value();
    return running;
}

// The state of this process's streams on the sound server: "playing", "corked", or "" when it
// has none.
QString soundStreams() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(10'000)) return QStringLiteral("no answer");
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QStringList states;
    for (const QString& block :
         QString::fromUtf8(pactl.readAllStandardOutput()).split(QStringLiteral("Sink Input #"))) {
        if (!block.contains(QStringLiteral("application.process.id = \"%1\"").arg(pid))) continue;
        states << (block.contains(QStringLiteral("Corked: yes")) ? QStringLiteral("corked")
                                                                 : QStringLiteral("playing"));
    }
    return states.join(' ');
}

// A player of the service with the test film loaded into a view, played until pictures arrive.
struct PlayingFilm {
    std::unique_ptr<VideoPlayer> player;
    VideoView view;
    // The film is made (by ffmpeg, a child process) before the player starts its threads.
    const QString url = QUrl::fromLocalFile(vidora::test::testFilm()).toString();
    bool start(VideoService& service) {
        player = service.createPlayer();
        player->setView(&view);
        player->load(url);
        if (!waitFor([&] { return player->status() == VideoPlayer::Status::Loaded; }, BOUND_MS)) return false;
        player->play();
        return waitFor(
            [&] { return player->state() == VideoPlayer::State::Playing && view.framesShown() > 3; },
            BOUND_MS);
    }
};

} // namespace

// The film of a page stops when the page closes: its picture stands still, it is back at its
// start, and its sound is gone from the speaker when stop returns, before the UI thread handles
// anything else. Under the audio rig the default output is the rig's null sink "speaker".
TEST(VideoSoundRig, AStoppedFilmFallsSilentAtOnceStandsStillAndLeavesNoStream) {
    if (qgetenv("VIDORA_AUDIO_RIG") != "1") GTEST_SKIP() << "needs the audio rig (scripts/test.sh)";
    ensureApp();
    VideoServiceQt service(true);
    PlayingFilm film;
    ASSERT_TRUE(film.start(service)) << film.player->errorText().toStdString();
    ASSERT_TRUE(waitFor([] { return soundStreams() == "playing"; }, BOUND_MS))
        << soundStreams().toStdString();

    film.player->stop();
    EXPECT_EQ(soundStreams(), "corked") << "silent when stop returns";
    EXPECT_EQ(film.player->state(), VideoPlayer::State::Stopped);

    EXPECT_TRUE(waitFor([&] { return film.player->position() == 0; }, BOUND_MS)) << film.player->position();
    waitFor([] { return false; }, 100); // a picture converted while stop ran arrives now
    const auto shown = film.view.framesShown();
    waitFor([] { return false; }, 400);
    EXPECT_EQ(film.view.framesShown(), shown) << "the picture stands still";
    EXPECT_EQ(film.player->state(), VideoPlayer::State::Stopped);

    // Played again, it starts over; gone, it leaves no stream on the sound server.
    film.player->play();
    EXPECT_TRUE(waitFor([&] { return film.view.framesShown() > shown; }, BOUND_MS));
    EXPECT_TRUE(waitFor([] { return soundStreams() == "playing"; }, BOUND_MS))
        << soundStreams().toStdString();
    film.player.reset();
    EXPECT_TRUE(waitFor([] { return soundStreams().isEmpty(); }, BOUND_MS)) << soundStreams().toStdString();
}

// Every thread a film brought along ends with its player and the service: the pipeline's
// streaming threads and the thread its pictures arrive on, whether the film was stopped first,
// stopped at its end or left playing.
TEST(VideoService, NoThreadOfAFilmOutlivesItsPlayerAndTheService) {
    ensureApp();
    enum class Leave { Stopped, AtItsEnd, Playing };
    for (const Leave leave : {Leave::Stopped, Leave::AtItsEnd, Leave::Playing}) {
        SCOPED_TRACE(::testing::Message() << "left " << int(leave));
        const auto before = threads();
        {
            VideoServiceQt service(false);
            PlayingFilm film;
            ASSERT_TRUE(film.start(service)) << film.player->errorText().toStdString();
            EXPECT_FALSE(filmThreadsSince(before).isEmpty()) << "a playing film runs threads";
            if (leave == Leave::Stopped) film.player->stop();
            if (leave == Leave::AtItsEnd) {
                ASSERT_TRUE(waitFor([&] { return film.player->status() == VideoPlayer::Status::EndOfMedia; },
                                    BOUND_MS));
            }
            film.player.reset();
            // The service keeps only its frame thread.
            EXPECT_TRUE(
                waitFor([&] { return filmThreadsSince(before) == QStringList{"video frames"}; }, BOUND_MS))
                << filmThreadsSince(before).join(' ').toStdString();
        }
        EXPECT_TRUE(waitFor([&] { return filmThreadsSince(before).isEmpty(); }, BOUND_MS))
            << filmThreadsSince(before).join(' ').toStdString();
    }
}
