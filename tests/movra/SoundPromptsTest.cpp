/*
 * Plays prompts by key through a sound output double and checks what reached it: the sound's name,
 * volume, length and channel. The fixture puts the double in place before the studio starts, and
 * the tests then read its list of plays, where the newest is last. A channel in that list tells
 * whether a prompt still runs after a later one was played or stopped.
 */
#include "doubles/SoundTestOutput.h"
#include "ui/StudioFixture.h"

#include "movra/Movra.h"
#include "movra/UtilSound.h"

// The spoken prompts of the controller's prompt player.
class SoundPromptsTest : public StudioFixture {
protected:
    void SetUp() override {
        StudioFixture::SetUp();
        platform.sound = &output;
        startToIntro();
    }
    UtilSound& prompts() { return movra()->soundPlayer(); }

    SoundTestOutput output;
};

TEST_F(SoundPromptsTest, EveryPromptSpeaksItsShippedSoundOnceAtFullVolume) {
    const std::pair<const char*, const char*> table[] = {
        {"warn_delete_img", "WarnDeleteImg"},
        {"warn_clear_project", "WarnClearProject"},
        {"warn_new_sndrecord", "WarnNewSndrecord"},
        {"warn_new_sndrecord_firsttime", "WarnNewSndrecordFirsttime"},
    };
    // Ties the table to the player's own key list: a fifth key fails here until it gets a row.
    ASSERT_EQ(UtilSound::keys().size(), 4);
    for (const auto& [key, soundName] : table) {
        SCOPED_TRACE(key);
        prompts().playSound(key);
        // back() must not be called on an empty list, so a prompt that played nothing ends the
        // test here.
        ASSERT_FALSE(output.played.empty());
        EXPECT_EQ(output.played.back().name, soundName);
        EXPECT_EQ(output.played.back().volume, 1.0);
        EXPECT_GT(output.played.back().frames, 44100 / 2) << "a spoken sentence, not silence";
    }
    EXPECT_EQ(output.played.size(), 4u);
}

TEST_F(SoundPromptsTest, ANewPromptStopsTheLatestUnlessToldToPlayOverIt) {
    prompts().playSound("warn_new_sndrecord");
    prompts().playSound("warn_delete_img");
    ASSERT_EQ(output.played.size(), 2u);
    EXPECT_FALSE(output.played[0].channel->isPlaying());
    prompts().playSound("warn_clear_project", false);
    ASSERT_EQ(output.played.size(), 3u);
    EXPECT_TRUE(output.played[1].channel->isPlaying());
    prompts().stopSound();
    EXPECT_FALSE(output.played[2].channel->isPlaying());
    EXPECT_TRUE(output.played[1].channel->isPlaying()) << "only the newer one can be stopped";
    // The newest prompt is stopped already, so this second stop has only to return without harm.
    prompts().stopSound();
}

TEST_F(SoundPromptsTest, AnUnknownKeyPlaysNothingAndIsReported) {
    // An earlier prompt has to be running, or the test could not tell that the unknown key leaves
    // it alone.
    prompts().playSound("warn_delete_img");
    enableConsole();
    prompts().playSound("warn_nothing");
    EXPECT_EQ(output.played.size(), 1u);
    EXPECT_TRUE(output.played[0].channel->isPlaying()) << "the earlier prompt is not stopped";
    bool reported = false;
    for (const QString& line : consoleLines())
        reported = reported || line.contains("sound not found: warn_nothing");
    EXPECT_TRUE(reported);
}
