#include "doubles/SoundTestOutput.h"
#include "ui/StudioFixture.h"

#include "features/overlays/WaitOverlay.h"
#include "global/ButtonTouch.h"
#include "model/SoundCatalogue.h"
#include "movra/Movra.h"
#include "movra/MovraSelectSound.h"
#include "platform/Clip.h"

#include <QJsonDocument>

#include <set>

// The background track picker on the real layout, driven by taps.
class SelectSoundTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        platform.sound = &output;
        startToIntro();
        project = movra()->projectStore().createNewProject();
        movra()->projectStore().selectProject(project);
        frames(3 + 3 * 12 + 4);
    }
    MovraSelectSound* picker() { return movra()->mcSoundSelect; }
    // The ids of the choice buttons that show "active".
    std::vector<int> highlighted() {
        std::vector<int> ids;
        for (ButtonTouch* button : identifiedButtons(picker()))
            if (button->state() == ButtonTouch::ACTIVE) ids.push_back(button->identifier().toInt());
        return ids;
    }
    ButtonTouch* trackButton(int id) { return buttonWith(picker(), id); }
    int storedTrackId() {
        const QJsonArray list = QJsonDocument::fromJson(readStorageFile("projects.json")).array();
        for (const QJsonValue& v : list)
            if (v.toObject().value("id").toInt() == project) return v.toObject().value("bgtrackID").toInt();
        return -1;
    }
    // Opens the picker, taps the button and OK, and lets the track be prepared.
    void choose(ButtonTouch* button) {
        picker()->openSelect();
        tap(button);
        tap(picker()->btnOK);
        frames(3);
    }

    bool consoleHas(const QString& text) {
        for (const QString& line : consoleLines())
            if (line.contains(text)) return true;
        return false;
    }

    SoundTestOutput output;
    int project = 0;
};

TEST_F(SelectSoundTest, EveryChoiceHasItsButtonTitleAndLibrarySound) {
    ASSERT_EQ(picker()->sounds().size(), 21);
    picker()->openSelect();
    EXPECT_TRUE(shownTexts(picker()).contains(QString::fromUtf8("VÆLG LYD")));
    EXPECT_EQ(picker()->btnNone->title(), "ingen lyd");
    EXPECT_EQ(trackButton(193)->title(), "4");
    std::set<ButtonTouch*> buttons;
    for (const MovraSelectSound::SoundRecord& r : picker()->sounds()) {
        ButtonTouch* button = trackButton(r.id);
        ASSERT_NE(button, nullptr) << r.id;
        buttons.insert(button);
        EXPECT_TRUE(r.id == 0 || SoundCatalogue::groups().contains(r.category)) << r.category.toStdString();
    }
    EXPECT_EQ(buttons.size(), 21u);
    EXPECT_EQ(identifiedButtons(picker()).size(), 21u);
    for (int id : {151, 174, 196}) {
        const std::optional<LibrarySound> track = picker()->getSoundByID(id);
        ASSERT_TRUE(track) << id;
        EXPECT_EQ(track->name(), "snd" + QString::number(id));
        EXPECT_GT(track->frameCount(), 44100);
    }
    for (int id : {0, -151, 152, 200})
        EXPECT_FALSE(picker()->getSoundByID(id)) << id;
}

TEST_F(SelectSoundTest, OpeningOnNoSoundHighlightsItAndHidesThePlayButton) {
    picker()->openSelect();
    EXPECT_TRUE(picker()->isVisible());
    EXPECT_TRUE(movra()->mcClickScreener->isVisible());
    EXPECT_EQ(highlighted(), std::vector<int>{0});
    EXPECT_FALSE(picker()->btnPlay->isVisible());
    tap(trackButton(170));
    EXPECT_EQ(highlighted(), std::vector<int>{170});
    EXPECT_TRUE(picker()->btnPlay->isVisible());
}

TEST_F(SelectSoundTest, CancelKeepsTheTrackAndClearsTheHighlightsUntilTheNextOpening) {
    choose(trackButton(167));
    ASSERT_EQ(movra()->soundTracks().getCurrentTrackID(), 167);
    picker()->openSelect();
    EXPECT_EQ(highlighted(), std::vector<int>{167});
    tap(trackButton(159));
    tap(picker()->btnCancel);
    EXPECT_FALSE(picker()->isVisible());
    EXPECT_FALSE(movra()->mcClickScreener->isVisible());
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(picker()->btnCancel->state(), ButtonTouch::INACTIVE);
    frames(3);
    EXPECT_EQ(movra()->soundTracks().getCurrentTrackID(), 167);
    EXPECT_EQ(storedTrackId(), 167);
    picker()->openSelect();
    EXPECT_EQ(highlighted(), std::vector<int>{167});
}

TEST_F(SelectSoundTest, OkPreparesTheTrackBehindTheWaitOverlayAndNoSoundRemovesIt) {
    picker()->openSelect();
    tap(trackButton(155));
    tap(picker()->btnOK);
    EXPECT_FALSE(picker()->isVisible());
    EXPECT_TRUE(movra()->waitOverlay().shown());
    EXPECT_EQ(picker()->btnOK->state(), ButtonTouch::INACTIVE);
    frames(2);
    EXPECT_FALSE(movra()->soundTracks().backgroundTrack());
    frames(1);
    EXPECT_FALSE(movra()->waitOverlay().shown());
    ASSERT_TRUE(movra()->soundTracks().backgroundTrack());
    EXPECT_EQ(movra()->soundTracks().backgroundTrack()->size(), 15876044);
    EXPECT_EQ(storedTrackId(), 155);

    choose(picker()->btnNone);
    EXPECT_FALSE(movra()->soundTracks().backgroundTrack());
    EXPECT_EQ(movra()->soundTracks().getCurrentTrackID(), 0);
    EXPECT_EQ(storedTrackId(), 0);
}

// The play button is hidden from the press until the preview starts three frames later; the end
// of the preview is not watched, so the next press only stops and the one after plays again.
TEST_F(SelectSoundTest, PreviewStartsThreeFramesLaterAndPlayTogglesIt) {
    picker()->openSelect();
    tap(trackButton(157));
    tap(picker()->btnPlay);
    EXPECT_FALSE(picker()->btnPlay->isVisible());
    EXPECT_TRUE(picker()->soundReplayActive());
    tap(picker()->btnPlay); // hidden: the tap reaches nothing
    frames(2);
    EXPECT_TRUE(output.played.empty());
    frames(1);
    ASSERT_EQ(output.played.size(), 1u);
    EXPECT_EQ(output.played[0].name, "snd157");
    EXPECT_EQ(output.played[0].volume, 1.0);
    EXPECT_TRUE(picker()->btnPlay->isVisible());
    EXPECT_EQ(picker()->btnPlay->state(), ButtonTouch::ACTIVE);

    tap(picker()->btnPlay);
    EXPECT_FALSE(output.played[0].channel->isPlaying());
    EXPECT_EQ(picker()->btnPlay->state(), ButtonTouch::INACTIVE);
    EXPECT_FALSE(picker()->soundReplayActive());
    tap(picker()->btnPlay);
    frames(3);
    ASSERT_EQ(output.played.size(), 2u);
    EXPECT_TRUE(output.played[1].channel->isPlaying());
}

TEST_F(SelectSoundTest, ChangingTrackOrLeavingStopsThePreview) {
    picker()->openSelect();
    tap(trackButton(196));
    tap(picker()->btnPlay);
    frames(3);
    ASSERT_EQ(output.played.size(), 1u);
    tap(trackButton(188));
    EXPECT_FALSE(output.played[0].channel->isPlaying());
    EXPECT_FALSE(picker()->soundReplayActive());
    EXPECT_EQ(highlighted(), std::vector<int>{188});

    // A preview stopped before it began does not start late.
    tap(picker()->btnPlay);
    tap(picker()->btnCancel);
    frames(5);
    EXPECT_EQ(output.played.size(), 1u);

    picker()->openSelect();
    tap(trackButton(188));
    tap(picker()->btnPlay);
    frames(3);
    ASSERT_EQ(output.played.size(), 2u);
    EXPECT_EQ(output.played[1].name, "snd188");
    tap(picker()->btnOK);
    EXPECT_FALSE(output.played[1].channel->isPlaying());
}

// A project record may hold an id that is not in the table: nothing is highlighted, the preview
// reports the id, and OK keeps it without a background track.
TEST_F(SelectSoundTest, AnUnknownIdHasNoSoundButIsKept) {
    movra()->soundTracks().setBackgroundTrack(152);
    enableConsole();
    picker()->openSelect();
    EXPECT_TRUE(highlighted().empty());
    EXPECT_TRUE(picker()->btnPlay->isVisible());
    tap(picker()->btnPlay);
    frames(3);
    EXPECT_TRUE(output.played.empty());
    EXPECT_FALSE(picker()->soundReplayActive());
    EXPECT_EQ(picker()->btnPlay->state(), ButtonTouch::INACTIVE);
    EXPECT_TRUE(consoleHas("sound not found id: 152"));
    tap(picker()->btnOK);
    frames(3);
    EXPECT_EQ(storedTrackId(), 152);
    EXPECT_FALSE(movra()->soundTracks().backgroundTrack());
}

// The background track is never stored: after a restart the project's id brings it back.
TEST_F(SelectSoundTest, TheChosenTrackIsRebuiltWhenTheProjectIsOpenedAfterARestart) {
    choose(trackButton(190));
    const QByteArray prepared = *movra()->soundTracks().backgroundTrack();
    host.reset();
    startToIntro();
    EXPECT_FALSE(movra()->soundTracks().backgroundTrack());
    movra()->projectStore().selectProject(project);
    frames(3 + 3 * 12 + 4);
    EXPECT_EQ(movra()->soundTracks().getCurrentTrackID(), 190);
    ASSERT_TRUE(movra()->soundTracks().backgroundTrack());
    EXPECT_TRUE(*movra()->soundTracks().backgroundTrack() == prepared);
    picker()->openSelect();
    EXPECT_EQ(highlighted(), std::vector<int>{190});
}
