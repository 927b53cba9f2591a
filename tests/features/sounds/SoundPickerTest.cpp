/*
 * Follows the sound picker from opening on the film's current track to OK or cancel, with a
 * preview in between. Choosing only moves the highlight; the film's track is set after OK, by a
 * callback handed to the frame delay. The preview starts through the same delay, so the tests run
 * that callback by hand and check the state before and after it. Fakes record the tracks set, the
 * waits and the sounds played.
 */
#include "features/sounds/SoundPicker.h"
#include "movra/SoundChoiceModel.h"
#include "support/ServiceFakes.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

class SoundPickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        texts.table = {{"snd_select_header", QString::fromUtf8("VÆLG LYD")}, {"snd_title_none", "ingen lyd"}};
        // The tracks the fake preview can play; 152 is left out for the test of a track without
        // sound.
        preview.known = {155, 157, 188};
        picker.setUp();
    }
    FakeTexts texts;
    FakeShields shields;
    FakeOverlays overlays;
    ManualFrameDelay delay;
    FakeFilmTrack film;
    FakeSoundPreview preview;
    // The services are passed as one braced group, so their order here matters. The picker comes
    // last because it uses the members above.
    SoundPicker picker{{texts, shields, overlays, delay, film, preview}};
};

TEST_F(SoundPickerTest, OpensOverTheShieldOnTheFilmsTrackWithItsTexts) {
    film.id = 188;
    QSignalSpy shown(&picker, &SoundPicker::shownChanged);
    QSignalSpy choice(&picker, &SoundPicker::choiceShown);
    picker.open();
    EXPECT_TRUE(picker.shown());
    EXPECT_TRUE(shields.belowDialogs);
    EXPECT_EQ(picker.shownChoice(), 188);
    EXPECT_TRUE(picker.showsPlay());
    EXPECT_EQ(picker.headerText(), QString::fromUtf8("VÆLG LYD"));
    EXPECT_EQ(picker.noneTitle(), "ingen lyd");
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(choice.count(), 1);
    // Id 0 means that the film has no track, which is a valid choice with its own title but leaves
    // nothing to play.
    film.id = 0;
    picker.cancel();
    picker.open();
    EXPECT_EQ(picker.shownChoice(), 0);
    EXPECT_FALSE(picker.showsPlay()); // nothing to hear
}

TEST_F(SoundPickerTest, ListsEveryMoodWithItsTracksAndTheirTitles) {
    const QVariantList groups = picker.trackGroups();
    int tracks = 0;
    for (const QVariant& g : groups) {
        const QVariantMap group = g.toMap();
        // The group's name is the key to its model, and the model must have as many rows as the
        // group lists tracks.
        SoundChoiceModel* model = picker.choices(group.value("group").toString());
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(model->rowCount(), group.value("tracks").toList().size());
        tracks += model->rowCount();
    }
    EXPECT_EQ(groups.size(), 6);
    EXPECT_EQ(tracks, 20);
    EXPECT_EQ(picker.choices("no such mood"), nullptr);
}

TEST_F(SoundPickerTest, OkClosesAndSetsTheTrackBehindTheWaitOverlayThreeFramesLater) {
    picker.open();
    picker.select(155);
    picker.pressOk();
    EXPECT_EQ(picker.okLook(), "down");
    picker.ok();
    EXPECT_FALSE(picker.shown());
    EXPECT_FALSE(shields.belowDialogs);
    EXPECT_EQ(picker.okLook(), "inactive");
    EXPECT_EQ(overlays.waits, std::vector<bool>{true});
    // OK has closed the picker and turned the wait overlay on, but the track is set only when the
    // delayed callback runs.
    EXPECT_TRUE(film.set.empty());
    EXPECT_EQ(delay.frames, 3);
    delay.run();
    EXPECT_EQ(film.set, std::vector<int>{155});
    EXPECT_EQ(overlays.waits, (std::vector<bool>{true, false}));
}

TEST_F(SoundPickerTest, CancelKeepsTheTrackAndClearsTheHighlight) {
    film.id = 157;
    picker.open();
    picker.select(188);
    picker.pressCancel();
    picker.cancel();
    EXPECT_FALSE(picker.shown());
    // No choice is highlighted. This differs from 0, which highlights the choice of no sound.
    EXPECT_EQ(picker.shownChoice(), -1);
    EXPECT_EQ(picker.cancelLook(), "inactive");
    EXPECT_FALSE(delay.pending());
    EXPECT_TRUE(film.set.empty());
    EXPECT_TRUE(overlays.waits.empty());
}

// The play button is hidden from the tap until the preview starts three frames later; a second
// tap stops it.
TEST_F(SoundPickerTest, ThePreviewStartsThreeFramesLaterAndATapStopsIt) {
    picker.open();
    picker.select(157);
    picker.pressPlay();
    EXPECT_EQ(picker.playLook(), "down");
    picker.play();
    EXPECT_TRUE(picker.previewing());
    EXPECT_FALSE(picker.showsPlay());
    EXPECT_EQ(picker.playLook(), "active");
    EXPECT_EQ(preview.playing, 0);
    delay.run();
    EXPECT_EQ(preview.playing, 157);
    EXPECT_TRUE(picker.showsPlay());
    EXPECT_EQ(picker.playLook(), "active");
    picker.pressPlay(); // stays "active" while pressed
    EXPECT_EQ(picker.playLook(), "active");
    picker.play();
    EXPECT_FALSE(picker.previewing());
    EXPECT_EQ(preview.playing, 0);
    EXPECT_EQ(picker.playLook(), "inactive");
}

TEST_F(SoundPickerTest, APreviewStoppedBeforeItsFramesAreOverNeverStarts) {
    struct Case {
        const char* what;
        std::function<void(SoundPicker&)> stop;
    };
    const std::vector<Case> cases = {
        {"another track", [](SoundPicker& p) { p.select(188); }},
        {"cancel", [](SoundPicker& p) { p.cancel(); }},
        {"ok", [](SoundPicker& p) { p.ok(); }},
    };
    for (const Case& c : cases) {
        picker.open();
        picker.select(157);
        picker.play();
        // Keeps a copy of the delayed start, so that it can be called even if stopping removed it
        // from the delay. A start that comes too late must do nothing.
        auto start = delay.callback;
        c.stop(picker);
        if (start) start(); // the frames of the preview were over anyway
        EXPECT_EQ(preview.playing, 0) << c.what;
        EXPECT_FALSE(picker.previewing()) << c.what;
        // OK leaves its own callback in the delay, the one that sets the track; it is removed so
        // that the next round begins with none.
        delay.callback = nullptr;
    }
    EXPECT_TRUE(preview.started.empty());
}

TEST_F(SoundPickerTest, ATrackWithoutSoundEndsThePreviewAtOnce) {
    picker.open();
    picker.select(152); // in a stored film, not in the catalogue
    EXPECT_EQ(picker.shownChoice(), 152);
    EXPECT_TRUE(picker.showsPlay());
    picker.play();
    // The picker learns that there is no sound only when the delayed start runs, and must then
    // bring the play button back by itself.
    delay.run();
    EXPECT_FALSE(picker.previewing());
    EXPECT_TRUE(picker.showsPlay());
    EXPECT_EQ(picker.playLook(), "inactive");
}

// A pressed choice looks pressed until the choice is shown anew; the shown one stays "active".
TEST_F(SoundPickerTest, PressedChoicesAreHeldUntilTheChoiceIsShownAgain) {
    picker.open();
    picker.select(157);
    QSignalSpy choice(&picker, &SoundPicker::choiceShown);
    picker.pressChoice(188); // and the finger slid off
    picker.pressChoice(155);
    picker.pressChoice(157); // the shown one
    EXPECT_EQ(picker.heldChoices(), (QList<int>{188, 155}));
    // One signal for each newly held choice, 188 and 155. Pressing the shown 157 holds nothing and
    // so signals nothing.
    EXPECT_EQ(choice.count(), 2);
    picker.select(155);
    EXPECT_TRUE(picker.heldChoices().isEmpty());
    EXPECT_EQ(picker.shownChoice(), 155);
}
