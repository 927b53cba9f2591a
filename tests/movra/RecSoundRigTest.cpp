#include "core/AudioRig.h"
#include "doubles/SoundTestOutput.h"
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "global/MicrophoneRecord.h"
#include "global/TidTight.h"
#include "model/Wave.h"
#include "movra/Movra.h"
#include "movra/MovraImagePlayer.h"
#include "movra/MovraMenu.h"
#include "movra/MovraRecSound.h"
#include "platform/MicrophoneQt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>

using namespace vidora::test;

// The voice recorder on the real device path of the audio rig: QAudioSource on the remapped
// monitor of "micfeed", into which the test plays. Display frames are paced at 17 ms of real
// time, so that the film takes as long as the microphone hears.
class RecSoundRigTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        if (!audioRig()) GTEST_SKIP() << "needs the audio rig (scripts/test.sh)";
        platform.sound = &output;
        ASSERT_TRUE(feed.create());
        mic = std::make_unique<MicrophoneQt>(feed.microphoneName());
        platform.microphone = mic.get();
        startToIntro();
        ASSERT_TRUE(movra()->mcRecSnd->isSetUp());
        ASSERT_EQ(movra()->mcRecSnd->microphone()->active(), feed.microphoneName());
        projectId = movra()->projectStore().createNewProject(QString(), 12);
        movra()->projectStore().selectProject(projectId);
        ASSERT_TRUE(
            framesUntil([this] { return movra()->currentPage() == Movra::Page::App && idle(); }, 300));
        for (int i = 0; i < 24; ++i) {
            QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
            frame.fill(QColor::fromHsv(i * 15, 200, 230));
            const int id = movra()->projectStore().getNewImgID();
            ASSERT_TRUE(movra()->projectStore().saveJpegs(id, frame.scaled(160, 90), frame));
            ASSERT_TRUE(movra()->projectStore().addNewImageID(id));
        }
    }
    bool idle() {
        return !movra()->framePause().pending() && !movra()->waitOverlay().shown() &&
               !movra()->loadQueue().loading();
    }
    // One display frame 17 ms of real time after the last, feeding and reading the devices.
    void realFrame() {
        while (paced.isValid() && paced.nsecsElapsed() < 17'000'000) {
            feed.pump();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        paced.start();
        frames(1);
        QCoreApplication::processEvents();
        feed.pump();
        if (rec()->recording()) widths.push_back(rec()->meterWidth());
    }
    bool realFramesUntil(const std::function<bool()>& pred, int maxFrames) {
        for (int i = 0; i < maxFrames && !pred(); ++i)
            realFrame();
        return pred();
    }
    // The feed starts with the recording: fed only from then on, it never runs dry, which would
    // shift its samples against its clock.
    // A new null sink renders its first block only after its default latency (2 s): the display
    // frames wait, with the microphone listening, until its samples come.
    void askToRecord() {
        ASSERT_TRUE(feed.start());
        tap(movra()->mcMenu->btnSndRecord);
        ASSERT_TRUE(movra()->alertOverlay().shown());
        tap(alertOkButton());
        ASSERT_TRUE(mic->isOpen());
        ASSERT_TRUE(waitFor(
            [this] {
                feed.pump();
                return mic->framesDelivered() > 0;
            },
            5000));
        waitFor(
            [this] {
                feed.pump();
                return false;
            },
            200);
    }
    bool untilStored() {
        return realFramesUntil(
            [this] { return movra()->mcMenu->mode() == "ready" && !rec()->recording() && idle(); }, 600);
    }
    MovraRecSound* rec() { return movra()->mcRecSnd; }
    DecodedWave stored() {
        return Wave::extractFromWave(
            readStorageFile("project" + QString::number(projectId) + "/audiorecording.wav"));
    }

    MicFeed feed;
    std::unique_ptr<MicrophoneQt> mic;
    SoundTestOutput output;
    QElapsedTimer paced;
    int projectId = 0;
    std::vector<double> widths;
};

// A 440 Hz tone while a 24-frame film plays at 12 frames per second.
TEST_F(RecSoundRigTest, ATonePlayedIntoTheMicrophoneIsStoredAsATwoSecondStereoRecording) {
    feed.setTone(440, 0.5);
    askToRecord();
    ASSERT_TRUE(realFramesUntil([this] { return rec()->recording(); }, 400));
    ASSERT_TRUE(untilStored());
    EXPECT_FALSE(movra()->alertOverlay().shown());
    const DecodedWave wav = stored();
    EXPECT_EQ(wav.chn, 2);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.bit, 16);
    EXPECT_EQ(wav.data.size(), 88200 * 4) << "2.0 s to the sample";
    const std::vector<float> left = channelOf(wav.data, 2);
    EXPECT_NEAR(zeroCrossingHz(left, 4410, 80000), 440, 1.5);
    EXPECT_EQ(channelOf(wav.data.mid(2), 2)[1000], left[1000]) << "both channels the same";
    ASSERT_FALSE(widths.empty());
    EXPECT_GT(*std::min_element(widths.begin() + 3, widths.end()), 2) << "the meter above its minimum";
    std::printf("[ measured ] meter %.0f..%.0f of 200 while the tone played\n",
                *std::min_element(widths.begin(), widths.end()),
                *std::max_element(widths.begin(), widths.end()));
}

// A click that sounds in the microphone at the moment the first frame is shown is at the start
// of the recording: within one display frame.
TEST_F(RecSoundRigTest, AClickWhenTheFirstFrameShowsIsAtTheStartOfTheRecording) {
    askToRecord();
    ASSERT_TRUE(realFramesUntil([this] { return rec()->countDownText() == "1"; }, 400));
    // The film starts when the countdown's clock reaches its next second. The test brings that
    // clock to the brink, lets a click sound in the feed, and 8 ms before it sounds (by the feed's
    // clock of what it has played, read just then) moves the countdown's clock on, a millisecond
    // at a time, until the first frame shows. The click then belongs 8 ms into the recording.
    const uint32_t due = rec()->playerTime->nextExecTime();
    while (clock.now() + 17 < due)
        frames(1);
    const qint64 click = feed.clickAt(steadyNs() + 400'000'000);
    ASSERT_GE(click, 0);
    QElapsedTimer bound;
    bound.start();
    const qint64 leadNs = 8'000'000;
    while (bound.elapsed() < 5000 &&
           (feed.soundsAt(click) < 0 || feed.soundsAt(click) - leadNs > steadyNs())) {
        feed.pump();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 0);
    }
    const qint64 soundedNs = feed.soundsAt(click);
    const qint64 startedNs = steadyNs();
    for (int i = 0; i < 300 && !rec()->recording(); ++i)
        clock.advance(1);
    const qint64 shownNs = steadyNs();
    ASSERT_TRUE(rec()->recording());
    ASSERT_TRUE(movra()->mcImagePlayer->playing());
    paced.start();
    // A machine that stalls the test between its wait and the clock's run eats the lead, and a
    // click at the recording's very edge is then kept or cut by the sound server's own few
    // milliseconds. In that case a second click, a few hundred milliseconds into the recording,
    // shows the same thing: the recording's start is the moment the first frame showed.
    const bool edge = soundedNs - shownNs < leadNs / 2;
    qint64 expectedNs = soundedNs - shownNs;
    qsizetype from = 0;
    if (edge) {
        const qint64 second = feed.clickAt(steadyNs() + 300'000'000);
        ASSERT_GE(second, 0);
        ASSERT_TRUE(realFramesUntil([&] { return feed.soundsAt(second) >= 0; }, 60));
        expectedNs = feed.soundsAt(second) - shownNs;
        from = qsizetype(44100 * (expectedNs / 1e9 - 0.1));
    }
    ASSERT_TRUE(untilStored());
    const std::vector<float> left = channelOf(stored().data, 2);
    const qsizetype heard = firstLoud(left, 0.5f, from);
    ASSERT_GE(heard, 0) << "the click is in the recording; it sounded " << double(expectedNs) / 1e6
                        << " ms after the first frame (clock run in " << double(shownNs - startedNs) / 1e6
                        << " ms), input latency " << rec()->microphone()->lastLatencyMs() << " ms";
    const double heardMs = double(heard) / 44.1;
    std::printf("[ measured ] %sclick at %.2f ms of the recording; it sounded %.2f ms after the first frame "
                "(clock run in %.2f ms); input latency %.2f ms\n",
                edge ? "stalled before the first click, second " : "", heardMs, double(expectedNs) / 1e6,
                double(shownNs - startedNs) / 1e6, rec()->microphone()->lastLatencyMs());
    if (!edge) {
        EXPECT_LT(heardMs, 17.0) << "within one display frame of the start";
    }
    EXPECT_NEAR(heardMs, double(expectedNs) / 1e6, 6) << "where it sounded, to a few milliseconds";
}
