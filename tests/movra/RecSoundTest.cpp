/*
 * Drives the voice recorder from the menu's record button to the stored WAV file, with a synthetic
 * microphone and a test double for the sound output. Fixture tests set the microphone up as they
 * need it, then openStudio starts the program and builds a film, and askToRecord starts an
 * attempt. The waiting helpers step display frames until the recorder reaches a state, checking
 * the meter on the way and collecting its widths, while alerts gathers every message shown. The
 * last test needs no studio and checks the length arithmetic alone.
 */
#include "doubles/SoundTestOutput.h"
#include "ui/StudioFixture.h"

#include "features/overlays/AlertOverlay.h"
#include "features/overlays/LoadQueue.h"
#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "global/MicrophoneRecord.h"
#include "model/Wave.h"
#include "movra/Movra.h"
#include "movra/MovraImagePlayer.h"
#include "movra/MovraMenu.h"
#include "movra/MovraRecSound.h"
#include "movra/MovraTimeline.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <algorithm>

// The voice recorder on the synthetic microphone: the studio page of a project of a few frames.
class RecSoundTest : public StudioFixture {
protected:
    // The output is put in place here because openStudio starts the program later, and a test can
    // still change the microphone in between.
    void SetUp() override {
        StudioFixture::SetUp();
        platform.sound = &output;
        microphone.setSinging(true);
    }
    // Start-up up to the studio page of a fresh project with frames frames at fps.
    void openStudio(int frameCount = 24, int fps = 12) {
        // A failed set-up can raise its alert inside start(), before the signal below is
        // connected, so an alert already on screen is noted by hand.
        start();
        // The set-up has run as the studio started.
        if (movra()->alertOverlay().shown()) alerts.push_back(alertText());
        QObject::connect(&movra()->alertOverlay(), &AlertOverlay::shownChanged, [this] {
            // The signal tells of a change, not of its direction; the test on shown() keeps a
            // closing alert from being noted a second time.
            if (movra()->alertOverlay().shown()) alerts.push_back(alertText());
        });
        for (int i = 0; i < 1000 && !movra()->startupComplete(); ++i)
            frames(1);
        frames(36);
        projectId = movra()->projectStore().createNewProject(QString(), fps);
        movra()->projectStore().selectProject(projectId);
        ASSERT_TRUE(
            framesUntil([this] { return movra()->currentPage() == Movra::Page::App && idle(); }, 300));
        // With a frameCount of 0 the film stays empty, which one test relies on.
        for (int i = 0; i < frameCount; ++i)
            addFrame();
    }
    void addFrame() {
        QImage frame(Movra::CAMERA_WIDTH, Movra::CAMERA_HEIGHT, QImage::Format_RGB32);
        // The step of 47 gives neighbouring ids clearly different colours, and the remainder keeps
        // the hue within 0 to 359: id 8 gives 376 % 360 = 16.
        frame.fill(QColor::fromHsv(movra()->projectStore().getNewImgID() * 47 % 360, 200, 230));
        const int id = movra()->projectStore().getNewImgID();
        ASSERT_TRUE(movra()->projectStore().saveJpegs(id, frame.scaled(160, 90), frame));
        ASSERT_TRUE(movra()->projectStore().addNewImageID(id));
    }
    bool idle() {
        return !movra()->framePause().pending() && !movra()->waitOverlay().shown() &&
               !movra()->loadQueue().loading();
    }
    // The menu's recording question, answered with OK.
    void askToRecord() {
        // Leaves the question in alerts, so a refusal that follows the OK adds a second entry.
        tap(menu()->btnSndRecord);
        ASSERT_TRUE(movra()->alertOverlay().shown());
        tap(alertOkButton());
    }
    // Up to the start of the recording, checking the meter on every frame.
    bool untilRecording() {
        // The meter is checked inside the condition, so every look at the recorder also adds to
        // widths while the meter shows.
        return framesUntil(
            [this] {
                checkMeter();
                return rec()->recording();
            },
            400);
    }
    // Up to the end of the storing (or of an attempt), checking the meter on every frame.
    bool untilReady() {
        // The mode alone is not enough: the menu is "ready" again while the file is still being
        // stored behind the wait overlay, so idle() must hold too. Call it only after askToRecord,
        // since a studio at rest already meets the condition.
        return framesUntil(
            [this] {
                checkMeter();
                return menu()->mode() == "ready" && !rec()->recording() && idle();
            },
            800);
    }
    // The limits hold even while the meter is hidden, but only widths from a visible meter are
    // collected, so that minimum and maximum describe what the user sees.
    void checkMeter() {
        const double w = rec()->meterWidth();
        EXPECT_GE(w, 2);
        EXPECT_LE(w, 200);
        if (QQuickItem* bar = meterBar()) {
            EXPECT_EQ(bar->width(), w) << "the layout's bar follows the meter";
        }
        if (rec()->showsMeter()) widths.push_back(w);
    }
    // The layout's level bar: the one item on the meter's track (as wide as the bar at full
    // level, as high as the bar).
    QQuickItem* meterBar() {
        // The bar is found by its shape and its place in the item tree, so a change of its height
        // or its track in the layout has to be repeated here.
        for (QQuickItem* item : itemsOfType<QQuickItem>(rec())) {
            const QQuickItem* track = item->parentItem();
            if (item->height() == 5 && track && track->width() == MovraRecSound::METER_WIDTH &&
                track->height() == 5 && track->childItems().size() == 1)
                return item;
        }
        // An ASSERT cannot be used in a method that returns a value; the failure is recorded and
        // checkMeter skips the null bar.
        ADD_FAILURE() << "no level bar in the layout";
        return nullptr;
    }
    QString alertText() { return movra()->alertOverlay().message(); }
    MovraMenu* menu() { return movra()->mcMenu; }
    MovraRecSound* rec() { return movra()->mcRecSnd; }
    QString recPath() { return "project" + QString::number(projectId) + "/audiorecording.wav"; }
    // Decodes the file on disk, not the recording held in memory; tests that care about both
    // compare them separately.
    DecodedWave stored() { return Wave::extractFromWave(readStorageFile(recPath())); }

    // The same text is expected for a refused permission, for a missing microphone and for one
    // that fails during a recording.
    static inline const QString NO_MICROPHONE = QStringLiteral(
        "Ingen mikrofon er tilsluttet eller kan ikke findes. Det er ikke muligt at optage lyd.");
    SoundTestOutput output;
    int projectId = 0;
    // openStudio does not empty this list, so a test that opens several studios clears it before
    // each one, ahead of any alert from the set-up.
    QStringList alerts;
    std::vector<double> widths;
};

TEST_F(RecSoundTest, WithPermissionGrantedTheSetUpCompletesWithoutAskingAndShowsNothingYet) {
    openStudio();
    EXPECT_TRUE(rec()->isSetUp());
    EXPECT_FALSE(microphone.requestPending());
    EXPECT_TRUE(rec()->isVisible());
    EXPECT_FALSE(rec()->showsMeter());
    EXPECT_FALSE(rec()->showsCountDown());
    EXPECT_FALSE(movra()->waitOverlay().shown());
    EXPECT_TRUE(alerts.isEmpty());
    ASSERT_EQ(rec()->microphones().size(), 1);
    EXPECT_EQ(rec()->microphones()[0].value("title").toString(), MicrophoneSynthetic::NAME);
    EXPECT_EQ(microphone.gain(), 0) << "gain 0 between set-up and recording";
    EXPECT_FALSE(microphone.isOpen()) << "the microphone is not listened to while nothing records";
}

// Every way the set-up can fail ends in the alert, once, without a cancel button, and without
// the wait overlay; recording afterwards says so again and leaves the menu ready.
TEST_F(RecSoundTest, AFailedSetUpAlertsOnceAndARecordingAfterItAlertsAgain) {
    using P = Microphone::Permission;
    struct Case {
        const char* name;
        bool supported;
        QStringList names;
        // The permission as the set-up finds it; answer is what a request then yields, and
        // Undetermined there means no answer has come.
        P now;
        P answer;
        bool failRequest;
    };
    // The second case differs from a question left open only by failRequest: without it the
    // request would stay pending and no alert would be due.
    const Case cases[] = {
        {"refused", true, {"Mic"}, P::Undetermined, P::Denied, false},
        {"request cannot be made", true, {"Mic"}, P::Undetermined, P::Undetermined, true},
        {"no microphone names", true, {}, P::Granted, P::Granted, false},
        {"no microphone support", false, {"Mic"}, P::Granted, P::Granted, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        microphone.setSupported(c.supported);
        microphone.setNames(c.names);
        microphone.setPermission(c.now, c.answer, c.failRequest);
        alerts.clear();
        // The film has frames, so the recording can only be turned down because of the microphone;
        // an empty film would leave the menu ready as well.
        openStudio(3);
        EXPECT_FALSE(rec()->isSetUp());
        ASSERT_EQ(alerts, QStringList{NO_MICROPHONE});
        EXPECT_FALSE(alertCancelButton()->isVisible());
        EXPECT_FALSE(movra()->waitOverlay().shown());
        tap(alertOkButton());
        frames(60);
        EXPECT_EQ(alerts.size(), 1) << "shown once";

        askToRecord();
        // One alert from the set-up, then the question and the refusal: 1 + 2 = 3.
        EXPECT_EQ(alerts.size(), 3) << "the question, then the alert again";
        EXPECT_EQ(alerts.last(), NO_MICROPHONE);
        EXPECT_EQ(menu()->mode(), "ready");
        EXPECT_TRUE(menu()->isVisible());
        EXPECT_FALSE(movra()->mcImagePlayer->isVisible());
        tap(alertOkButton());
        // Ends this studio, so that the next case runs its set-up afresh with its own microphone
        // settings.
        host.reset();
    }
}

// A permission question the user answers late: the wait overlay stays until the answer.
TEST_F(RecSoundTest, APermissionAnsweredLateCompletesTheSetUpThen) {
    microphone.setPermission(Microphone::Permission::Undetermined, Microphone::Permission::Undetermined);
    openStudio(2);
    EXPECT_TRUE(microphone.requestPending());
    EXPECT_FALSE(rec()->isSetUp());
    // The first request is still open. Changing the answer and asking again plays the user's late
    // decision, and no frame runs before the checks, so the set-up has to complete within the
    // call.
    microphone.setPermission(Microphone::Permission::Undetermined, Microphone::Permission::Granted);
    microphone.requestPermission();
    EXPECT_TRUE(rec()->isSetUp());
    EXPECT_FALSE(movra()->waitOverlay().shown());
    EXPECT_TRUE(alerts.isEmpty());
}

// 24 frames at 12 frames per second: "2" at once, "1" a second later, the recording from the
// first frame, and a stereo recording of exactly 2 s stored behind the wait overlay.
TEST_F(RecSoundTest, ARecordingCountsDownPlaysTheFilmAndStoresExactlyItsLength) {
    openStudio(24, 12);
    askToRecord();
    EXPECT_EQ(menu()->mode(), "sndrecord");
    EXPECT_FALSE(menu()->isVisible());
    EXPECT_TRUE(rec()->showsMeter());
    EXPECT_TRUE(microphone.isOpen()) << "listened to while the meter shows";
    ASSERT_TRUE(framesUntil([this] { return rec()->showsCountDown(); }, 300));
    EXPECT_EQ(rec()->countDownText(), "2") << "3 is set and replaced at once";
    // Both later times are measured from this moment, so the lateness of the first step is not
    // added to the second.
    const qint64 shownAt = clock.now();
    ASSERT_TRUE(framesUntil([this] { return rec()->countDownText() == "1"; }, 100));
    // The text is looked at only once per display frame, so a step can be seen a frame late; hence
    // the 17 ms, with 10 more to spare.
    EXPECT_NEAR(double(clock.now() - shownAt), 1000, 17 + 10);
    EXPECT_EQ(microphone.gain(), 0) << "the first countdown still at the set-up's gain";
    ASSERT_TRUE(untilRecording());
    EXPECT_NEAR(double(clock.now() - shownAt), 2000, 17 + 10);
    EXPECT_FALSE(rec()->showsCountDown());
    EXPECT_TRUE(movra()->mcImagePlayer->playing());
    EXPECT_EQ(microphone.gain(), 100);
    // untilReady would wait until the storing is over. This wait stops as soon as the mode
    // changes, while the overlay is up and the file does not exist yet.
    ASSERT_TRUE(framesUntil(
        [this] {
            checkMeter();
            return menu()->mode() == "ready";
        },
        300));
    EXPECT_TRUE(movra()->waitOverlay().shown()) << "storing behind the wait overlay";
    EXPECT_FALSE(movra()->mcImagePlayer->isVisible());
    EXPECT_FALSE(rec()->showsMeter());
    EXPECT_FALSE(QFile::exists(storageDir + "/" + recPath())) << "stored 12 display frames later";
    frames(12);
    EXPECT_TRUE(QFile::exists(storageDir + "/" + recPath()));
    EXPECT_TRUE(movra()->waitOverlay().shown());
    frames(12);
    EXPECT_FALSE(movra()->waitOverlay().shown());
    EXPECT_FALSE(rec()->microphone()->data()) << "the recorder is cleaned";
    EXPECT_FALSE(microphone.isOpen());

    const DecodedWave wav = stored();
    EXPECT_EQ(wav.chn, 2);
    EXPECT_EQ(wav.rate, 44100);
    EXPECT_EQ(wav.bit, 16);
    // 24 frames / 12 per second * 44100 = 88200 samples, each with two channels of two bytes.
    EXPECT_EQ(wav.data.size(), 88200 * 4) << "2.0 s to the sample";
    EXPECT_EQ(*movra()->soundTracks().getSoundRecording(), readStorageFile(recPath()));
    ASSERT_FALSE(widths.empty());
    EXPECT_GT(*std::max_element(widths.begin(), widths.end()), 100) << "the meter moves with the voice";
    EXPECT_EQ(*std::min_element(widths.begin(), widths.end()), 2) << "and rests at 2";
    // The set-up raised no alert, so the single entry is the question from askToRecord.
    EXPECT_TRUE(alerts.size() == 1) << "only the question";
}

TEST_F(RecSoundTest, ASecondRecordingReplacesTheFirst) {
    openStudio(12, 12);
    askToRecord();
    ASSERT_TRUE(untilReady());
    const QByteArray first = readStorageFile(recPath());
    ASSERT_EQ(Wave::extractFromWave(first).data.size(), 44100 * 4);
    // A quiet second take: a constant the first one never held.
    microphone.setLevel(0.25f);
    askToRecord();
    ASSERT_TRUE(untilReady());
    // With a recording present the question asks whether to replace it. As it is still the last
    // alert, the second take ended without one.
    EXPECT_EQ(alerts.last(), "Vil du optage en ny lyd, og slette den du har lavet?");
    const QByteArray second = readStorageFile(recPath());
    EXPECT_NE(second, first);
    EXPECT_EQ(*movra()->soundTracks().getSoundRecording(), second);
    const DecodedWave wav = Wave::extractFromWave(second);
    EXPECT_EQ(wav.data.size(), 44100 * 4);
    // 0.25 * 32767 = 8191.75, cut to 8191. Four bytes make one stereo sample, so this reads the
    // left channel of sample 2000, about 45 ms in.
    EXPECT_EQ(qFromLittleEndian<qint16>(wav.data.constData() + 4 * 2000), 8191);
}

// Faults during a recording: each ends in its alert with the film and the earlier recording as
// they were, the menu ready and no wait overlay left.
TEST_F(RecSoundTest, FaultsDuringARecordingKeepTheEarlierOneAndEndReady) {
    struct Case {
        const char* name;
        // True puts the fault in place before the recording is asked for, false ten display frames
        // after it has begun.
        bool fromTheStart;
        std::function<void()> fault;
        QString alert;
    };
    const Case cases[] = {
        {"no samples delivered", true, [this] { microphone.setDelivering(false); }, NO_MICROPHONE},
        {"microphone unplugged", false, [this] { microphone.disappear(); }, NO_MICROPHONE},
        {"disk full while storing", false,
         [this] {
             // A folder where the file must go: the write fails as on a full disk.
             QFile::remove(storageDir + "/" + recPath());
             // A folder of the same name cannot be opened as a file for writing, so the storing
             // fails without filling a disk.
             QDir().mkpath(storageDir + "/" + recPath());
         },
         "Disken er næsten fyldt. Handlingen er afbrudt."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The microphone outlives the studio of each case, so what the case before changed on it
        // is undone here.
        microphone.setNames({MicrophoneSynthetic::NAME});
        microphone.setSinging(true);
        microphone.setDelivering(true);
        alerts.clear();
        openStudio(12, 12);
        askToRecord();
        ASSERT_TRUE(untilReady());
        // Kept as a copy, to be compared with whatever the recorder holds after the failed take.
        const QByteArray earlier = *movra()->soundTracks().getSoundRecording();
        const QJsonArray timeline = movra()->projectStore().getCurrentProjectTimeline();
        if (c.fromTheStart) c.fault();
        microphone.setSinging(false); // the new recording differs from the earlier one
        askToRecord();
        // The film starts even when no samples come; that fault is reported only later, so this
        // wait must succeed in every case.
        ASSERT_TRUE(untilRecording());
        frames(10);
        if (!c.fromTheStart) c.fault();
        ASSERT_TRUE(untilReady());
        EXPECT_EQ(alerts.last(), c.alert);
        EXPECT_FALSE(alertCancelButton()->isVisible());
        EXPECT_EQ(*movra()->soundTracks().getSoundRecording(), earlier);
        // In the disk case the path is now a folder, so only the recording in memory can be
        // compared.
        if (QFileInfo(storageDir + "/" + recPath()).isFile()) {
            EXPECT_EQ(readStorageFile(recPath()), earlier);
        }
        EXPECT_EQ(movra()->projectStore().getCurrentProjectTimeline(), timeline);
        EXPECT_FALSE(movra()->mcImagePlayer->isVisible());
        EXPECT_FALSE(rec()->showsMeter());
        EXPECT_TRUE(menu()->isVisible());
        tap(alertOkButton());
        host.reset();
    }
}

// What was recorded is what the replay plays, on both channels, from the film's first frame.
TEST_F(RecSoundTest, TheReplayPlaysTheNewRecording) {
    openStudio(12, 12);
    microphone.setLevel(0.25f);
    askToRecord();
    ASSERT_TRUE(untilReady());
    tap(menu()->btnPlay);
    ASSERT_TRUE(framesUntil([this] { return output.generatedPlays == 1; }, 300));
    const std::vector<float> block = output.pull();
    ASSERT_GE(block.size(), 2u);
    // The constant level makes the first value played predictable: 8191 / 32768 = 0.24997. Silence
    // or a gap at the start would give 0.
    EXPECT_NEAR(block[0], 8191 / 32768.0, 1e-4);
    EXPECT_EQ(block[1], block[0]);
    EXPECT_TRUE(movra()->mcImagePlayer->playing());
}

TEST_F(RecSoundTest, AFilmWithoutFramesRecordsNothing) {
    // The question is still asked for an empty film. The checks follow the OK without a frame
    // between, so the attempt has to end at once.
    openStudio(0);
    askToRecord();
    EXPECT_EQ(menu()->mode(), "ready");
    EXPECT_FALSE(rec()->showsMeter());
    EXPECT_FALSE(microphone.isOpen());
    EXPECT_FALSE(movra()->soundTracks().getSoundRecording());
}

TEST(RecSoundLength, TheRecordingIsTheFilmsLengthPaddedOrCut) {
    EXPECT_EQ(MovraRecSound::filmSamples(24, 12), 88200);
    EXPECT_EQ(MovraRecSound::filmSamples(12, 12), 44100);
    // Frames / rate * 44100, here 5 / 3 * 44100 = 73500, although 5 / 3 seconds is no whole
    // number.
    EXPECT_EQ(MovraRecSound::filmSamples(5, 3), 73500);
    EXPECT_EQ(MovraRecSound::filmSamples(1, 6), 7350);
    EXPECT_EQ(MovraRecSound::filmSamples(0, 12), 0);
    // Twenty bytes in one channel are ten 16-bit samples. So 0 and 4 cut the recording, 10 leaves
    // it as it is, and 30 adds 40 zero bytes to make 60.
    const QByteArray wav = Wave::encode(QByteArray(20, '\x11'), 1);
    for (qint64 samples : {0, 4, 10, 30}) {
        const DecodedWave fitted = Wave::extractFromWave(MovraRecSound::fitToLength(wav, samples));
        EXPECT_EQ(fitted.chn, 1);
        ASSERT_EQ(fitted.data.size(), samples * 2);
        for (qsizetype i = 0; i < fitted.data.size(); ++i)
            EXPECT_EQ(fitted.data[i], i < 20 ? '\x11' : '\0') << samples << " " << i;
    }
}
