/*
 * Taps through the background track picker and checks that three views of the choice agree: the
 * highlighted button, the id held by soundTracks() and the bgtrackID stored in projects.json.
 * Every test starts with a new project already selected. Delayed work is stepped with frames(), so
 * the tests fix the very frame on which a track is prepared or a preview begins. Previews go to a
 * recording output, whose played list keeps the name, volume and channel of each sound.
 */
#include "doubles/SoundTestOutput.h"
#include "ui/StudioFixture.h"

#include "features/overlays/WaitOverlay.h"
#include "features/sounds/SoundPicker.h"
#include "features/sounds/TrackPreview.h"
#include "model/SoundCatalogue.h"
#include "movra/Movra.h"
#include "platform/Clip.h"

#include <QJsonDocument>

#include <set>

// The background track picker on the real layout, driven by taps.
class SelectSoundTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        // Set before startToIntro(), so that the studio already has the recording output when it
        // starts.
        platform.sound = &output;
        startToIntro();
        project = movra()->projectStore().createNewProject();
        movra()->projectStore().selectProject(project);
        // 43 frames in all, for the selected project to open. The restart test waits equally long
        // after its own selectProject(), so a change in the opening time concerns both places.
        frames(3 + 3 * 12 + 4);
    }
    SoundPicker* picker() { return &movra()->soundPicker(); }
    QQuickItem* pickerView() { return view("soundPickerView"); }
    // The choices: none (0) and the catalogue's tracks, in the table's order.
    static std::vector<int> choiceIds() {
        // The braces make one element of value 0; with parentheses the vector would be empty and
        // the "none" choice lost.
        std::vector<int> ids{0};
        for (const BackgroundTrack& track : SoundCatalogue::backgroundTracks())
            ids.push_back(track.id);
        return ids;
    }
    // The ids of the choice buttons that show "active".
    std::vector<int> highlighted() {
        // The result follows the table's order, whatever the order of the taps. A missing button
        // is skipped and so looks like one that is not highlighted; the first test is the one that
        // proves that all buttons exist.
        std::vector<int> ids;
        for (int id : choiceIds())
            if (QQuickItem* button = trackButton(id); button && button->state() == "active")
                ids.push_back(id);
        return ids;
    }
    QQuickItem* trackButton(int id) { return view(qPrintable("soundChoice" + QString::number(id))); }
    QQuickItem* playButton() { return view("soundPlay"); }
    QQuickItem* okButton() { return view("soundOk"); }
    QQuickItem* cancelButton() { return view("soundCancel"); }
    // Reads the file and not the store in memory, so it shows what a restart would find. The
    // answer is -1 when no record has the project's id, which includes a file that does not parse.
    // A record without bgtrackID gives 0, the same as "no sound".
    int storedTrackId() {
        const QJsonArray list = QJsonDocument::fromJson(readStorageFile("projects.json")).array();
        for (const QJsonValue& v : list)
            if (v.toObject().value("id").toInt() == project) return v.toObject().value("bgtrackID").toInt();
        return -1;
    }
    // Opens the picker, taps the button and OK, and lets the track be prepared.
    void choose(QQuickItem* button) {
        picker()->open();
        tap(button);
        tap(okButton());
        // OK closes the picker at once, but the track is set on the third frame after it. A
        // shorter wait would let the caller look too early.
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
    // Twenty tracks and the "none" choice.
    ASSERT_EQ(choiceIds().size(), 21u);
    picker()->open();
    EXPECT_TRUE(shownTexts(pickerView()).contains(QString::fromUtf8("VÆLG LYD")));
    EXPECT_TRUE(shownTexts(trackButton(0)).contains("ingen lyd"));
    // The whole list is compared, so the button must show its title and no other text; the title
    // is unrelated to the id.
    EXPECT_EQ(shownTexts(trackButton(193)), QStringList{"4"});
    std::set<QQuickItem*> buttons;
    for (int id : choiceIds()) {
        QQuickItem* button = trackButton(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_TRUE(button->isVisible()) << id;
        buttons.insert(button);
    }
    // A set drops duplicates: 21 entries mean that no two ids lead to the same button.
    EXPECT_EQ(buttons.size(), 21u);
    for (int id : {151, 174, 196}) {
        const std::optional<LibrarySound> track = movra()->trackPreview().sound(id);
        ASSERT_TRUE(track) << id;
        EXPECT_EQ(track->name(), "snd" + QString::number(id));
        // More than one second at 44 100 frames per second, so an empty or cut-off sound fails.
        EXPECT_GT(track->frameCount(), 44100);
    }
    // Ids near the valid ones: 152 is a gap in the table right after 151, and -151 would be found
    // if the sign were ignored.
    for (int id : {0, -151, 152, 200})
        EXPECT_FALSE(movra()->trackPreview().sound(id)) << id;
}

TEST_F(SelectSoundTest, OpeningOnNoSoundHighlightsItAndHidesThePlayButton) {
    picker()->open();
    EXPECT_TRUE(pickerView()->isVisible());
    EXPECT_TRUE(movra()->mcClickScreener->isVisible());
    // Comparing the whole list also proves that no second button is lit.
    EXPECT_EQ(highlighted(), std::vector<int>{0});
    EXPECT_FALSE(playButton()->isVisible());
    tap(trackButton(170));
    EXPECT_EQ(highlighted(), std::vector<int>{170});
    EXPECT_TRUE(playButton()->isVisible());
}

TEST_F(SelectSoundTest, CancelKeepsTheTrackAndClearsTheHighlightsUntilTheNextOpening) {
    choose(trackButton(167));
    ASSERT_EQ(movra()->soundTracks().getCurrentTrackID(), 167);
    picker()->open();
    EXPECT_EQ(highlighted(), std::vector<int>{167});
    // This moves the highlight only; the project's track stays 167 until OK is tapped.
    tap(trackButton(159));
    tap(cancelButton());
    EXPECT_FALSE(pickerView()->isVisible());
    EXPECT_FALSE(movra()->mcClickScreener->isVisible());
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(cancelButton()->state(), "inactive");
    // As long as OK takes to prepare a track, so a change started by mistake would show by now.
    frames(3);
    EXPECT_EQ(movra()->soundTracks().getCurrentTrackID(), 167);
    EXPECT_EQ(storedTrackId(), 167);
    picker()->open();
    // Each opening takes the highlight from the current track, hence 167 and not the abandoned
    // 159.
    EXPECT_EQ(highlighted(), std::vector<int>{167});
}

TEST_F(SelectSoundTest, OkPreparesTheTrackBehindTheWaitOverlayAndNoSoundRemovesIt) {
    picker()->open();
    tap(trackButton(155));
    tap(okButton());
    EXPECT_FALSE(pickerView()->isVisible());
    EXPECT_TRUE(movra()->waitOverlay().shown());
    EXPECT_EQ(okButton()->state(), "inactive");
    frames(2);
    // Two frames are too few: the third one both sets the track and takes the overlay away.
    EXPECT_FALSE(movra()->soundTracks().backgroundTrack());
    frames(1);
    EXPECT_FALSE(movra()->waitOverlay().shown());
    ASSERT_TRUE(movra()->soundTracks().backgroundTrack());
    // The exact size is 90 × 176 400 + 44: ninety seconds of 16-bit stereo at 44 100 frames per
    // second, and the length of a plain WAV header.
    EXPECT_EQ(movra()->soundTracks().backgroundTrack()->size(), 15876044);
    EXPECT_EQ(storedTrackId(), 155);

    choose(trackButton(0));
    EXPECT_FALSE(movra()->soundTracks().backgroundTrack());
    EXPECT_EQ(movra()->soundTracks().getCurrentTrackID(), 0);
    EXPECT_EQ(storedTrackId(), 0);
}

// The play button is hidden from the press until the preview starts three frames later; the end
// of the preview is not watched, so the next press only stops and the one after plays again.
TEST_F(SelectSoundTest, PreviewStartsThreeFramesLaterAndPlayTogglesIt) {
    picker()->open();
    tap(trackButton(157));
    tap(playButton());
    EXPECT_FALSE(playButton()->isVisible());
    // True from the press on, before any sound has started.
    EXPECT_TRUE(picker()->previewing());
    tap(playButton()); // hidden: the tap reaches nothing
    frames(2);
    EXPECT_TRUE(output.played.empty());
    frames(1);
    ASSERT_EQ(output.played.size(), 1u);
    EXPECT_EQ(output.played[0].name, "snd157");
    EXPECT_EQ(output.played[0].volume, 1.0);
    EXPECT_TRUE(playButton()->isVisible());
    EXPECT_EQ(playButton()->state(), "active");

    // Stopping needs no frames, unlike starting.
    tap(playButton());
    EXPECT_FALSE(output.played[0].channel->isPlaying());
    EXPECT_EQ(playButton()->state(), "inactive");
    EXPECT_FALSE(picker()->previewing());
    tap(playButton());
    frames(3);
    // The press after a stop plays the sound anew on its own entry, it does not resume the first.
    ASSERT_EQ(output.played.size(), 2u);
    EXPECT_TRUE(output.played[1].channel->isPlaying());
}

TEST_F(SelectSoundTest, ChangingTrackOrLeavingStopsThePreview) {
    picker()->open();
    tap(trackButton(196));
    tap(playButton());
    frames(3);
    ASSERT_EQ(output.played.size(), 1u);
    // Another choice stops the running preview at once and does not start one for the new track.
    tap(trackButton(188));
    EXPECT_FALSE(output.played[0].channel->isPlaying());
    EXPECT_FALSE(picker()->previewing());
    EXPECT_EQ(highlighted(), std::vector<int>{188});

    // A preview stopped before it began does not start late.
    tap(playButton());
    tap(cancelButton());
    // Two frames more than a start needs, so a late preview would have been recorded.
    frames(5);
    EXPECT_EQ(output.played.size(), 1u);

    picker()->open();
    // Needed again: the cancel dropped the earlier choice, and the project still has no track.
    tap(trackButton(188));
    tap(playButton());
    frames(3);
    ASSERT_EQ(output.played.size(), 2u);
    EXPECT_EQ(output.played[1].name, "snd188");
    tap(okButton());
    EXPECT_FALSE(output.played[1].channel->isPlaying());
}

// A project record may hold an id that is not in the table: nothing is highlighted, the preview
// reports the id, and OK keeps it without a background track.
TEST_F(SelectSoundTest, AnUnknownIdHasNoSoundButIsKept) {
    // Set directly on the model, since the picker has no button for 152.
    movra()->soundTracks().setBackgroundTrack(152);
    enableConsole();
    picker()->open();
    EXPECT_TRUE(highlighted().empty());
    // Only id 0 hides the button; an unknown id is discovered when the preview is due.
    EXPECT_TRUE(playButton()->isVisible());
    tap(playButton());
    frames(3);
    EXPECT_TRUE(output.played.empty());
    EXPECT_FALSE(picker()->previewing());
    EXPECT_EQ(playButton()->state(), "inactive");
    EXPECT_TRUE(consoleHas("sound not found id: 152"));
    tap(okButton());
    frames(3);
    EXPECT_EQ(storedTrackId(), 152);
    EXPECT_FALSE(movra()->soundTracks().backgroundTrack());
}

// The background track is never stored: after a restart the project's id brings it back.
TEST_F(SelectSoundTest, TheChosenTrackIsRebuiltWhenTheProjectIsOpenedAfterARestart) {
    choose(trackButton(190));
    // A copy of the bytes, taken before host.reset() destroys the studio that holds them.
    const QByteArray prepared = *movra()->soundTracks().backgroundTrack();
    host.reset();
    startToIntro();
    // Starting alone brings no track back; that takes the opening of the project.
    EXPECT_FALSE(movra()->soundTracks().backgroundTrack());
    movra()->projectStore().selectProject(project);
    frames(3 + 3 * 12 + 4);
    EXPECT_EQ(movra()->soundTracks().getCurrentTrackID(), 190);
    ASSERT_TRUE(movra()->soundTracks().backgroundTrack());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both arrays, millions of bytes, on
    // a failure.
    EXPECT_TRUE(*movra()->soundTracks().backgroundTrack() == prepared);
    picker()->open();
    EXPECT_EQ(highlighted(), std::vector<int>{190});
}
